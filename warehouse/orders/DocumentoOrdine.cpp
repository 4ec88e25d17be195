/*
 * Saves, deletes and reloads supplier and customer orders, each one header in MOVIMENTI_TESTATE
 * with numbered rows in MOVIMENTI_RIGHE, and keeps the stock counters in step with the rows still
 * open. A save first reads the party, VAT codes and articles, then in one transaction locks the
 * header, notes the old rows' stock effect as negative moves, deletes those rows, draws a number,
 * writes header and rows, and applies old and new moves together. A delete uses the same lock and
 * the same negative moves. Both turn a RuntimeError into a result with a message, while loading
 * lets it reach the caller. Header and row statements are bound to the store in gCodPV.
 */
#include "warehouse/orders/DocumentoOrdine.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/Numeratore.h"
#include "core/services/ServiceSupport.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "warehouse/ScritturaDocumenti.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace bn::ordini {

namespace {

bool fornitore(TipoOrdine t) {
    return t == TipoOrdine::Fornitore;
}

// Does nothing when no callback is given. A RuntimeError thrown by the callback takes the same
// path as a database failure at that step, so the caller's catch handles both.
void guasta(const GuastoOrdine& g, const char* passo) {
    if (g) g(passo);
}

// What a row writes, read before the transaction (the lookups may not wait
// inside it).
struct RigaDaScrivere {
    // Points into the order passed to salvaOrdine, so it is valid only while that order lives and
    // its row list is not changed.
    const RigaOrdine* r = nullptr;
    double quantita = 0;
    Currency importo;
    int codIva = 0;
    QString udm;
    // Starts as the mark on screen; the stored row can switch it on before writing but does not
    // switch it off.
    bool evasa = false;
};

struct RigaMemorizzata {
    int riga = 0;
    QString codice, spec1, spec2;
    double quantita = 0;
    bool evasa = false;
    bool articolo = false; // RV_TIPO "A"
};

// The join with the header checks the document type, which the rows do not carry: an id that
// belongs to another kind of document yields no rows. It also means the header must still exist
// when this runs.
std::vector<RigaMemorizzata> righeMemorizzate(db::Connection& conn, TipoOrdine tipo, int64_t id) {
    std::vector<RigaMemorizzata> out;
    db::Recordset rs;
    rs.open(QStringLiteral(
                "SELECT R.RV_RIGA, R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_QUANTITA, R.RV_STATO, "
                "R.RV_TIPO FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV "
                "AND T.TV_ID=R.RV_ID WHERE R.RV_CODPV=? AND R.RV_ID=? AND T.TV_TIPODOC=? ORDER BY R.RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            {gCodPV, static_cast<qlonglong>(id), tipoDocumento(tipo)});
    for (; !rs.eof(); rs.moveNext())
        out.push_back({static_cast<int>(rs.integer(QStringLiteral("RV_RIGA"))),
                       rs.text(QStringLiteral("RV_CODART")), rs.text(QStringLiteral("RV_SPECIF1")),
                       rs.text(QStringLiteral("RV_SPECIF2")), rs.number(QStringLiteral("RV_QUANTITA")),
                       rs.text(QStringLiteral("RV_STATO")) == QLatin1String("E"),
                       rs.text(QStringLiteral("RV_TIPO")) == QLatin1String("A")});
    return out;
}

// The stock effect of rows: supplier rows in stock units on MG_Q_ORD, one
// after another in their order, customer rows in sale units on MG_Q_IMP,
// added up by variant.
void muovi(db::Connection& conn, TipoOrdine tipo, std::vector<MovimentoMagazzino> movimenti,
           ArticoliMagazzino& articoli, const GuastoOrdine& guasto) {
    // With nothing to move the "magazzino" step is not reported either.
    if (movimenti.empty()) return;
    guasta(guasto, "magazzino");
    // The save passes in the articles it has already read, so only codes found on old rows and no
    // longer on the order are missing here. The delete passes an empty set, and all its codes are
    // read at this point.
    QStringList mancanti;
    for (const MovimentoMagazzino& m : movimenti)
        if (!articoli.contains(services::chiaveConfronto(conn, services::trimBlanks(m.codice))))
            mancanti << m.codice;
    if (!mancanti.isEmpty()) articoli.insert(LeggiArticoliMagazzino(conn, mancanti));
    std::vector<MovimentoMagazzino> noti;
    for (MovimentoMagazzino& m : movimenti) {
        const ArticoloMagazzino a =
            articoli.value(services::chiaveConfronto(conn, services::trimBlanks(m.codice)));
        if (!a.trovato || a.servizio) continue; // no stock for it
        noti.push_back(m);
    }
    if (!fornitore(tipo)) {
        AggiornaMagazzinoMolti(conn, tipomagazzino::Impegnato, noti, 0, articoli);
        return;
    }
    // The quantity on order is what open orders still have due: it never
    // goes below zero, whatever an earlier arrival took off.
    std::vector<MossaMagazzino> mosse;
    // The moves must stay apart and in order because of the floor at zero. With 3 on order, an old
    // row of 5 and a new row of 4, taking 5 off stops at 0 and adding 4 gives 4; one summed move
    // of -1 would give 2.
    for (const MovimentoMagazzino& m : noti)
        mosse.push_back({tipomagazzino::Ordinato, m.codice, m.spec1, m.spec2, m.quantita, kNessunCosto, nessunaData(),
                         true, true});
    AggiornaMagazzinoInSequenza(conn, mosse, 0);
}

// The VAT code and sale unit the rows carry, read for all codes at once.
struct AttributiRiga {
    int codIva = 0;
    QString udm;
};

// Codes go out in blocks of 100, so 250 distinct codes take three reads of 100, 100 and 50. A code
// not in ARTICOLI has no entry in the result, and the caller chooses the defaults. Entries are
// keyed by chiaveConfronto, so a lookup has to build its key the same way.
QHash<QString, AttributiRiga> leggiAttributi(db::Connection& conn, const QStringList& codici) {
    QHash<QString, AttributiRiga> out;
    const QStringList chiesti = services::codiciDistinti(conn, codici);
    for (qsizetype da = 0; da < chiesti.size(); da += 100) {
        const QStringList parte = chiesti.mid(da, 100);
        db::Recordset rs;
        rs.open(services::perOgniChiave(
                    QStringLiteral("SELECT AR_CODICE, AR_CODIVA, AR_UDM_VEN FROM ARTICOLI WHERE AR_CODICE=?"),
                    parte.size()),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                QVariantList(parte.begin(), parte.end()));
        for (; !rs.eof(); rs.moveNext())
            out.insert(services::chiaveConfronto(conn, rs.text(QStringLiteral("AR_CODICE"))),
                       {static_cast<int>(rs.integer(QStringLiteral("AR_CODIVA"))),
                        rs.text(QStringLiteral("AR_UDM_VEN"))});
    }
    return out;
}

// The order's header as locked for the length of the transaction.
struct TestataBloccata {
    bool esiste = false;
    // A customer order commits its open rows; the sale that took a row gave
    // its commitment back and marked it fulfilled, and an order a sale
    // fulfilled commits nothing.
    bool impegna = true;
};

// Locks the order's header for the length of the transaction and tells
// whether it is there. On the file the transaction holds the write lock
// already.
TestataBloccata bloccaTestata(db::Connection& conn, TipoOrdine tipo, int64_t id) {
    // On PostgreSQL the FOR UPDATE clause makes a second save or delete of this order wait until
    // the first transaction ends, so both cannot undo the same rows.
    const QString sql =
        QStringLiteral("SELECT TV_ID, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC=? AND "
                       "TV_ID=?") +
        (conn.engine() == db::Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString());
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            {gCodPV, tipoDocumento(tipo), static_cast<qlonglong>(id)});
    TestataBloccata t;
    if (rs.eof()) return t;
    t.esiste = true;
    const QString stato = rs.text(QStringLiteral("TV_STATO"));
    // The state matters for customer orders alone: "E" there means there is no commitment left to
    // give back or take. A supplier order moves stock row by row whatever its header says.
    t.impegna = fornitore(tipo) || stato != QLatin1String("E");
    return t;
}

// The number is put in before the description, so a percent sign and digit inside the description
// are not taken for a place marker.
QString testoErrore(TipoOrdine tipo, const RuntimeError& e) {
    if (fornitore(tipo))
        return QStringLiteral("Errore %1: %2 - salvataggio ordine fornitore")
            .arg(e.number())
            .arg(e.description());
    return Traduci(QStringLiteral("Errore")) +
           QStringLiteral(" %1: %2 - salvataggio ordine cliente").arg(e.number()).arg(e.description());
}

} // namespace

// The letter is stored in TV_TIPODOC and bound in the header queries, so changing it would hide
// the orders already stored.
QString tipoDocumento(TipoOrdine tipo) {
    return fornitore(tipo) ? QStringLiteral("O") : QStringLiteral("C");
}

int32_t tipoNumeratore(TipoOrdine tipo) {
    return fornitore(tipo) ? tiponumeratore::OrdiniFornitori : tiponumeratore::OrdiniClienti;
}

int32_t numeroProposto(db::Connection& conn, TipoOrdine tipo) {
    // The last argument false only looks at the counter; salvaOrdine passes true to take the
    // number. Another save may take the proposed number first.
    return Numeratore(conn, tipoNumeratore(tipo), false);
}

// Each product is rounded to four decimals before it is added: 1.23456 x 2 = 2.46912 goes in as
// 2.4691. Fulfilled rows are not skipped.
QString totaleRighe(const std::vector<RigaOrdine>& righe) {
    Currency totale;
    for (const RigaOrdine& r : righe)
        totale = totale + Currency::fromDouble(LeggiNumero(r.importo) * LeggiNumero(r.quantita));
    return Format(totale, gFormatoValuta);
}

RisultatoOrdine salvaOrdine(db::Connection& conn, const Ordine& o, const GuastoOrdine& guasto) {
    // The outcome starts as Controllo, so the two checks below only have to set a message. From
    // the try onwards it is Errore until a later step says otherwise.
    RisultatoOrdine esito;
    const bool forn = fornitore(o.tipo);
    // The key must have the form "store code|code": "1|25" splits into two parts and passes, an
    // empty key gives one part and is refused.
    if (o.chiaveParte.split(QLatin1Char('|')).size() < 2) {
        esito.messaggio =
            Traduci(forn ? QStringLiteral("Indicare il fornitore") : QStringLiteral("Indicare il cliente"));
        return esito;
    }
    if (o.righe.empty()) {
        esito.messaggio = Traduci(QStringLiteral("Non ci sono righe da salvare"));
        esito.apriRiga = true;
        return esito;
    }
    // From here on 0 means an order never saved, and any other value must match a stored header.
    const int64_t id = o.id.trimmed().isEmpty() ? 0 : idIntero(o.id);
    esito.esito = EsitoOrdine::Errore;
    try {
        // Reads that may show a notice come before the transaction.
        const AnagraficaDocumento parte = leggiAnagrafica(conn, o.chiaveParte);
        std::vector<RigaDaScrivere> righe;
        QStringList codici;
        for (const RigaOrdine& r : o.righe)
            codici << r.codice;
        const QHash<QString, AttributiRiga> attributi = leggiAttributi(conn, codici);
        // Read for the rows on screen before the transaction opens, then handed to muovi, which
        // adds only the codes still missing.
        ArticoliMagazzino articoli = LeggiArticoliMagazzino(conn, codici);
        for (const RigaOrdine& r : o.righe) {
            RigaDaScrivere s;
            s.r = &r;
            s.quantita = LeggiNumero(r.quantita);
            s.importo = Currency::fromDouble(LeggiNumero(r.importo));
            const auto a =
                attributi.constFind(services::chiaveConfronto(conn, services::trimBlanks(r.codice)));
            // An article not found in ARTICOLI does not stop the save: its row gets VAT code 0 and
            // the unit "pz".
            s.codIva = a == attributi.constEnd() ? 0 : a->codIva;
            s.udm = a == attributi.constEnd() ? QStringLiteral("pz") : a->udm;
            s.evasa = r.evasa;
            righe.push_back(s);
        }
        // The header total is the one shown on screen; it is not added up again from the rows.
        const Currency totale = Currency::fromDouble(LeggiNumero(o.totaleMostrato));

        // Only the commit near the end makes the writes last. The two returns below leave before
        // any statement has written something.
        db::Transaction t(conn);
        // A new order has no header to lock and keeps the default of impegna, true, so its open
        // rows move stock. A negative id is not looked up and ends in the next check as an order
        // that is gone.
        const TestataBloccata testata = id > 0 ? bloccaTestata(conn, o.tipo, id) : TestataBloccata{};
        const bool esiste = testata.esiste;
        if (id != 0 && !esiste) {
            esito.esito = EsitoOrdine::EliminatoAltrove;
            esito.messaggio = Traduci(kOrdineEliminato);
            return esito;
        }
        // A new order is looked for under the id 0: a header stored with it
        // would be taken for this order, so nothing is saved.
        if (id == 0 && bloccaTestata(conn, o.tipo, 0).esiste) {
            esito.esito = EsitoOrdine::Controllo;
            esito.messaggio = Traduci(kOrdineIdZero);
            return esito;
        }
        const QDateTime adesso = Clock::now();
        // Filled in two passes, first the negative moves of the stored rows, then the positive
        // ones of the new rows; supplier orders depend on this order.
        std::vector<MovimentoMagazzino> movimenti;
        if (esiste) {
            // The stored rows' effect goes, and with it the rows; a stored row
            // that an arrival or a sale fulfilled meanwhile keeps its mark in
            // the same place.
            std::map<int, const RigaMemorizzata*> evase;
            // The map above holds pointers into this vector, so it must not grow or be replaced
            // while they are in use.
            const std::vector<RigaMemorizzata> vecchie = righeMemorizzate(conn, o.tipo, id);
            for (const RigaMemorizzata& v : vecchie) {
                if (v.evasa) {
                    evase[v.riga] = &v;
                    continue;
                }
                // A stored open row of 5 gives a move of -5. Fulfilled rows have left the loop
                // already, because the arrival or the sale took them off; rows whose type is not
                // "A" move nothing.
                if (v.articolo && testata.impegna) movimenti.push_back({v.codice, v.spec1, v.spec2, -v.quantita});
            }
            // Stored rows are numbered from 1, so index 1 is compared with stored row 2. The mark
            // passes over only if code and both variants are the same; the quantity is not
            // compared. Without this, a row fulfilled while the order was open on screen would be
            // written as open and move stock again.
            for (size_t i = 0; i < righe.size(); ++i) {
                const auto it = evase.find(static_cast<int>(i) + 1);
                const RigaOrdine& r = *righe[i].r;
                if (it != evase.end() && it->second->codice == r.codice && it->second->spec1 == r.spec1 &&
                    it->second->spec2 == r.spec2)
                    righe[i].evasa = true;
            }
            // The header is still there at this point, since an existing order is updated and not
            // replaced, so the EXISTS test on its type can match.
            conn.execute(QStringLiteral(
                             "DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND EXISTS (SELECT 1 "
                             "FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC=?)"),
                         {gCodPV, static_cast<qlonglong>(id), gCodPV, static_cast<qlonglong>(id),
                          tipoDocumento(o.tipo)});
        }

        guasta(guasto, "numero");
        // A save of an existing order also takes a new number and overwrites TV_NUMDOC. The number
        // is drawn inside the transaction, so a later failure gives it back.
        const int32_t numero = Numeratore(conn, tipoNumeratore(o.tipo), true);
        if (numero <= 0) throw RuntimeError(0, Traduci(QStringLiteral("numeratore non disponibile")));

        guasta(guasto, "testata");
        QStringList nomi;
        QVariantList valori;
        // Adds name and value together, which keeps both lists in step. The UPDATE and the INSERT
        // below are built from these lists, so a column added here reaches both.
        auto col = [&](const char* n, const QVariant& v) {
            nomi << QString::fromLatin1(n);
            valori << v;
        };
        const QString vuoto = QStringLiteral("");
        col("TV_CODPV", gCodPV);
        col("TV_DATORA", adesso);
        col("TV_TIPODOC", tipoDocumento(o.tipo));
        col("TV_NUMDOC", numero);
        col("TV_SC_ASS", -1);
        col("TV_LETDOC", vuoto);
        col("TV_DATDOC", QDateTime(o.data, QTime(0, 0)));
        col("TV_CAUSALE", QStringLiteral("OR"));
        col("TV_DESCAU", forn ? QStringLiteral("Ordine fornitore") : QStringLiteral("Ordine cliente"));
        col("TV_CF_CODPV", parte.codPV);
        col("TV_CLIENTE", parte.codice);
        // Without these details the eight columns are left out altogether, so an UPDATE keeps the
        // name and address already stored. The order of the names must match the order of the
        // values in dati.
        if (parte.dati) {
            const char* c[] = {"TV_COGNOME", "TV_NOME",      "TV_INDIRIZZO", "TV_CAP",
                               "TV_CITTA",   "TV_PROVINCIA", "TV_NAZIONE",   "TV_CF_PIVA"};
            for (int i = 0; i < 8; ++i)
                col(c[i], (*parte.dati)[i]);
        }
        col("TV_PAGAMENTO", vuoto);
        col("TV_SPEDIZIONE", vuoto);
        col("TV_ASPETTO", vuoto);
        col("TV_COLLI", 0);
        col("TV_OPERATORE", gOperatore);
        col("TV_TOTMERCE", QVariant::fromValue(totale));
        col("TV_SPESETRASPORTO", 0);
        col("TV_SCONTOCASSA", 0);
        col("TV_TOTALEDOCUMENTO", QVariant::fromValue(totale));
        col("TV_UMOD", adesso);
        int64_t nuovoId = id;
        if (esiste) {
            QStringList set;
            for (const QString& n : nomi)
                set << n + QStringLiteral("=?");
            // The three values of the WHERE clause come after those of the SET list, in the order
            // of their place markers. TV_STATO is not in the list, so an update leaves the order's
            // state alone.
            valori << gCodPV << tipoDocumento(o.tipo) << static_cast<qlonglong>(id);
            conn.execute(QStringLiteral(
                             "UPDATE MOVIMENTI_TESTATE SET %1 WHERE TV_CODPV=? AND TV_TIPODOC=? AND TV_ID=?")
                             .arg(set.join(QLatin1Char(','))),
                         valori);
        } else {
            QStringList segni;
            for (int i = 0; i < nomi.size(); ++i)
                segni << QStringLiteral("?");
            // The rows need the header's id, and for a new order the database gives it only here,
            // so the header has to be written first.
            nuovoId =
                conn.insertReturningId(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (%1) VALUES (%2)")
                                           .arg(nomi.join(QLatin1Char(',')), segni.join(QLatin1Char(','))),
                                       QStringLiteral("TV_ID"), valori);
        }

        // The rows, a part of them a statement.
        const QString testa =
            QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, "
                           "RV_SPECIF2, RV_DESCBREVE, "
                           "RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, "
                           "RV_TOTSCO, RV_TIPO, RV_REPARTO, "
                           "RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_UDM, RV_UMOD, RV_STATO) VALUES ");
        // One group per row with 15 place markers, so a full block of 100 rows binds 1500 values.
        // Type "A" is fixed here, and it is what makes righeMemorizzate count the row as an
        // article on the next save or delete.
        const QString segni = QStringLiteral("(?,?,?,?,?,?,'',?,?,?,?,0,0,?,'A',NULL,?,NULL,NULL,?,?,?)");
        const QVariant momento = conn.toEngineValue(adesso);
        constexpr size_t kParte = 100;
        // With 250 rows the blocks start at 0, 100 and 200, and the last one holds 50. The "riga"
        // step is reported once per block, not per row.
        for (size_t da = 0; da < righe.size(); da += kParte) {
            guasta(guasto, "riga");
            QStringList valoriRighe;
            QVariantList valori;
            for (size_t i = da; i < std::min(righe.size(), da + kParte); ++i) {
                const RigaDaScrivere& s = righe[i];
                const RigaOrdine& r = *s.r;
                valoriRighe << segni;
                // These values must follow the place markers exactly. Rows are renumbered from 1
                // in screen order, and the unit amount goes to RV_COSTO for a supplier and to
                // RV_PRICE's place, RV_PREZZO, for a customer, with the other column NULL;
                // caricaOrdine reads back the same column.
                valori << gCodPV << static_cast<qlonglong>(nuovoId) << static_cast<int>(i + 1) << r.codice
                       << (r.spec1.isNull() ? vuoto : r.spec1) << (r.spec2.isNull() ? vuoto : r.spec2)
                       << (r.descrizione.isNull() ? vuoto : r.descrizione) << s.quantita
                       << (forn ? QVariant::fromValue(s.importo) : QVariant())
                       << (forn ? QVariant() : QVariant::fromValue(s.importo))
                       << QVariant::fromValue(s.importo * s.quantita) << s.codIva << s.udm << momento
                       << (s.evasa ? QVariant(QStringLiteral("E")) : forn ? QVariant(vuoto) : QVariant());
                // Fulfilled rows are written but move nothing, and a customer order whose header
                // is "E" adds no move even for its open rows.
                if (!s.evasa && testata.impegna) movimenti.push_back({r.codice, r.spec1, r.spec2, s.quantita});
            }
            conn.execute(testa + valoriRighe.join(QLatin1Char(',')), valori);
        }
        // The stock effect of the old and new rows in one move per variant.
        muovi(conn, o.tipo, movimenti, articoli, guasto);
        t.commit();
        // Set after the commit, so Fatto, the id and the number are reported only for an order
        // that is really stored.
        esito.esito = EsitoOrdine::Fatto;
        esito.id = nuovoId;
        esito.numero = numero;
    } catch (const RuntimeError& e) {
        // Starts from an empty result so that nothing set before the failure reaches the caller.
        // Other exception types are not caught here.
        esito = RisultatoOrdine{};
        esito.esito = EsitoOrdine::Errore;
        esito.messaggio = testoErrore(o.tipo, e);
    }
    return esito;
}

RisultatoOrdine eliminaOrdine(db::Connection& conn, TipoOrdine tipo, int64_t id, const GuastoOrdine& guasto) {
    RisultatoOrdine esito;
    esito.esito = EsitoOrdine::Errore;
    try {
        db::Transaction t(conn);
        // An id of 0 or less is not looked up and is reported as an order already deleted.
        const TestataBloccata testata = id > 0 ? bloccaTestata(conn, tipo, id) : TestataBloccata{};
        if (!testata.esiste) {
            esito.esito = EsitoOrdine::EliminatoAltrove;
            esito.messaggio = Traduci(kOrdineEliminato);
            return esito;
        }
        std::vector<MovimentoMagazzino> movimenti;
        // Must run before the header is deleted: righeMemorizzate joins on it and would find no
        // rows afterwards, leaving their quantities in stock.
        for (const RigaMemorizzata& v : righeMemorizzate(conn, tipo, id))
            if (v.articolo && testata.impegna && !v.evasa)
                movimenti.push_back({v.codice, v.spec1, v.spec2, -v.quantita});
        ArticoliMagazzino articoli;
        muovi(conn, tipo, movimenti, articoli, guasto);
        // The header before its rows, as every removal of a document.
        guasta(guasto, "testata");
        conn.execute(
            QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC=? AND TV_ID=?"),
            {gCodPV, tipoDocumento(tipo), static_cast<qlonglong>(id)});
        guasta(guasto, "riga");
        // There is no test on the document type here because the header that carries it has just
        // gone; the lock above already confirmed that this id is an order of the right kind.
        conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                     {gCodPV, static_cast<qlonglong>(id)});
        t.commit();
        esito.esito = EsitoOrdine::Fatto;
        esito.id = id;
    } catch (const RuntimeError& e) {
        esito = RisultatoOrdine{};
        esito.esito = EsitoOrdine::Errore;
        esito.messaggio = Traduci(QStringLiteral("Errore")) +
                          QStringLiteral(" %1: %2 - ").arg(e.number()).arg(e.description()) +
                          Traduci(QStringLiteral("eliminazione ordine"));
    }
    return esito;
}

// Reads the header first and the rows after it, in two queries with no transaction around them.
std::optional<OrdineCaricato> caricaOrdine(db::Connection& conn, TipoOrdine tipo, int64_t id) {
    db::Recordset rs;
    rs.open(QStringLiteral(
                "SELECT TV_ID, TV_NUMDOC, TV_DATDOC, TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME, TV_STATO "
                "FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC=? AND TV_ID=?"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            {gCodPV, tipoDocumento(tipo), static_cast<qlonglong>(id)});
    if (rs.eof()) return std::nullopt;
    OrdineCaricato o;
    o.id = id;
    o.numero = static_cast<int32_t>(rs.integer(QStringLiteral("TV_NUMDOC")));
    o.data = rs.dateTime(QStringLiteral("TV_DATDOC")).date();
    // Rebuilds the "store code|code" form that salvaOrdine expects, so a loaded order can be saved
    // again with this key.
    o.chiaveParte =
        rs.text(QStringLiteral("TV_CF_CODPV")) + QLatin1Char('|') + rs.text(QStringLiteral("TV_CLIENTE"));
    o.nomeParte =
        (rs.text(QStringLiteral("TV_COGNOME")) + QLatin1Char(' ') + rs.text(QStringLiteral("TV_NOME")))
            .trimmed();
    o.stato = rs.text(QStringLiteral("TV_STATO"));
    rs.close();
    db::Recordset r;
    // The left joins keep rows that have no variant or whose variant is no longer listed; inner
    // joins would drop them from the order. The type is not tested because the header query has
    // already done so.
    r.open(QStringLiteral(
               "SELECT R.RV_CODART, R.RV_DESCRIZIONE, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE, R.RV_QUANTITA, "
               "R.RV_COSTO, R.RV_PREZZO, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_STATO FROM MOVIMENTI_RIGHE R "
               "LEFT JOIN ARTSPEC1 A1 ON R.RV_CODART=A1.AS1_CODART AND R.RV_SPECIF1=A1.AS1_SPEC1 "
               "LEFT JOIN SPEC1 S1 ON A1.AS1_SPEC1=S1.SP1_ID "
               "LEFT JOIN ARTSPEC2 A2 ON R.RV_CODART=A2.AS2_CODART AND R.RV_SPECIF2=A2.AS2_SPEC2 "
               "LEFT JOIN SPEC2 S2 ON A2.AS2_SPEC2=S2.SP2_ID WHERE R.RV_CODPV=? AND R.RV_ID=? "
               "ORDER BY R.RV_RIGA"),
           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, static_cast<qlonglong>(id)});
    const bool forn = fornitore(tipo);
    for (; !r.eof(); r.moveNext()) {
        RigaOrdine x;
        x.codice = r.text(QStringLiteral("RV_CODART"));
        x.descrizione = r.text(QStringLiteral("RV_DESCRIZIONE"));
        x.desSpec1 = r.text(QStringLiteral("SP1_DESCRIZIONE"));
        x.desSpec2 = r.text(QStringLiteral("SP2_DESCRIZIONE"));
        x.quantita = CStr(r.number(QStringLiteral("RV_QUANTITA")));
        // Amount and quantity become text as in the list on screen, and a later save reads the
        // numbers back from that text.
        x.importo = Format(r.currency(forn ? QStringLiteral("RV_COSTO") : QStringLiteral("RV_PREZZO")),
                           gFormatoValuta);
        x.spec1 = r.text(QStringLiteral("RV_SPECIF1"));
        x.spec2 = r.text(QStringLiteral("RV_SPECIF2"));
        // Handed back to salvaOrdine with the row, this mark keeps a fulfilled row from moving
        // stock when the order is saved again.
        x.evasa = r.text(QStringLiteral("RV_STATO")) == QLatin1String("E");
        o.righe.push_back(x);
    }
    return o;
}

} // namespace bn::ordini
