/*
 * Lets the user tie a scanned barcode to an article, its variants and a quantity, and hands the
 * choice back without writing it to the database. chiedi resets the window, borrows the request's
 * connection and runs the modal loop. Leaving the article box, or picking an article in the search
 * window, reads the description and refills the variant lists. The confirm button checks the
 * fields again and marks m_tag, which chiedi reads once the loop has ended to decide whether there
 * is an answer.
 */
#include "masterdata/articles/frmNewBarcode.h"

#include "components/avvisora/clsMSGs.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "core/CommonHelpers.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bn {

namespace {

// A variant entry carries its id after its description, read back by the
// lookup from the entry's last ten characters.
const QString kSpazi(100, QLatin1Char(' '));

} // namespace

frmNewBarcode::frmNewBarcode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNewBarcode"));
    setWindowTitle(Traduci(QStringLiteral("Nuovo abbinamento codice a barre")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* griglia = new QGridLayout;
    layout->addLayout(griglia);
    // Puts a translated caption in the first column of the given grid row. An object name is set
    // only when one is passed, and the returned pointer is kept just for the two variant captions,
    // whose text and visibility are set further down.
    auto etichetta = [&](const QString& testo, int riga, const QString& nome = QString()) {
        auto* l = new QLabel(Traduci(testo), this);
        if (!nome.isEmpty()) l->setObjectName(nome);
        griglia->addWidget(l, riga, 0);
        return l;
    };
    etichetta(QStringLiteral("codice a barre letto"), 0);
    lbBarcode = new QLabel(this);
    lbBarcode->setObjectName(QStringLiteral("lbBarcode"));
    griglia->addWidget(lbBarcode, 0, 1, 1, 2);
    etichetta(QStringLiteral("codice articolo associato"), 1);
    txCodice = new QLineEdit(this);
    txCodice->setObjectName(QStringLiteral("txCodice"));
    txCodice->setMaxLength(20);
    griglia->addWidget(txCodice, 1, 1);
    cmdCercaArticolo = new stMultiButton(this);
    cmdCercaArticolo->setObjectName(QStringLiteral("cmdCercaArticolo"));
    cmdCercaArticolo->setCaption(Traduci(QStringLiteral("cerca")));
    cmdCercaArticolo->setMinimumSize(90, 28);
    griglia->addWidget(cmdCercaArticolo, 1, 2);
    etichetta(QStringLiteral("descrizione articolo"), 2);
    lbDesArt = new QLabel(this);
    lbDesArt->setObjectName(QStringLiteral("lbDesArt"));
    griglia->addWidget(lbDesArt, 2, 1, 1, 2);
    Label1_3 = etichetta(QString(), 3, QStringLiteral("Label1_3"));
    cbSpec1 = new QComboBox(this);
    cbSpec1->setObjectName(QStringLiteral("cbSpec1"));
    griglia->addWidget(cbSpec1, 3, 1, 1, 2);
    Label1_4 = etichetta(QString(), 4, QStringLiteral("Label1_4"));
    cbSpec2 = new QComboBox(this);
    cbSpec2->setObjectName(QStringLiteral("cbSpec2"));
    griglia->addWidget(cbSpec2, 4, 1, 1, 2);
    etichetta(QStringLiteral("quantità"), 5);
    txQuantita = new QLineEdit(this);
    txQuantita->setObjectName(QStringLiteral("txQuantità"));
    txQuantita->setMaxLength(20);
    txQuantita->setAlignment(Qt::AlignRight);
    griglia->addWidget(txQuantita, 5, 1);

    auto* bottoni = new QHBoxLayout;
    cmdAbbina = new stMultiButton(this);
    cmdAbbina->setObjectName(QStringLiteral("cmdAbbina"));
    cmdAbbina->setCaption(Traduci(QStringLiteral("conferma abbinamento")));
    cmdAbbina->setMinimumSize(160, 36);
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    cmdAnnulla->setMinimumSize(120, 36);
    bottoni->addWidget(cmdAbbina);
    bottoni->addWidget(cmdAnnulla);
    layout->addLayout(bottoni);

    // A variant level is in use when it has a caption.
    m_usaSpec1 = !gNomeSpec1.isEmpty();
    m_usaSpec2 = !gNomeSpec2.isEmpty();
    Label1_3->setText(gNomeSpec1);
    Label1_4->setText(gNomeSpec2);
    // Unused levels are created and then hidden rather than left out, so the other methods can use
    // both combo boxes without testing for null.
    Label1_3->setVisible(m_usaSpec1);
    cbSpec1->setVisible(m_usaSpec1);
    Label1_4->setVisible(m_usaSpec2);
    cbSpec2->setVisible(m_usaSpec2);
    txQuantita->setText(QStringLiteral("1"));

    connect(cmdCercaArticolo, &stMultiButton::Click, this, &frmNewBarcode::cmdCercaArticolo_Click);
    connect(cmdAbbina, &stMultiButton::Click, this, &frmNewBarcode::cmdAbbina_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmNewBarcode::cmdAnnulla_Click);
    // Leaving the box, not another window coming up over this one (a notice
    // would otherwise reset the variant chosen).
    onFieldExit(txCodice, [this] { txCodice_LostFocus(); });
    ImpostaStileForm(*this);
}

// The request's connection is held only while the modal loop runs. The outcome is judged by m_tag
// and not by what exec returns, so a window closed by its frame counts as not confirmed, just like
// a cancel.
RispostaNuovoBarcode frmNewBarcode::chiedi(const RichiestaNuovoBarcode& richiesta) {
    m_conn = richiesta.conn;
    // Kept apart from m_usaSpec2: that one decides whether the second list is shown, this one
    // whether it is read for the article. A list that is shown but not read gets no entries, and
    // cmdAbbina_Click then does not insist on a choice.
    m_leggiSpec2 = richiesta.usaSpec2;
    lbBarcode->setText(richiesta.codice.trimmed());
    txCodice->clear();
    lbDesArt->clear();
    cbSpec1->setCurrentIndex(-1);
    cbSpec2->setCurrentIndex(-1);
    txQuantita->setText(QStringLiteral("1"));
    // Must be empty before the loop starts, or an "OK" left by an earlier run would turn a cancel
    // into a confirmation.
    m_tag.clear();
    exec();
    RispostaNuovoBarcode r;
    r.confermato = m_tag == QLatin1String("OK");
    if (r.confermato) {
        r.articolo = txCodice->text();
        // The whole entry is returned, not just the id: "Rosso" with id 12 comes back as "Rosso",
        // a hundred blanks and "12", whose last ten characters are eight blanks and the id. No
        // selection gives an empty text.
        r.voceSpec1 = cbSpec1->currentIndex() < 0 ? QString() : cbSpec1->currentText();
        r.voceSpec2 = cbSpec2->currentIndex() < 0 ? QString() : cbSpec2->currentText();
        r.quantita = txQuantita->text();
    }
    // The connection belongs to the caller. With the pointer back at null, a late field exit stops
    // at the null test in txCodice_LostFocus.
    m_conn = nullptr;
    return r;
}

// Runs a query whose one parameter is the article code in the box, and adds an entry for each row.
// The list is emptied before the read, so a failed query leaves no variants of the previous
// article behind. m_conn must not be null here; txCodice_LostFocus has tested it by then.
void frmNewBarcode::riempiVarianti(QComboBox* lista, const QString& sql, const QString& descrizione,
                                   const QString& id) {
    lista->clear();
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, *m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           {txCodice->text()}))
        return;
    for (; !rs.eof(); rs.moveNext()) lista->addItem(rs.text(descrizione) + kSpazi + rs.text(id));
    // Qt selects the first entry added to an empty combo box. Dropping that selection forces a
    // deliberate choice, which cmdAbbina_Click checks by looking for a negative index.
    lista->setCurrentIndex(-1);
}

// Runs both when the box is left and after a pick in the search window. Each successful read
// refills the variant lists and so drops any variant already chosen.
bool frmNewBarcode::txCodice_LostFocus() {
    txCodice->setText(txCodice->text().trimmed());
    if (txCodice->text().isEmpty()) {
        lbDesArt->clear();
        return false;
    }
    if (!m_conn) return false;
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT AR_DESCRIZIONE FROM ARTICOLI WHERE AR_CODICE=?"), *m_conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {txCodice->text()}))
        return false;
    if (rs.eof()) {
        lbDesArt->clear();
        Suona(gDataPath + QStringLiteral("error.wav"), true);
        txCodice->setFocus();
        return false;
    }
    lbDesArt->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
    // The article has been read in full, so its recordset is closed before riempiVarianti opens
    // others on the same connection.
    rs.close();
    if (!gNomeSpec1.trimmed().isEmpty())
        riempiVarianti(cbSpec1,
                       QStringLiteral("SELECT SPEC1.SP1_DESCRIZIONE, ARTSPEC1.AS1_SPEC1 FROM ARTSPEC1 INNER JOIN SPEC1 "
                                      "ON ARTSPEC1.AS1_SPEC1=SPEC1.SP1_ID WHERE AS1_CODART=? ORDER BY AS1_SPEC1"),
                       QStringLiteral("SP1_DESCRIZIONE"), QStringLiteral("AS1_SPEC1"));
    // The second level needs both the request's consent and a caption; the first depends on its
    // caption alone.
    if (m_leggiSpec2 && !gNomeSpec2.trimmed().isEmpty())
        riempiVarianti(cbSpec2,
                       QStringLiteral("SELECT SPEC2.SP2_DESCRIZIONE, ARTSPEC2.AS2_SPEC2 FROM ARTSPEC2 INNER JOIN SPEC2 "
                                      "ON ARTSPEC2.AS2_SPEC2=SPEC2.SP2_ID WHERE AS2_CODART=? ORDER BY AS2_SPEC2"),
                       QStringLiteral("SP2_DESCRIZIONE"), QStringLiteral("AS2_SPEC2"));
    return true;
}

// Looks the code up again at confirmation without going through txCodice_LostFocus, which would
// refill the variant lists and lose the choices just made. A failed read also returns false, but
// without the sound or the move of focus.
bool frmNewBarcode::articoloEsiste() {
    if (!m_conn) return false;
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT AR_CODICE FROM ARTICOLI WHERE AR_CODICE=?"), *m_conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {txCodice->text().trimmed()}))
        return false;
    if (!rs.eof()) return true;
    lbDesArt->clear();
    Suona(gDataPath + QStringLiteral("error.wav"), true);
    txCodice->setFocus();
    return false;
}

void frmNewBarcode::cmdCercaArticolo_Click() {
    frmCercaArticoli& picker = frmCercaArticoli::istanza();
    // The search window is a shared instance, so its last result is emptied first; otherwise
    // closing it without a pick could bring back the article chosen the time before.
    picker.setResult(QString());
    picker.exec();
    if (!picker.result().isEmpty()) {
        txCodice->setText(picker.result());
        // Setting the text from code is not a field exit, so the article is read here explicitly.
        txCodice_LostFocus();
    }
}

// The checks run from the top of the window down and stop at the first that fails. Neither accept
// nor reject is called then, so the window stays open with everything typed still in place.
void frmNewBarcode::cmdAbbina_Click() {
    // The focus moves after the notice has been shown, so the user lands on the field to correct.
    // Without a message component only the focus moves.
    auto avviso = [](const QString& testo, QWidget* fuoco) {
        if (gMsg) gMsg->MsgBox(testo);
        fuoco->setFocus();
    };
    if (txCodice->text().trimmed().isEmpty()) {
        avviso(Traduci(QStringLiteral("Indicare l'articolo con cui abbinare il codice a barre")), txCodice);
        return;
    }
    // A code that is no article is refused here as when the box is left,
    // so no BARCODE row points to nothing.
    if (!articoloEsiste()) return;
    // An empty list means no variants were read for this level, so none is demanded; a list with
    // entries must have one selected.
    if (m_usaSpec1 && cbSpec1->count() > 0 && cbSpec1->currentIndex() < 0) {
        avviso(Traduci(QStringLiteral("Indicare")) + QLatin1Char(' ') + Traduci(gNomeSpec1), cbSpec1);
        return;
    }
    if (m_usaSpec2 && cbSpec2->count() > 0 && cbSpec2->currentIndex() < 0) {
        avviso(Traduci(QStringLiteral("Indicare")) + QLatin1Char(' ') + Traduci(gNomeSpec2), cbSpec2);
        return;
    }
    // Written as a negated comparison so that a value that is not a number is refused as well as
    // zero and negative ones.
    if (!(LeggiNumero(txQuantita->text()) > 0)) {
        avviso(Traduci(QStringLiteral("La quantità articolo del barcode deve essere maggiore di zero")), txQuantita);
        return;
    }
    // chiedi recognises a confirmation by this mark alone; accept without it would be taken for a
    // cancel.
    m_tag = QStringLiteral("OK");
    accept();
}

void frmNewBarcode::cmdAnnulla_Click() {
    m_tag.clear();
    reject();
}

// A new window for each call, so no article, variant list or selection carries over from one
// barcode to the next.
RispostaNuovoBarcode FinestraAbbinamentoBarcode(const RichiestaNuovoBarcode& richiesta) {
    frmNewBarcode finestra;
    return finestra.chiedi(richiesta);
}

} // namespace bn
