/*
 * Loads, saves and deletes an article together with its variant, kit and barcode rows, over the
 * one connection in m_conn. A save validates the card, tests code and barcode without locks, takes
 * the table locks, opens a transaction, tests again and hands a copy of the data to scrivi, which
 * issues the writes; the caller's data changes only after the commit. A delete runs in the same
 * order: question, early test, locks, transaction, second test. In both, the transaction must have
 * ended before the locks go, or another station could get at the tables while the writes are still
 * pending.
 */
#include "masterdata/articles/SchedaArticolo.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/services/CercaArticolo.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "masterdata/articles/BarcodeInterni.h"
#include "masterdata/articles/PrezziPromo.h"
#include "shell/frmLocked.h"

#include <QPair>
#include <QSet>

#include <algorithm>

namespace bn::articoli {

namespace {

const QString kLuogoSalvataggio = QStringLiteral("Salvataggio articolo");
// Names are separated by bars, as LockTables takes them. PREZZIPROMO is not among them because a
// save does not write promotional prices; salva appends BARCODE only when it is going to number
// barcodes.
const QString kTabelleSalvataggio = QStringLiteral("ARTICOLI|ARTSPEC1|ARTSPEC2|DB");
// Must name each table elimina deletes from, so a new DELETE there needs its table added here.
const QString kTabelleEliminazione = QStringLiteral("ARTICOLI|ARTSPEC1|ARTSPEC2|PREZZIPROMO|BARCODE|DB|TASTIRAPIDI");
// The largest number that fits the five digits of the automatic code. The upper bound in
// codiceAutomatico's query repeats it as text, so the two have to change together.
constexpr int kUltimoNumeroAutomatico = 99999;

// Without gMsg the text is dropped without a sign; the callers refuse all the same, because their
// result does not depend on the message.
void avviso(const QString& testo, const QString& titolo = QString()) {
    if (gMsg) gMsg->MsgBox(testo, 8, titolo);
}

// An invalid QVariant is Qt's form of SQL NULL, so an article without barcode, category or
// supplier is bound as NULL and not as an empty text.
QVariant testoONull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Catches its own errors: it runs after the transaction has ended, and a failed unlock must not
// turn a committed save or delete into an exception.
void sblocca(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoSalvataggio);
    }
}

// For "PV|ABC" part 0 is "PV" and part 1 is "ABC". An empty key splits into one empty part, so
// asking for part 1 goes past the end and gives the empty text instead of failing.
QString parteFornitore(const QString& chiave, int parte) {
    const QStringList parti = chiave.split(QLatin1Char('|'));
    return parte < parti.size() ? parti.at(parte).trimmed() : QString();
}

// Rows of one table in few statements: a round trip a row would cost the
// server more than the writes themselves.
void inserisciRighe(db::Connection& conn, const QString& tabellaEColonne, const QList<QVariantList>& righe) {
    constexpr int kPerIstruzione = 100;
    // 250 rows go out as three statements of 100, 100 and 50. An empty list runs no statement at
    // all, which scrivi counts on for articles without variants or components.
    for (int inizio = 0; inizio < righe.size(); inizio += kPerIstruzione) {
        const int fine = std::min<int>(inizio + kPerIstruzione, righe.size());
        // The width comes from the first row of the batch, so the rows must all have as many
        // values as the column list has names, in the same order.
        const QString segni =
            QLatin1Char('(') + QStringList(righe[inizio].size(), QStringLiteral("?")).join(QLatin1Char(',')) +
            QLatin1Char(')');
        QStringList gruppi;
        QVariantList valori;
        for (int i = inizio; i < fine; ++i) {
            gruppi << segni;
            // Appends the row's single values, not the row as one element: the bound list has to
            // be flat to match the question marks one by one.
            valori << righe[i];
        }
        conn.execute(QStringLiteral("INSERT INTO ") + tabellaEColonne + QStringLiteral(" VALUES ") +
                         gruppi.join(QLatin1Char(',')),
                     valori);
    }
}

int contaBarcode(db::Connection& conn, const QString& barcode) {
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI WHERE AR_BARCODE=?"), {barcode}).toInt();
}

} // namespace

EsitoLettura SchedaArticolo::carica(const QString& codice, DatiArticolo& d) {
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM ARTICOLI WHERE AR_CODICE=?"), m_conn, db::cursortype::ForwardOnly,
                db::locktype::ReadOnly, {codice});
        // An unknown code ends here before `d` is reset, so the caller keeps the data it had, and
        // no message is shown.
        if (rs.eof()) return EsitoLettura::Interrotto;
        // The reset also puts listaSpec1Vuota and listaSpec2Vuota back to true, and nothing below
        // changes them. The caller has to set them from its own lists before a save, or scrivi
        // will leave the variant rows as they are.
        d = DatiArticolo{};
        d.codice = rs.text(QStringLiteral("AR_CODICE"));
        d.barcode = rs.text(QStringLiteral("AR_BARCODE"));
        d.descrizione = rs.text(QStringLiteral("AR_DESCRIZIONE"));
        d.desBreve = rs.text(QStringLiteral("AR_DESBREVE"));
        const QString codPV = rs.text(QStringLiteral("AR_CF_CODPV"));
        const QString fornitore = rs.text(QStringLiteral("AR_FORNITORE"));
        // The bar is written even when one half is missing, as in "|ABC", so that parteFornitore
        // still finds each half in its place.
        if (!codPV.isEmpty() || !fornitore.isEmpty()) d.chiaveFornitore = codPV + QLatin1Char('|') + fornitore;
        // NULL stays an empty optional instead of turning into 0; salva then refuses the card
        // until a value is chosen. The VAT code below works the same way.
        if (!rs.isNull(QStringLiteral("AR_REPARTO")))
            d.reparto = static_cast<int32_t>(rs.integer(QStringLiteral("AR_REPARTO")));
        if (!rs.isNull(QStringLiteral("AR_CODIVA")))
            d.codIva = static_cast<int32_t>(rs.integer(QStringLiteral("AR_CODIVA")));
        d.catmer1 = rs.text(QStringLiteral("AR_CATMER1"));
        d.catmer2 = rs.text(QStringLiteral("AR_CATMER2"));
        d.costo = rs.currency(QStringLiteral("AR_COSTO"));
        d.prezzo = rs.currency(QStringLiteral("AR_PREZZO"));
        d.udmAcq = rs.text(QStringLiteral("AR_UDM_ACQ"));
        d.udmVen = rs.text(QStringLiteral("AR_UDM_VEN"));
        d.udmRel = rs.number(QStringLiteral("AR_UDM_REL"));
        // A stored ratio of zero is loaded as 1, since salva accepts only ratios above zero and
        // the article could not be saved again unchanged.
        if (d.udmRel == 0) d.udmRel = 1;
        d.isService = rs.flag(QStringLiteral("AR_ISSERVICE"));
        d.nascosto = rs.flag(QStringLiteral("AR_NASCOSTO"));
        d.bloccato = rs.flag(QStringLiteral("AR_BLOCCATO"));
        d.abiIvaRid = rs.flag(QStringLiteral("AR_ARTABIIVAFISSA"));
        d.hasDB = rs.flag(QStringLiteral("AR_HASDB"));
        d.codPromo = static_cast<int32_t>(rs.integer(QStringLiteral("AR_CODPROMO")));
        rs.close();

        rs.open(QStringLiteral("SELECT AS1_SPEC1 FROM ARTSPEC1 WHERE AS1_CODART=?"), m_conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codice});
        for (; !rs.eof(); rs.moveNext()) d.spec1 << rs.text(QStringLiteral("AS1_SPEC1"));
        rs.close();
        rs.open(QStringLiteral("SELECT AS2_SPEC2 FROM ARTSPEC2 WHERE AS2_CODART=?"), m_conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codice});
        for (; !rs.eof(); rs.moveNext()) d.spec2 << rs.text(QStringLiteral("AS2_SPEC2"));
        rs.close();

        rs.open(QStringLiteral("SELECT DB_COMPONENTE,DB_QUANTITA,DB_PREZZO FROM DB WHERE DB_CODICE=?"), m_conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codice});
        for (; !rs.eof(); rs.moveNext())
            d.componenti << ComponenteKit{rs.text(QStringLiteral("DB_COMPONENTE")), QString(),
                                          rs.number(QStringLiteral("DB_QUANTITA")),
                                          rs.currency(QStringLiteral("DB_PREZZO")).toDouble()};
        rs.close();
        // Looks up the descriptions once the component rows are all read and their recordset is
        // closed. The search gets a copy of the code, so the component's own code cannot change; a
        // component it does not find stays in the list with an empty description.
        for (ComponenteKit& c : d.componenti) {
            db::Recordset art;
            QString cod = c.codice, s1, s2;
            double q = 0;
            bool silenzioso = false;
            if (CercaArticolo(m_conn, art, cod, s1, s2, q, false, silenzioso))
                c.descrizione = art.text(QStringLiteral("AR_DESCRIZIONE"));
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Lettura articolo"));
        return EsitoLettura::Interrotto;
    }
    // A failed read of the promotional prices leaves their list empty only.
    try {
        d.promo = leggiPrezziPromo(m_conn, d.codice);
    } catch (const RuntimeError& e) {
        d.promo.clear();
        MostraErrore(e, QStringLiteral("Lettura articolo"));
    }
    return EsitoLettura::Letto;
}

// Gaps are filled first: with supplier "PV|ABC" and the codes ABC00001 and ABC00003 taken, the
// answer is ABC00002. Without a supplier the prefix is empty and the codes are bare numbers from
// 00001. Nothing is reserved, so the answer holds only as long as ARTICOLI stays locked.
std::optional<QString> SchedaArticolo::codiceAutomatico(const QString& chiaveFornitore) {
    const QString prefisso = parteFornitore(chiaveFornitore, 1).left(8);
    // The taken numbers of the prefix in one read, instead of one read a number.
    QSet<QString> presi;
    db::Recordset rs;
    // The comparison is between texts, so longer codes such as ABC000015 can fall in the range
    // too. They do no harm to the result, because the loop below looks for exact candidates only.
    rs.open(QStringLiteral("SELECT AR_CODICE FROM ARTICOLI WHERE AR_CODICE>=? AND AR_CODICE<=?"), m_conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            {prefisso + QStringLiteral("00001"), prefisso + QStringLiteral("99999")});
    // Both sides are compared in upper case, so a code stored in lower case also counts as taken.
    for (; !rs.eof(); rs.moveNext()) presi.insert(rs.text(QStringLiteral("AR_CODICE")).toUpper());
    for (int n = 1; n <= kUltimoNumeroAutomatico; ++n) {
        const QString candidato = prefisso + Format(static_cast<int64_t>(n), QStringLiteral("00000"));
        if (!presi.contains(candidato.toUpper())) return candidato;
    }
    return std::nullopt;
}

// Rows of the same code collapse into the first one, which keeps its place and description. Two
// rows of A, 2 at 3.00 and 1 at 6.00, become 3 at 4.00: the amount 6 + 6 = 12 is divided by the
// summed quantity.
QList<ComponenteKit> SchedaArticolo::componentiUniti(const QList<ComponenteKit>& righe) {
    QList<ComponenteKit> out;
    // Runs parallel to `out`, one amount for each merged row. The price can be worked out only
    // when all the quantities are in, so the amounts are summed apart until then.
    QList<double> importi;
    for (const ComponenteKit& r : righe) {
        int i = 0;
        while (i < out.size() && out[i].codice != r.codice) ++i;
        if (i == out.size()) {
            out << r;
            importi << r.prezzo * r.quantita;
            continue;
        }
        out[i].quantita += r.quantita;
        importi[i] += r.prezzo * r.quantita;
    }
    // A summed quantity of zero would divide by zero, so such a row keeps the price of its first
    // occurrence.
    for (int i = 0; i < out.size(); ++i)
        if (out[i].quantita != 0) out[i].prezzo = importi[i] / out[i].quantita;
    return out;
}

EsitoSalvataggio SchedaArticolo::salva(DatiArticolo& d, const OpzioniSalvataggio& o) {
    // The first failed check wins: one message, one control to focus, and neither the database nor
    // `d` has been touched.
    auto rifiuta = [](const QString& testo, CampoScheda campo) {
        avviso(testo);
        return EsitoSalvataggio{false, campo};
    };
    if (o.bloccoCatena) {
        avviso(QStringLiteral("Funzione non abilitata localmente"), db::NomeEseguibile());
        return {};
    }
    // Tests that a value is present, not what it is, so a department 0 passes. scrivi dereferences
    // both optionals without looking and depends on this check and the next.
    if (!d.reparto) return rifiuta(QStringLiteral("Il reparto deve essere indicato"), CampoScheda::Reparto);
    if (!d.codIva) return rifiuta(QStringLiteral("Il tipo di IVA deve essere indicato"), CampoScheda::Iva);
    if (d.descrizione.trimmed().isEmpty())
        return rifiuta(QStringLiteral("La descrizione è un campo necessario"), CampoScheda::Descrizione);
    if (d.udmAcq.isEmpty())
        return rifiuta(QStringLiteral("E' necessario indicare l'unità di misura di acquisto"),
                       CampoScheda::UdmAcquisto);
    if (d.udmVen.isEmpty())
        return rifiuta(QStringLiteral("E' necessario indicare l'unità di misura di vendita"),
                       CampoScheda::UdmVendita);
    if (d.udmRel <= 0)
        return rifiuta(
            QStringLiteral("Il rapporto tra unità misura di vendita e di acquisto deve essere maggiore di zero"),
            CampoScheda::Rapporto);
    if (d.hasDB && d.componenti.isEmpty())
        return rifiuta(
            QStringLiteral("E' stato indicato che l'articolo ha componenti ma non sono stati indicati componenti"),
            CampoScheda::Kit);
    if (o.pannelloKitAperto)
        return rifiuta(QStringLiteral("Confermare i dati dei componenti prima di salvare l'articolo"),
                       CampoScheda::PannelloKit);

    // An empty short description is taken from the first 30 characters of the long one. The trim
    // comes after the cut, so a space in the thirtieth place leaves 29.
    const QString desBreve = d.desBreve.trimmed().isEmpty() ? d.descrizione.left(30).trimmed() : d.desBreve;
    // Kept as a flag because `codice` is filled in just below, and the second pass under the locks
    // must still know that the code was not typed.
    const bool automatico = d.codice.trimmed().isEmpty();
    const QString barcode = d.barcode.trimmed().toUpper();
    const int barcodeAmmessi = o.nuovo ? 0 : 1;
    const QString msgBarcode = QStringLiteral("Il barcode inserito corrisponde già ad un altro articolo");
    const QString msgMassimo =
        QStringLiteral("Impostazione automatica codice impossibile: massimo codice raggiunto");
    QString codice = d.codice.trimmed().toUpper();
    // Checks made before the locks, so that a refusal costs no wait; they
    // are made again under the locks, where they hold.
    try {
        if (automatico) {
            const std::optional<QString> c = codiceAutomatico(d.chiaveFornitore);
            if (!c) return rifiuta(msgMassimo, CampoScheda::Codice);
            codice = *c;
        }
        if (!barcode.isEmpty() && contaBarcode(m_conn, barcode) > barcodeAmmessi)
            return rifiuta(msgBarcode, CampoScheda::Barcode);
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoSalvataggio);
        return {};
    }

    QString tabelle = kTabelleSalvataggio;
    if (o.generaBarcode) tabelle += QStringLiteral("|BARCODE");
    // Without the locks the save ends here; nothing has been written and there is nothing to
    // release.
    if (!frmLocked::LockTables(m_conn, tabelle)) return {};

    // The writes work on this copy, so a failure after a code or barcode has been assigned leaves
    // the caller's card as the user typed it.
    DatiArticolo scritto = d;
    scritto.desBreve = desBreve;
    scritto.barcode = barcode;
    EsitoSalvataggio esito;
    // The locks are released after the transaction has ended, whichever way.
    try {
        db::Transaction tx(m_conn);
        // Refusals are collected here instead of returned on the spot: a return from inside the
        // block would skip sblocca and leave the tables locked.
        QString rifiuto;
        // Another station may have used the number found before the locks, so it is worked out
        // again and can differ: ABC00002 at first, ABC00003 here. This second one is stored.
        if (automatico) {
            const std::optional<QString> c = codiceAutomatico(d.chiaveFornitore);
            if (c)
                codice = *c;
            else
                rifiuto = msgMassimo, esito.focus = CampoScheda::Codice;
        }
        if (rifiuto.isEmpty() && !barcode.isEmpty() && contaBarcode(m_conn, barcode) > barcodeAmmessi)
            rifiuto = msgBarcode, esito.focus = CampoScheda::Barcode;
        bool esiste = false;
        if (rifiuto.isEmpty()) {
            scritto.codice = codice;
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT AR_DESCRIZIONE FROM ARTICOLI WHERE AR_CODICE=?"), m_conn,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codice});
            // Chooses between UPDATE and INSERT in scrivi. For a new article an existing row is a
            // refusal; when editing, a code that no longer has a row is inserted.
            esiste = !rs.eof();
            if (esiste && o.nuovo) {
                rifiuto = QStringLiteral("Il codice articolo è già utilizzato per l'articolo '") +
                          rs.text(QStringLiteral("AR_DESCRIZIONE")) + QLatin1Char('\'');
                esito.focus = CampoScheda::Codice;
            }
        }
        if (rifiuto.isEmpty()) {
            scrivi(scritto, o.generaBarcode, esiste);
            tx.commit();
            // Set after the commit, so a commit that throws leaves the result at not saved.
            esito.salvato = true;
        } else {
            avviso(rifiuto);
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoSalvataggio);
    }
    sblocca(m_conn);
    // Only now does the caller see the final code, the upper-cased barcode or the in-store one
    // drawn by scrivi. The component list comes back as it was typed; the merged rows go only to
    // the table.
    if (esito.salvato) {
        const QList<PrezzoPromo> promo = d.promo;
        d = scritto;
        d.promo = promo;
    }
    return esito;
}

// Must run inside salva's transaction and locks, with d.codice final and department and VAT code
// present. It does not commit: any exception reaches salva before the commit. It may change
// d.barcode, which salva passes back to the card.
void SchedaArticolo::scrivi(DatiArticolo& d, bool generaBarcode, bool esiste) {
    // One time for the whole save, so the rows written together carry the same modification stamp.
    const QDateTime adesso = Clock::now();
    const QString codPV = parteFornitore(d.chiaveFornitore, 0);
    const QString fornitore = parteFornitore(d.chiaveFornitore, 1);
    // The same 22 values serve both statements below, so their order must match both. The code
    // stands last because it is the WHERE value of the UPDATE and the last column of the INSERT.
    const QVariantList valori{
        testoONull(d.barcode), testoONull(d.catmer1), testoONull(d.catmer2), d.desBreve.trimmed(),
        d.descrizione.trimmed(), testoONull(codPV), testoONull(fornitore), QVariant::fromValue(d.costo), QVariant::fromValue(d.prezzo), *d.reparto,
        *d.codIva, adesso, d.isService, d.codPromo, d.udmAcq, d.udmVen, d.udmRel, d.hasDB, d.bloccato,
        d.abiIvaRid, d.nascosto, d.codice};
    if (esiste) {
        m_conn.execute(QStringLiteral(
                           "UPDATE ARTICOLI SET AR_BARCODE=?,AR_CATMER1=?,AR_CATMER2=?,AR_DESBREVE=?,"
                           "AR_DESCRIZIONE=?,AR_CF_CODPV=?,AR_FORNITORE=?,AR_COSTO=?,AR_PREZZO=?,AR_REPARTO=?,"
                           "AR_CODIVA=?,AR_UMOD=?,AR_ISSERVICE=?,AR_CODPROMO=?,AR_UDM_ACQ=?,AR_UDM_VEN=?,"
                           "AR_UDM_REL=?,AR_HASDB=?,AR_BLOCCATO=?,AR_ARTABIIVAFISSA=?,AR_NASCOSTO=? "
                           "WHERE AR_CODICE=?"),
                       valori);
    } else {
        m_conn.execute(QStringLiteral(
                           "INSERT INTO ARTICOLI (AR_BARCODE,AR_CATMER1,AR_CATMER2,AR_DESBREVE,AR_DESCRIZIONE,"
                           "AR_CF_CODPV,AR_FORNITORE,AR_COSTO,AR_PREZZO,AR_REPARTO,AR_CODIVA,AR_UMOD,"
                           "AR_ISSERVICE,AR_CODPROMO,AR_UDM_ACQ,AR_UDM_VEN,AR_UDM_REL,AR_HASDB,AR_BLOCCATO,"
                           "AR_ARTABIIVAFISSA,AR_NASCOSTO,AR_CODICE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                           "?,?,?)"),
                       valori);
    }
    // The stored rows are replaced as a whole. When the list shows values but none is ticked, only
    // the DELETE runs and the article ends up without variants on this level.
    if (!d.listaSpec1Vuota) {
        m_conn.execute(QStringLiteral("DELETE FROM ARTSPEC1 WHERE AS1_CODART=?"), {d.codice});
        QList<QVariantList> righe;
        for (const QString& s : d.spec1) righe << QVariantList{d.codice, s, adesso};
        inserisciRighe(m_conn, QStringLiteral("ARTSPEC1 (AS1_CODART,AS1_SPEC1,AS1_UMOD)"), righe);
    }
    if (!d.listaSpec2Vuota) {
        m_conn.execute(QStringLiteral("DELETE FROM ARTSPEC2 WHERE AS2_CODART=?"), {d.codice});
        QList<QVariantList> righe;
        for (const QString& s : d.spec2) righe << QVariantList{d.codice, s, adesso};
        inserisciRighe(m_conn, QStringLiteral("ARTSPEC2 (AS2_CODART,AS2_SPEC2,AS2_UMOD)"), righe);
    }
    // Kit rows have no flag to spare them: they are replaced at every save, and an empty list just
    // removes them.
    m_conn.execute(QStringLiteral("DELETE FROM DB WHERE DB_CODICE=?"), {d.codice});
    QList<QVariantList> componenti;
    // Merging first gives one row for a component typed twice. The price becomes Currency only
    // here, after the division, so the averaging itself is done on doubles.
    for (const ComponenteKit& c : componentiUniti(d.componenti))
        componenti << QVariantList{d.codice, c.codice, c.quantita,
                                   QVariant::fromValue(Currency::fromDouble(c.prezzo)), adesso};
    inserisciRighe(m_conn, QStringLiteral("DB (DB_CODICE,DB_COMPONENTE,DB_QUANTITA,DB_PREZZO,DB_U_MOD)"), componenti);
    if (!generaBarcode) return;
    // Throwing, instead of returning, takes control out of salva's block before the commit, so an
    // article is not stored without the barcode that was asked for.
    auto fallito = [] { throw RuntimeError(5, QStringLiteral("Barcode interno non disponibile")); };
    NumeratoreBarcode numeratore;
    if (d.spec1.isEmpty() && d.spec2.isEmpty()) {
        // A barcode of its own is kept and no number is drawn. Only an empty one, or one equal to
        // the article's code, is replaced: code 00012 with barcode 00012 gets an in-store number.
        if (!d.barcode.isEmpty() && d.barcode != d.codice) return;
        const std::optional<QString> nuovo = numeratore.prossimo(m_conn);
        if (!nuovo) fallito();
        d.barcode = *nuovo;
        // The article row was written above with the old barcode, so the column needs this second
        // write.
        m_conn.execute(QStringLiteral("UPDATE ARTICOLI SET AR_BARCODE=? WHERE AR_CODICE=?"), {d.barcode, d.codice});
    } else {
        // A level not used is the empty text, never Null.
        const QStringList livello1 = d.spec1.isEmpty() ? QStringList{QStringLiteral("")} : d.spec1;
        // One empty value stands in for an unused level, so that the nested loops still run: S and
        // M on the first level and nothing on the second give (S, "") and (M, "").
        const QStringList livello2 = d.spec2.isEmpty() ? QStringList{QStringLiteral("")} : d.spec2;
        // Combinations that already have a barcode keep it. With S and M by two colours there are
        // four pairs; if two are stored, only the other two get numbers. Rows of values no longer
        // ticked are not removed here.
        QSet<QPair<QString, QString>> presenti;
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT BC_SPEC1,BC_SPEC2 FROM BARCODE WHERE BC_ARTICOLO=?"), m_conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly, {d.codice});
        for (; !rs.eof(); rs.moveNext())
            presenti.insert({rs.text(QStringLiteral("BC_SPEC1")), rs.text(QStringLiteral("BC_SPEC2"))});
        rs.close();
        QList<QPair<QString, QString>> mancanti;
        for (const QString& s1 : livello1)
            for (const QString& s2 : livello2)
                if (!presenti.contains({s1, s2})) mancanti << qMakePair(s1, s2);
        if (!mancanti.isEmpty()) {
            // All the numbers are drawn in one call, one for each missing pair, and are matched to
            // the pairs by position below.
            const std::optional<QStringList> codici = numeratore.prossimi(m_conn, static_cast<int>(mancanti.size()));
            if (!codici) fallito();
            QList<QVariantList> righe;
            for (int i = 0; i < mancanti.size(); ++i)
                righe << QVariantList{codici->at(i), d.codice, mancanti[i].first, mancanti[i].second, 1.0, adesso};
            inserisciRighe(m_conn, QStringLiteral("BARCODE (BC_BARCODE,BC_ARTICOLO,BC_SPEC1,BC_SPEC2,BC_QUANTITA,BC_UMOD)"),
                           righe);
        }
    }
    // Stored before the rows are committed: a failed commit wastes numbers,
    // it never hands one out twice.
    numeratore.conferma();
}

bool SchedaArticolo::elimina(const QString& codiceScheda) {
    // Only trimmed, not upper-cased as in salva: the code is expected as stored.
    const QString codice = codiceScheda.trimmed();
    // Without gMsg the question cannot be put, and that counts as a no.
    if (!gMsg ||
        gMsg->MsgBox(QStringLiteral("Confermi eliminazione articolo (inclusi tutti i dati collegati, inclusi tasti "
                                    "rapidi)"),
                     260) != 6)
        return false;
    const QString msgMovimentato = QStringLiteral(
        "L'articolo risulta già movimentato e non è quindi eliminabile per non perdere l'integrità referenziale.");
    try {
        // The query asks only whether a stock row exists, so a row with quantity zero blocks the
        // deletion too. Testing before the locks spares the wait when the answer is already no.
        if (!m_conn.scalar(QStringLiteral("SELECT 1 FROM MAGAZZINO WHERE MG_CODART=?"), {codice}).isNull()) {
            avviso(msgMovimentato);
            return false;
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Eliminazione articolo"));
        return false;
    }
    if (!frmLocked::LockTables(m_conn, kTabelleEliminazione)) return false;
    bool eliminato = false;
    try {
        db::Transaction tx(m_conn);
        // A stock row may have been added while the locks were being waited for, so the question
        // is asked again before anything is deleted.
        if (!m_conn.scalar(QStringLiteral("SELECT 1 FROM MAGAZZINO WHERE MG_CODART=?"), {codice}).isNull()) {
            avviso(msgMovimentato);
        } else {
            // Each statement takes exactly one value, the article code, which is what lets one
            // loop run them all. They stand or fall together with the commit below.
            const char* const istruzioni[] = {
                "DELETE FROM ARTICOLI WHERE AR_CODICE=?",     "DELETE FROM ARTSPEC1 WHERE AS1_CODART=?",
                "DELETE FROM ARTSPEC2 WHERE AS2_CODART=?",    "DELETE FROM PREZZIPROMO WHERE PP_ARTICOLO=?",
                "DELETE FROM BARCODE WHERE BC_ARTICOLO=?",    "DELETE FROM DB WHERE DB_CODICE=?",
                "DELETE FROM TASTIRAPIDI WHERE TR_CODICE=?"};
            for (const char* sql : istruzioni) m_conn.execute(QString::fromLatin1(sql), {codice});
            tx.commit();
            eliminato = true;
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Eliminazione articolo"));
    }
    // Reached after success, refusal and error alike, once the transaction has gone out of scope.
    sblocca(m_conn);
    return eliminato;
}

} // namespace bn::articoli
