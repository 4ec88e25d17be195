/*
 * Turns edited stock cells into an increase document, a decrease document or both, and moves the
 * stock to match. salvaRettifica works out the directions, checks the permission, takes the locks
 * and opens one transaction, in which scriviDocumento runs once per direction over the same full
 * list of cells and picks out its own. Costs travel in a vector parallel to the cells, so both
 * must keep the same length and order. The locks are released only after the transaction has
 * ended.
 */
#include "warehouse/RettificaGiacenze.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "base/Rounding.h"
#include "base/Globals.h"
#include "core/IniFile.h"
#include "core/StoreRecord.h"
#include "core/ProgramState.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/Iva.h"
#include "db/Connection.h"
#include "db/TableLocks.h"

namespace bn {

namespace {

struct Documento {
    bool aumento;
    QString causale;
    QString descrizione;
};

// The change of a cell as the document counts it: always positive.
double quantitaRiga(const CellaRettifica& c, bool aumento) {
    return aumento ? c.nuova - c.caricata : c.caricata - c.nuova;
}

// Strict comparisons keep an unchanged cell out of both documents and let a changed one into a
// single document: 10 edited to 7 belongs to the decrease, with quantity 3.
bool appartiene(const CellaRettifica& c, bool aumento) {
    return aumento ? c.nuova > c.caricata : c.nuova < c.caricata;
}

// The header goes first because the rows need its generated id. Its total is therefore summed in a
// separate pass with the same filter as the row loop; changing one filter without the other would
// make header and rows disagree.
int64_t scriviDocumento(db::Connection& conn, const ArticoloRettifica& a, const std::vector<CellaRettifica>& celle,
                        const std::vector<Currency>& costi, const Documento& d) {
    Currency totale;
    for (size_t i = 0; i < celle.size(); ++i)
        if (appartiene(celle[i], d.aumento)) totale += costi[i] * quantitaRiga(celle[i], d.aumento);
    const Currency imponibile = ScorporaIva(totale, a.aliquota, false);
    // One clock reading serves header and rows, and the document date is midnight of that same
    // reading, so the two cannot fall on different days.
    const QDateTime adesso = Clock::now();
    const QDateTime oggi(adesso.date(), QTime(0, 0));
    const int64_t id = conn.insertReturningId(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, "
                       "TV_LETDOC, TV_DATDOC, TV_CAUSALE, TV_DESCAU, TV_CLIENTE, TV_PAGAMENTO, TV_SPEDIZIONE, "
                       "TV_ASPETTO, TV_COLLI, TV_OPERATORE, TV_TOTMERCE, TV_SPESETRASPORTO, TV_SCONTOCASSA, "
                       "TV_CODIVA0, TV_TOTIVA0, TV_TOTAL0, TV_ALIVA0, TV_DESIVA0, TV_TOTALEDOCUMENTO, TV_UMOD, "
                       "TV_CF_CODPV) VALUES (?,?,NULL,0,-1,'',?,?,?,'','','','',0,?,?,0,0,?,?,?,?,?,?,?,'')"),
        QStringLiteral("TV_ID"),
        {gCodPV, adesso, oggi, d.causale, d.descrizione, gOperatore, QVariant::fromValue(imponibile), a.codIva,
         QVariant::fromValue(totale - imponibile), QVariant::fromValue(totale), a.aliquota, a.desIva,
         QVariant::fromValue(totale), adesso});
    QString codice = a.codice;
    const QString udm = UnitaVendita(conn, codice);
    // Advances only for cells that are written, so the rows run 1, 2, 3 without gaps while i still
    // indexes costi.
    int riga = 0;
    for (size_t i = 0; i < celle.size(); ++i) {
        CellaRettifica c = celle[i];
        if (!appartiene(c, d.aumento)) continue;
        // Stock rows keep empty codes, never nulls.
        if (c.spec1.isNull()) c.spec1 = QStringLiteral("");
        if (c.spec2.isNull()) c.spec2 = QStringLiteral("");
        const double quantita = quantitaRiga(c, d.aumento);
        const Currency costo = costi[i];
        const Currency prezzo = costo + costo * (a.aliquota / 100.0);
        conn.execute(
            QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                           "RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, "
                           "RV_TOTSCO, RV_TIPO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_UDM, RV_UMOD) "
                           "VALUES (?,?,?,?,?,?,'',?,?,?,?,0,0,?,'A',NULL,?,NULL,NULL,?,?)"),
            {gCodPV, static_cast<qlonglong>(id), ++riga, a.codice, c.spec1, c.spec2, a.descrizione, quantita, QVariant::fromValue(costo),
             QVariant::fromValue(prezzo), QVariant::fromValue(prezzo * quantita), a.codIva, udm, adesso});
        // Stock takes the signed difference, unlike the row's positive quantity: 10 edited to 7
        // writes 3 on the row and passes -3 here.
        AggiornaMagazzino(conn, tipomagazzino::Esistenza, a.codice, c.spec1, c.spec2, c.nuova - c.caricata,
                          kNessunCosto, nessunaData(), false, 0);
    }
    return id;
}

} // namespace

RisultatoRettifica salvaRettifica(db::Connection& conn, const ArticoloRettifica& articolo,
                                  const std::vector<CellaRettifica>& celle, bool amministratore,
                                  const BloccaTabelle& blocca) {
    RisultatoRettifica r;
    bool aumenti = false, diminuzioni = false;
    for (const CellaRettifica& c : celle) {
        aumenti = aumenti || c.nuova > c.caricata;
        diminuzioni = diminuzioni || c.nuova < c.caricata;
    }
    // Tested before the permission, so an operator without rights who changed nothing gets
    // NessunaModifica, and no lock is taken.
    if (!aumenti && !diminuzioni) return r;
    // Checked here too: the window's editability is not the only guard.
    if (!amministratore) {
        r.esito = EsitoRettifica::NonAutorizzato;
        return r;
    }
    if (!blocca(conn, kTabelleRettifica)) {
        r.esito = EsitoRettifica::Rinunciata;
        return r;
    }
    try {
        db::Transaction t(conn);
        // Costs are read inside the locks, per stock unit, in warehouse 0.
        std::vector<Currency> costi;
        costi.reserve(celle.size());
        // Unchanged cells get a zero placeholder so that costi[i] stays the cost of celle[i]. The
        // costs are read before either document moves stock.
        for (const CellaRettifica& c : celle)
            costi.push_back(c.cambiata() ? CostoMedio(conn, articolo.codice, c.spec1, c.spec2, false, 0) : Currency());
        if (aumenti)
            r.idAumento = scriviDocumento(
                conn, articolo, celle, costi,
                {true, LeggiIni(QStringLiteral("DEFAULTRETTIFICAAUMENTO"), QStringLiteral("RA"), QStringLiteral("CONFIG")),
                 QStringLiteral("Rettifica in aumento")});
        if (diminuzioni)
            r.idDiminuzione = scriviDocumento(
                conn, articolo, celle, costi,
                {false,
                 LeggiIni(QStringLiteral("DEFAULTRETTIFICADIMINUZIONE"), QStringLiteral("RD"), QStringLiteral("CONFIG")),
                 QStringLiteral("Rettifica in diminuzione")});
        t.commit();
        r.esito = EsitoRettifica::Salvata;
    } catch (const RuntimeError& e) {
        // Clears idAumento too: had the increases been written and the decreases failed, it would
        // name a document that was undone.
        r = RisultatoRettifica{};
        r.esito = EsitoRettifica::Errore;
        r.numeroErrore = e.number();
        r.errore = e.description();
    }
    // A failed release is swallowed so that it cannot replace the outcome already in r, be it
    // Salvata or Errore.
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError&) {
    }
    return r;
}

} // namespace bn
