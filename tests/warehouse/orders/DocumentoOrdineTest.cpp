// Supplier and customer orders on both engines: the number, the columns
// written, the quantity on order and committed moved exactly once through
// saves, re-saves and deletes, the fulfilled marks, the party kept by its
// key, and a failure at every step that leaves nothing behind.
#include "warehouse/orders/DocumentoOrdine.h"

#include "tests/warehouse/orders/OrdiniFixture.h"
#include "base/Clock.h"
#include "sales/CaricaDocumenti.h"
#include "warehouse/orders/ListaImpegni.h"

namespace bn::test {
namespace {

using ordini::EsitoOrdine;
using ordini::TipoOrdine;

class DocumentoOrdineTest : public OrdiniTest {
protected:
    ordini::RisultatoOrdine salva(const ordini::Ordine& o, const ordini::GuastoOrdine& g = {}) {
        return ordini::salvaOrdine(conn(), o, g);
    }
    ordini::Ordine fornitore() {
        return ordine(TipoOrdine::Fornitore, {riga("A1", "10", "2,00"), riga("B2", "5", "1,50")});
    }
};

TEST_P(DocumentoOrdineTest, TheNumberIsShownTwiceAndTakenOnceBySave) {
    EXPECT_EQ(ordini::numeroProposto(conn(), TipoOrdine::Fornitore), 42);
    EXPECT_EQ(ordini::numeroProposto(conn(), TipoOrdine::Fornitore), 42);
    EXPECT_EQ(contatore("NUMORDFOR"), 41);
    const auto r = salva(fornitore());
    ASSERT_EQ(r.esito, EsitoOrdine::Fatto) << r.messaggio;
    EXPECT_EQ(r.numero, 42);
    EXPECT_EQ(contatore("NUMORDFOR"), 42);
    EXPECT_EQ(contatore("NUMORDCLI"), 7);
}

TEST_P(DocumentoOrdineTest, ASupplierOrderWritesHeaderRowsAndQuantityOnOrder) {
    stock(kNegozio, "A1", "", "", 1, 3);
    const auto r = salva(fornitore());
    ASSERT_EQ(r.esito, EsitoOrdine::Fatto) << r.messaggio;
    EXPECT_EQ(
        rows("SELECT TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, TV_CAUSALE, TV_DESCAU, TV_CF_CODPV, TV_CLIENTE, "
             "TV_COGNOME, TV_NOME, TV_INDIRIZZO, TV_OPERATORE, TV_TOTMERCE, TV_TOTALEDOCUMENTO, TV_STATO "
             "FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?",
             {kNegozio, qlonglong(r.id)}),
        QStringList{"O|42|-1|OR|Ordine fornitore|NEG1|F1|ROSSI|SPA|Via Roma 1|MARIO|27.5|27.5|<null>"});
    EXPECT_EQ(
        rows("SELECT RV_RIGA, RV_CODART, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_TIPO, RV_STATO, "
             "RV_CODIVA FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA",
             {kNegozio, qlonglong(r.id)}),
        (QStringList{"1|A1|10|2|<null>|20|A||1", "2|B2|5|1.5|<null>|7.5|A||1"}));
    // Stock units: B2's relation of 12 plays no part.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 13);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B2"), 5);
}

// Each case saves the stored order again with a change; the quantity on
// order follows the rows exactly once, and a new number is taken each time.
TEST_P(DocumentoOrdineTest, AReSaveMovesOnlyTheDifference) {
    struct Caso {
        const char* nome;
        std::vector<ordini::RigaOrdine> righe;
        double a1, b2;
    };
    const std::vector<Caso> casi = {
        {"unchanged", {riga("A1", "10", "2,00"), riga("B2", "5", "1,50")}, 10, 5},
        {"10 to 12", {riga("A1", "12", "2,00"), riga("B2", "5", "1,50")}, 12, 5},
        {"row removed", {riga("A1", "10", "2,00")}, 10, 0},
        {"row added twice",
         {riga("A1", "10", "2,00"), riga("B2", "5", "1,50"), riga("A1", "1", "2,00")},
         11,
         5},
    };
    int numero = 42;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=?", {kNegozio});
        auto o = fornitore();
        const auto primo = salva(o);
        ASSERT_EQ(primo.esito, EsitoOrdine::Fatto) << primo.messaggio;
        EXPECT_EQ(primo.numero, numero++);
        o.id = QString::number(primo.id);
        o.righe = c.righe;
        o.totaleMostrato = ordini::totaleRighe(o.righe);
        const auto secondo = salva(o);
        ASSERT_EQ(secondo.esito, EsitoOrdine::Fatto) << secondo.messaggio;
        EXPECT_EQ(secondo.id, primo.id);
        EXPECT_EQ(secondo.numero, numero++);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), c.a1);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B2"), c.b2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?",
                        {kNegozio, qlonglong(primo.id)}),
                  static_cast<int>(c.righe.size()));
    }
}

// What a goods arrival leaves: row 1 fulfilled and taken off the quantity on
// order.
void arrivo(OrdiniTest& t, db::Connection& c, int64_t id) {
    c.execute("UPDATE MOVIMENTI_RIGHE SET RV_STATO='E' WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=1",
              {kNegozio, qlonglong(id)});
    c.execute("UPDATE MOVIMENTI_TESTATE SET TV_STATO='P' WHERE TV_CODPV=? AND TV_ID=?",
              {kNegozio, qlonglong(id)});
    c.execute("UPDATE MAGAZZINO SET MG_Q_ORD=MG_Q_ORD-10 WHERE MG_CODPV=? AND MG_CODART='A1'", {kNegozio});
    (void)t;
}

TEST_P(DocumentoOrdineTest, FulfilledRowsAreNeverTakenOffTwice) {
    stock(kNegozio, "A1", "", "", 0, 3);
    struct Caso {
        const char* nome;
        bool grigiaSulloSchermo; // the screen loaded the order after the arrival
        bool tieniRiga1;
        double a1;
    };
    // A1 was 3 before the order; the arrival fulfilled its 10.
    const std::vector<Caso> casi = {
        {"re-saved as loaded", true, true, 3},
        {"screen loaded before the arrival", false, true, 3},
        {"the grey row dropped by a proposal", true, false, 3},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto o = fornitore();
        const auto r = salva(o);
        ASSERT_EQ(r.esito, EsitoOrdine::Fatto) << r.messaggio;
        arrivo(*this, conn(), r.id);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 3);
        o.id = QString::number(r.id);
        o.righe[0].evasa = c.grigiaSulloSchermo;
        if (!c.tieniRiga1) o.righe.erase(o.righe.begin());
        ASSERT_EQ(salva(o).esito, EsitoOrdine::Fatto);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), c.a1);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B2"), 5);
        if (c.tieniRiga1) {
            EXPECT_EQ(rows("SELECT RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=1",
                           {kNegozio, qlonglong(r.id)}),
                      QStringList{"E"});
        }
        EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?",
                       {kNegozio, qlonglong(r.id)}),
                  QStringList{"P"});
        // The delete gives back the open rows only.
        ASSERT_EQ(ordini::eliminaOrdine(conn(), TipoOrdine::Fornitore, r.id).esito, EsitoOrdine::Fatto);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 3);
        EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B2"), 0);
    }
}

TEST_P(DocumentoOrdineTest, DeleteBringsTheStockBackAndRemovesOnlyThatOrder) {
    stock(kNegozio, "A1", "", "", 0, 3);
    const auto r = salva(fornitore());
    ASSERT_EQ(r.esito, EsitoOrdine::Fatto);
    const auto d = ordini::eliminaOrdine(conn(), TipoOrdine::Fornitore, r.id);
    ASSERT_EQ(d.esito, EsitoOrdine::Fatto) << d.messaggio;
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "A1"), 3);
    EXPECT_DOUBLE_EQ(mg("MG_Q_ORD", "B2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio}), 0);
    // Gone: a second delete and a save of what stays on screen are refused.
    EXPECT_EQ(ordini::eliminaOrdine(conn(), TipoOrdine::Fornitore, r.id).esito,
              EsitoOrdine::EliminatoAltrove);
    auto o = fornitore();
    o.id = QString::number(r.id);
    const auto s = salva(o);
    EXPECT_EQ(s.esito, EsitoOrdine::EliminatoAltrove);
    EXPECT_EQ(s.messaggio, ordini::kOrdineEliminato);
    EXPECT_EQ(contatore("NUMORDFOR"), 42);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), 0);
}

TEST_P(DocumentoOrdineTest, LoadKeepsTheStoredPartyAndNamesTheWholeKey) {
    auto o = fornitore();
    o.chiaveParte = kNegozio + "|F2"; // the second supplier of the same name
    o.righe[0].evasa = true;
    const auto r = salva(o);
    ASSERT_EQ(r.esito, EsitoOrdine::Fatto);
    const auto l = ordini::caricaOrdine(conn(), TipoOrdine::Fornitore, r.id);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->chiaveParte, kNegozio + "|F2");
    EXPECT_EQ(l->nomeParte, "ROSSI SPA");
    EXPECT_EQ(l->numero, 42);
    EXPECT_EQ(l->data, QDate(2024, 5, 2));
    ASSERT_EQ(l->righe.size(), 2u);
    EXPECT_EQ(l->righe[0].quantita, "10");
    EXPECT_EQ(l->righe[0].importo, "2,00");
    EXPECT_TRUE(l->righe[0].evasa);
    EXPECT_FALSE(l->righe[1].evasa);
    // Another kind, another store's id, an id that is gone.
    EXPECT_FALSE(ordini::caricaOrdine(conn(), TipoOrdine::Cliente, r.id).has_value());
    EXPECT_FALSE(ordini::caricaOrdine(conn(), TipoOrdine::Fornitore, 9001).has_value());
    EXPECT_FALSE(ordini::caricaOrdine(conn(), TipoOrdine::Fornitore, r.id + 100).has_value());
}

TEST_P(DocumentoOrdineTest, CustomerOrdersCommitInSaleUnitsUntilDeleted) {
    const auto tot = ordini::totaleRighe({riga("X", "2", "3,50"), riga("Y", "1", "1.000,00")});
    EXPECT_EQ(tot, "1.007,00");
    EXPECT_EQ(ordini::totaleRighe({}), "0,00");
    auto o = ordine(TipoOrdine::Cliente,
                    {riga("B2", "24", "1,00"), riga("A1", "3", "5,00"), riga("", "1", "2,00")});
    const auto r = salva(o);
    ASSERT_EQ(r.esito, EsitoOrdine::Fatto) << r.messaggio;
    EXPECT_EQ(r.numero, 8);
    EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "B2"), 2); // 24 by the dozen
    EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "A1"), 3);
    EXPECT_EQ(
        rows(
            "SELECT RV_RIGA, RV_COSTO, RV_PREZZO, RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? "
            "ORDER BY RV_RIGA",
            {kNegozio, qlonglong(r.id)}),
        (QStringList{"1|<null>|1|<null>", "2|<null>|5|<null>", "3|<null>|2|<null>"}));
    o.id = QString::number(r.id);
    // Fulfilled at the till, the order gave its commitment back with the
    // sale: saved again it keeps its state and commits nothing, and deleted
    // it gives nothing back twice (an order sold in part: see below).
    for (const char* stato : {"E"}) {
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO=? WHERE TV_ID=?", {stato, qlonglong(r.id)});
        exec("UPDATE MAGAZZINO SET MG_Q_IMP=0 WHERE MG_CODPV=?", {kNegozio});
        ASSERT_EQ(salva(o).esito, EsitoOrdine::Fatto) << stato;
        EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "B2"), 0) << stato;
        EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "A1"), 0) << stato;
        EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {qlonglong(r.id)}),
                  QStringList{stato});
    }
    ASSERT_EQ(ordini::eliminaOrdine(conn(), TipoOrdine::Cliente, r.id).esito, EsitoOrdine::Fatto);
    EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "B2"), 0);
    EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "A1"), 0);

    // An open order deleted gives its commitment back.
    const auto aperto = salva(ordine(TipoOrdine::Cliente, {riga("A1", "3", "5,00")}));
    ASSERT_EQ(aperto.esito, EsitoOrdine::Fatto);
    EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "A1"), 3);
    ASSERT_EQ(ordini::eliminaOrdine(conn(), TipoOrdine::Cliente, aperto.id).esito, EsitoOrdine::Fatto);
    EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "A1"), 0);
}

// A customer order of A1 3 and B2 24 (two dozen) sold at the till in whole,
// in part, twice in part, or in part and then deleted: the sale takes what it
// sold off the order's rows and off the commitment; what is still owed stays
// committed, in the list of ordered articles, and is what the till loads
// next; saved again in the window the order keeps the sold rows as they
// were, and deleted it gives back only what is still owed.
TEST_P(DocumentoOrdineTest, ACustomerOrderSoldInPartOwesTheRest) {
    using Vendita = std::vector<std::pair<const char*, double>>;
    const struct {
        const char* nome;
        std::vector<Vendita> vendite;
        bool elimina;
        const char* stato;
        QStringList righe; // RV_RIGA|RV_CODART|RV_QUANTITA|RV_STATO
        double a1, b2;     // MG_Q_IMP
        QStringList dovute; // what the till loads and the list shows
    } casi[] = {
        {"sold whole", {{{"A1", 3}, {"B2", 24}}}, false, "E", {"1|A1|3|E", "2|B2|24|E"}, 0, 0, {}},
        {"sold in part",
         {{{"A1", 1}}},
         false,
         "P",
         {"1|A1|2|P", "2|B2|24|<null>", "3|A1|1|E"},
         2,
         2,
         {"A1|2", "B2|24"}},
        {"sold twice in part",
         {{{"A1", 1}}, {{"a1", 1}, {"B2", 12}, {"ZZ", 4}}},
         false,
         "P",
         {"1|A1|1|P", "2|B2|12|P", "3|A1|1|E", "4|A1|1|E", "5|B2|12|E"},
         1,
         1,
         {"A1|1", "B2|12"}},
        {"sold in part, then deleted", {{{"A1", 1}}}, true, nullptr, {}, 0, 0, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio});
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio});
        exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=?", {kNegozio});
        const auto r = salva(ordine(TipoOrdine::Cliente, {riga("A1", "3", "5,00"), riga("B2", "24", "1,00")}));
        ASSERT_EQ(r.esito, EsitoOrdine::Fatto) << r.messaggio;
        const int32_t id = static_cast<int32_t>(r.id);
        for (const Vendita& v : c.vendite) {
            std::vector<RigaVendita> righe;
            for (const auto& [codice, q] : v) {
                RigaVendita rv;
                rv.codice = QString::fromLatin1(codice);
                rv.quantita = q;
                righe.push_back(rv);
            }
            db::Transaction t(conn());
            EvadiOrdineCliente(conn(), id, righe, Clock::now());
            t.commit();
        }
        if (c.elimina) {
            ASSERT_EQ(ordini::eliminaOrdine(conn(), TipoOrdine::Cliente, r.id).esito, EsitoOrdine::Fatto);
        }
        const auto stato = [&] {
            return rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?", {kNegozio, id});
        };
        const auto righe = [&] {
            return rows("SELECT RV_RIGA, RV_CODART, RV_QUANTITA, RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND "
                        "RV_ID=? ORDER BY RV_RIGA",
                        {kNegozio, id});
        };
        EXPECT_EQ(stato(), c.stato ? QStringList{c.stato} : QStringList{});
        EXPECT_EQ(righe(), c.righe);
        EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "A1"), c.a1);
        EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "B2"), c.b2);
        QStringList caricate, lista;
        for (const RigaVendita& rv : righeDocumento(conn(), id, true).value_or(std::vector<RigaVendita>{}))
            caricate << rv.codice + "|" + CStr(rv.quantita);
        for (const QStringList& l : ordini::leggiListaImpegni(conn()).righe)
            if (!l.value(1).isEmpty()) lista << l.first() + "|" + l.last(); // the other store's has no text
        EXPECT_EQ(caricate, c.dovute);
        EXPECT_EQ(lista, c.dovute);
        if (c.elimina) continue;

        // Loaded and saved again in the window: nothing moves, the sold rows
        // stay grey.
        const auto o = ordini::caricaOrdine(conn(), TipoOrdine::Cliente, r.id);
        ASSERT_TRUE(o.has_value());
        std::vector<bool> grigie;
        for (const auto& x : o->righe) grigie.push_back(x.evasa);
        ordini::Ordine n = ordine(TipoOrdine::Cliente, o->righe);
        n.id = QString::number(r.id);
        ASSERT_EQ(salva(n).esito, EsitoOrdine::Fatto);
        EXPECT_EQ(stato(), QStringList{c.stato});
        EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "A1"), c.a1);
        EXPECT_DOUBLE_EQ(mg("MG_Q_IMP", "B2"), c.b2);
        QStringList dopo;
        for (QString riga : righe()) dopo << riga.replace("|<null>", "|").replace("|P", "|");
        QStringList prima;
        for (QString riga : c.righe) prima << riga.replace("|<null>", "|").replace("|P", "|");
        EXPECT_EQ(dopo, prima);
        for (size_t i = 0; i < grigie.size(); ++i)
            EXPECT_EQ(grigie[i], c.righe[static_cast<qsizetype>(i)].endsWith("|E")) << i;
    }
}

TEST_P(DocumentoOrdineTest, ChecksRefuseBeforeWriting) {
    auto senza = fornitore();
    senza.chiaveParte.clear();
    EXPECT_EQ(salva(senza).messaggio, "Indicare il fornitore");
    auto cliente = ordine(TipoOrdine::Cliente, {riga("A1", "1", "1")});
    cliente.chiaveParte.clear();
    EXPECT_EQ(salva(cliente).messaggio, "Indicare il cliente");
    auto vuoto = fornitore();
    vuoto.righe.clear();
    const auto r = salva(vuoto);
    EXPECT_EQ(r.messaggio, "Non ci sono righe da salvare");
    EXPECT_TRUE(r.apriRiga);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), 0);
    EXPECT_EQ(contatore("NUMORDFOR"), 41);
}

// A header of the order's kind stored with the id 0 stops every new order
// of that kind before anything is written or numbered; re-saving a stored
// order and the other kind go on.
TEST_P(DocumentoOrdineTest, AHeaderWithIdZeroStopsANewOrderOfItsKind) {
    const auto stored = salva(fornitore());
    ASSERT_EQ(stored.esito, EsitoOrdine::Fatto) << stored.messaggio;
    for (const TipoOrdine tipo : {TipoOrdine::Fornitore, TipoOrdine::Cliente}) {
        const bool forn = tipo == TipoOrdine::Fornitore;
        SCOPED_TRACE(forn ? "supplier" : "customer");
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_ID=0");
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC) VALUES (?,0,?,1)",
             {kNegozio, forn ? "O" : "C"});
        const QStringList prima = questi();
        const auto r = salva(ordine(tipo, {riga("A1", "2", "1,00")}));
        EXPECT_EQ(r.esito, EsitoOrdine::Controllo);
        EXPECT_EQ(r.messaggio, "Esiste un ordine con ID 0. Impossibile proseguire.");
        EXPECT_EQ(questi(), prima);
        const auto altro = salva(ordine(forn ? TipoOrdine::Cliente : TipoOrdine::Fornitore, {riga("A1", "1", "1")}));
        EXPECT_EQ(altro.esito, EsitoOrdine::Fatto) << altro.messaggio;
    }
    auto o = fornitore();
    o.id = QString::number(stored.id);
    EXPECT_EQ(salva(o).esito, EsitoOrdine::Fatto);
}

// A failure at each step of a new save, a re-save and a delete leaves the
// database as it was: no row, no stock move, no number.
TEST_P(DocumentoOrdineTest, AFailureAtAnyStepLeavesEverythingAsItWas) {
    stock(kNegozio, "A1", "", "", 0, 3);
    const auto salvato = salva(fornitore());
    ASSERT_EQ(salvato.esito, EsitoOrdine::Fatto);
    auto cambiato = fornitore();
    cambiato.id = QString::number(salvato.id);
    cambiato.righe[0].quantita = "12";
    for (const char* passo : {"testata", "riga", "magazzino", "numero"}) {
        for (const auto& [nome, o] :
             {std::pair{"new", fornitore()}, std::pair{"re-save", cambiato},
              std::pair{"customer", ordine(TipoOrdine::Cliente, {riga("B2", "24", "1")})}}) {
            SCOPED_TRACE(std::string(passo) + " " + nome);
            const QStringList prima = questi();
            const auto r = salva(o, [&](const char* p) {
                if (QByteArray(p) == passo) throw RuntimeError(3021, QStringLiteral("guasto"));
            });
            EXPECT_EQ(r.esito, EsitoOrdine::Errore);
            EXPECT_TRUE(r.messaggio.contains("guasto")) << r.messaggio;
            EXPECT_EQ(questi(), prima);
        }
        if (QByteArray(passo) == "numero") continue; // the delete takes no number
        SCOPED_TRACE(std::string(passo) + " delete");
        const QStringList prima = questi();
        const auto d = ordini::eliminaOrdine(conn(), TipoOrdine::Fornitore, salvato.id, [&](const char* p) {
            if (QByteArray(p) == passo) throw RuntimeError(3021, QStringLiteral("guasto"));
        });
        EXPECT_EQ(d.esito, EsitoOrdine::Errore);
        EXPECT_EQ(questi(), prima);
    }
}

BN_ON_BOTH_ENGINES(DocumentoOrdineTest);

} // namespace
} // namespace bn::test
