// The editor of a variant table's values (the sizes of level 1 here): a
// value that variants hold stock of, or that document rows name, is not
// deleted, and the owner is told why; one nothing uses goes.
#include "masterdata/articles/ValoriVarianti.h"

#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/frmTable.h"
#include "tests/masterdata/articles/ArticoliFixture.h"

#include <QTableWidget>
#include <QTimer>

namespace bn::test {
namespace {

class ValoriVariantiTest : public ArticoliTest {};

TEST_P(ValoriVariantiTest, AValueInUseIsNotDeletedAndTheReasonIsSaid) {
    exec("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('S', 'S'), ('M', 'M'), ('L', 'L'), ('XL', 'XL')");
    exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE) VALUES ('TSHIRT', 'T-shirt')");
    exec("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES ('TSHIRT', 'S'), ('TSHIRT', 'M'), ('TSHIRT', 'L')");
    // L: five of each colour in stock; M: sold once, none left; S: nothing.
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
         "(?, 'TSHIRT', 'L', 'BI', 5), (?, 'TSHIRT', 'L', 'NE', 5), (?, 'TSHIRT', 'M', 'BI', 0), "
         "(?, 'TSHIRT', 'S', 'BI', 0)",
         {kNegozio, kNegozio, kNegozio, kNegozio});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA) "
         "VALUES (?, 1, 1, 'TSHIRT', 'M', 'BI', 1)",
         {kNegozio});

    const struct {
        const char* valore;
        const char* motivo; // empty: deleted
    } casi[] = {{"L", "Il valore \"L\" non può essere eliminato: 2 varianti di articoli ne hanno in giacenza."},
                {"M", "Il valore \"M\" non può essere eliminato: 1 righe di documenti lo riportano."},
                {"S", ""},
                {"XL", ""}};
    for (const auto& c : casi)
        EXPECT_EQ(motivoValoreVarianteInUso(conn(), 1, QString::fromLatin1(c.valore)).value_or(QString()),
                  QString::fromUtf8(c.motivo))
            << c.valore;

    // Through the editor, as "gestione tabella" opens it.
    tabulix::bnvTblMngNL editor;
    ASSERT_TRUE(editor.SetConn(&conn()));
    ASSERT_TRUE(preparaEditorValoriVariante(editor, conn(), 1, QStringLiteral("Taglia")));
    QObject::connect(&editor, &tabulix::bnvTblMngNL::finestraAperta, [&](QWidget* w) {
        QTimer::singleShot(0, w, [&, w] {
            auto* f = dynamic_cast<tabulix::frmTable*>(w);
            ASSERT_NE(f, nullptr);
            for (const char* valore : {"L", "S"}) {
                int riga = 0;
                for (int r = 0; r < f->iGrid->rowCount(); ++r)
                    for (int k = 0; k < f->iGrid->columnCount(); ++k)
                        if (f->iGrid->item(r, k) && f->iGrid->item(r, k)->text().trimmed() == QLatin1String(valore))
                            riga = r + 1;
                ASSERT_GT(riga, 0) << valore;
                f->selezionaRiga(riga);
                msgs.expect("Si è certi di voler eliminare", mb::Yes);
                if (QLatin1String(valore) == QLatin1String("L")) msgs.expect("non può essere eliminato", mb::OK);
                f->cmdElimina_Click();
            }
            w->close();
        });
    });
    editor.ShowTable(1);
    EXPECT_EQ(rows("SELECT SP1_ID FROM SPEC1 ORDER BY SP1_ID"), (QStringList{"L", "M", "XL"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAGAZZINO WHERE MG_SPECIF1 = 'L'"), 2);
}

BN_ON_BOTH_ENGINES(ValoriVariantiTest);

} // namespace
} // namespace bn::test
