/*
 * Registers a warehouse movement: header, rows and the resulting stock changes, written together
 * in one transaction. The input checks, the article codes and the counterpart are settled before
 * the table locks are asked for, so a refusal there leaves nothing to release. Under the locks, a
 * changed movement first has its old rows turned into reversed stock moves and is deleted, then
 * the new document is written and its own moves are added to the same per-warehouse collection.
 * The reason record decides the sign and warehouse of each move, both for undoing and for writing.
 * Stock is updated after the rows, and the commit comes last.
 */
#include "warehouse/RegistraMovimento.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/ServiceSupport.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/Numeratore.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "warehouse/ScritturaDocumenti.h"

namespace bn {

namespace {

RisultatoMovimento controllo(const char* messaggio, const char* campo, bool apriRiga = false) {
    RisultatoMovimento r;
    impostaControllo(r, messaggio, campo, apriRiga);
    return r;
}

// An empty function is allowed and does nothing; one that throws RuntimeError takes the same path
// as a real database failure.
void guasta(const GuastoRegistrazione& g, const char* passo) {
    if (g) g(passo);
}

// Products are held as the stock's single-precision quantity.
double singolo(double v) {
    // The round trip drops the digits a float cannot hold: 0.1 comes back as about 0.100000001.
    return static_cast<double>(static_cast<float>(v));
}

} // namespace

// An unknown code returns early with trovata untouched and only codice filled in, so the
// multipliers and warehouses keep their defaults.
Causale leggiCausale(db::Connection& conn, const QString& codice) {
    Causale c;
    c.codice = codice;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM CAUSALIMAGAZZINO WHERE CA_CODICE=?"), conn, db::cursortype::ForwardOnly,
            db::locktype::ReadOnly, {codice});
    if (rs.eof()) return c;
    c.trovata = true;
    c.descrizione = rs.text(QStringLiteral("CA_DESCRIZIONE"));
    c.esi = rs.number(QStringLiteral("CA_M_Q_ESI"));
    c.est = rs.number(QStringLiteral("CA_M_Q_EST"));
    c.sca = rs.number(QStringLiteral("CA_M_Q_SCA"));
    c.vis = rs.number(QStringLiteral("CA_M_Q_VIS"));
    c.cliFor = rs.text(QStringLiteral("CA_CLIFOR"));
    c.documento = rs.flag(QStringLiteral("CA_DOCUMENTO"));
    c.tipoDoc = rs.text(QStringLiteral("CA_TIPODOC"));
    c.magCarico = static_cast<int32_t>(rs.integer(QStringLiteral("CA_MAGCARICO")));
    c.magScarico = static_cast<int32_t>(rs.integer(QStringLiteral("CA_MAGSCARICO")));
    c.sistema = rs.flag(QStringLiteral("CA_SISTEMA"));
    return c;
}

// Turns one row into stock moves by multiplying its quantity by each multiplier of the reason; a
// zero multiplier adds no move. The caller passes a negative quantity to undo a row, which flips
// every move. With esi 1, magCarico 2, magScarico 1 and quantity 5, warehouse 2 gets +5 and
// warehouse 1 gets -5.
void mosseRiga(MossePerMagazzino& mosse, const Causale& c, const QString& codice, const QString& spec1,
               const QString& spec2, double quantita, bool udmAcquisto) {
    const auto muovi = [&](int32_t magazzino, int32_t tipo, double q) {
        // Warehouse numbers below 1 all share key 0, so they end up in the same batch of moves.
        mosse[magazzino < 1 ? 0 : magazzino].push_back(
            {tipo, codice, spec1, spec2, singolo(q), kNessunCosto, nessunaData(), udmAcquisto});
    };
    if (c.esi != 0) {
        // The sign of the multiplier, not of the quantity, picks the warehouse. An undo with a
        // negative quantity therefore reaches the same warehouse the row used.
        const int32_t proprio = c.esi > 0 ? c.magCarico : c.magScarico;
        muovi(proprio, tipomagazzino::Esistenza, quantita * c.esi);
        // A reason with both warehouses moves the goods between them.
        const int32_t altro = c.esi > 0 ? c.magScarico : c.magCarico;
        // Zero means there is no second warehouse; an equal one is skipped because the opposite
        // move would cancel the first.
        if (altro > 0 && altro != proprio) muovi(altro, tipomagazzino::Esistenza, -quantita * c.esi);
    }
    // These three quantities are kept under key 0, whatever warehouses the reason names.
    if (c.est != 0) muovi(0, tipomagazzino::Est, quantita * c.est);
    if (c.vis != 0) muovi(0, tipomagazzino::Vis, quantita * c.vis);
    if (c.sca != 0) muovi(0, tipomagazzino::Sca, quantita * c.sca);
}

RisultatoMovimento registraMovimento(db::Connection& conn, const Movimento& m, const BloccaTabelle& blocca,
                                     const GuastoRegistrazione& guasto) {
    if (m.conControparte && m.chiaveCliFor.isEmpty()) return controllo("Indicare il cliente/fornitore", "cbCliFor");
    if (m.causale.isEmpty()) return controllo("Indicare il tipo di movimento", "cbTipoMovimento");
    if (m.conDocumento && m.tipoDoc.isEmpty()) return controllo("Indicare il tipo di documento", "cbTipoDocMov");
    // The typed number must be positive even when numeraDDT will have the counter replace it
    // further down.
    if (m.conDocumento && Val(m.numDoc) <= 0) {
        RisultatoMovimento r = controllo("Indicare il numero di documento", "txNumDocMov");
        // A blank field keeps the general message, while a filled one gets a message built from
        // the text typed.
        if (!m.numDoc.trimmed().isEmpty()) r.messaggio = numeroNonAccettato(m.numDoc);
        return r;
    }
    if (m.righe.empty()) return controllo("Non ci sono righe", "", true);

    RisultatoMovimento esito;
    // Error is the starting outcome, so the refusals below only have to set the message; success
    // overwrites it after the commit.
    esito.esito = EsitoRegistrazione::Errore;
    // Rows brought as barcodes are written and moved under their article.
    std::vector<RigaDocumento> righe = m.righe;
    try {
        codiciArticolo(conn, righe);
    } catch (const RuntimeError& e) {
        impostaErrore(esito, e.number(), e.description(), "saving");
        return esito;
    }
    const AnagraficaDocumento controparte =
        m.chiaveCliFor.isEmpty() ? AnagraficaDocumento{} : leggiAnagrafica(conn, m.chiaveCliFor);
    // 0 stands for no loaded transfer; a negative result is refused below along with transfers
    // already marked as loaded.
    const int64_t idTrasf = m.idTrasf.isEmpty() ? 0 : idIntero(m.idTrasf);
    if (!blocca(conn, kTabelleRegistrazione)) {
        esito.esito = EsitoRegistrazione::Rinunciata;
        return esito;
    }
    try {
        db::Transaction t(conn);
        // Both refusals are decided by reads alone, before the first write of the transaction.
        const bool bloccato = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                         "TV_TIPODOC='M' AND TV_ID=0"),
                                          {gCodPV})
                                  .toInt() > 0;
        if (bloccato) {
            esito.messaggio = Traduci(QStringLiteral("Esiste un documento con ID 0. Impossibile proseguire."));
        } else if (idTrasf < 0 ||
                   (idTrasf > 0 && conn.scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSFER_TESTATE WHERE TT_CODFOR=? "
                                                              "AND TT_ID=? AND TT_STATO='C'"),
                                               {controparte.codice, static_cast<qlonglong>(idTrasf)})
                                       .toInt() > 0)) {
            esito.messaggio = Traduci(QStringLiteral("Il documento di trasferimento risulta già caricato"));
        } else {
            // The stock moves of the old rows taken back and of the new ones,
            // by warehouse, made together before the commit.
            MossePerMagazzino mosse;
            // The old header first: a save adding rows to it waits for this
            // one, or this one waits for it and takes its rows too. A header
            // gone meanwhile leaves nothing to take back.
            if (m.idModifica > 0 && services::prendiTestata(conn, m.idModifica)) {
                // The old rows go back the way they came: their reason's
                // warehouses and units, as the reason stands now.
                const QString vecchia = conn.scalar(QStringLiteral("SELECT TV_CAUSALE FROM MOVIMENTI_TESTATE WHERE "
                                                                   "TV_CODPV=? AND TV_ID=?"),
                                                    {gCodPV, static_cast<qlonglong>(m.idModifica)})
                                            .toString();
                const Causale cv = leggiCausale(conn, vecchia);
                // The unit is derived from the old reason: only "C" gives false, any other value,
                // empty included, gives true. The new rows use m.udmAcquisto instead.
                const bool udmVecchia = cv.cliFor != QLatin1String("C");
                db::Recordset rs;
                // The explicit NULL test is needed because in SQL a NULL type compared with 'S' is
                // not true, and such rows would be left out of the undo.
                rs.open(QStringLiteral("SELECT RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE "
                                       "RV_CODPV=? AND RV_ID=? AND (RV_TIPO<>'S' OR RV_TIPO IS NULL) ORDER BY RV_RIGA"),
                        conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                        {gCodPV, static_cast<qlonglong>(m.idModifica)});
                for (; !rs.eof(); rs.moveNext()) {
                    guasta(guasto, "magazzino");
                    // The minus sign makes the undo: an old row of 5 under esi 1 yields a move of
                    // -5.
                    mosseRiga(mosse, cv, rs.text(QStringLiteral("RV_CODART")), rs.text(QStringLiteral("RV_SPECIF1")),
                              rs.text(QStringLiteral("RV_SPECIF2")), -rs.number(QStringLiteral("RV_QUANTITA")),
                              udmVecchia);
                }
                rs.close();
                // Deletion has to follow the loop above, since the reversed moves are built from
                // these rows.
                conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"),
                             {gCodPV, static_cast<qlonglong>(m.idModifica)});
                conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                             {gCodPV, static_cast<qlonglong>(m.idModifica)});
            }
            int64_t numDoc = static_cast<int64_t>(Val(m.numDoc));
            // Only a new movement draws from the counter; a changed one keeps the number passed in
            // m.numDoc.
            if (m.idModifica <= 0 && m.numeraDDT) {
                guasta(guasto, "numero");
                numDoc = Numeratore(conn, tiponumeratore::DDT, true);
                if (numDoc <= 0) throw RuntimeError(5, Traduci(QStringLiteral("Numerazione DDT non riuscita")));
                esito.numeroDDT = static_cast<int32_t>(numDoc);
            }
            guasta(guasto, "testata");
            const Causale c = leggiCausale(conn, m.causale);
            TestataDocumento td;
            // The time is taken once and passed to the rows as well, so header and rows carry the
            // same moment.
            td.adesso = Clock::now();
            // Only the first letter is kept, "DDT" becoming "D"; no type is passed as a null
            // value, not as empty text.
            td.tipoDoc = m.tipoDoc.isEmpty() ? QVariant() : QVariant(m.tipoDoc.left(1));
            td.numDoc = numDoc;
            td.dataDoc = m.dataDoc;
            td.causale = m.causale;
            td.desCausale = m.desCausale.left(50).trimmed();
            td.anagrafica = controparte;
            td.totMerce = m.totali.totale;
            td.totaleDocumento = m.totali.totaleDocumento();
            td.totali = m.totali;
            // The old id is not handed over when changing a movement, so callers should take the
            // id from the result.
            const int64_t id = scriviTestata(conn, td, 0);
            const bool perCliente = c.cliFor == QLatin1String("C");
            // The articles and, for a customer, the average costs read
            // together: the moves below change no average cost, so each row
            // reads what it read before them.
            QStringList codici;
            std::vector<VarianteArticolo> varianti;
            for (const RigaDocumento& r : righe) {
                codici << r.codice;
                varianti.push_back({r.codice, r.spec1, r.spec2});
            }
            const ArticoliRighe articoli(conn, codici);
            // The costs are matched to righe by index, so varianti must keep the same order and
            // length. For other reasons the list stays empty and must not be indexed.
            const std::vector<Currency> costi =
                perCliente ? CostiMedi(conn, varianti, false, 0) : std::vector<Currency>();
            std::vector<std::pair<RigaScritta, ArticoloRiga>> scritte;
            for (size_t i = 0; i < righe.size(); ++i) {
                const RigaDocumento& r = righe[i];
                guasta(guasto, "riga");
                RigaScritta s{r.codice, r.spec1, r.spec2, r.descrizione, LeggiNumero(r.quantita), {}, {}, {}};
                s.prezzo = Currency::fromDouble(LeggiNumero(r.importo));
                // Towards a customer the cost is the average cost; otherwise the row's own price
                // serves as its cost.
                s.costo = perCliente ? costi[i] : s.prezzo;
                s.totale = s.prezzo * s.quantita;
                scritte.emplace_back(s, articoli[r.codice]);
            }
            scriviRighe(conn, id, scritte, td.adesso);
            // These moves join those of the undo: changing a row from 5 to 8 under esi 1 leaves -5
            // and +8 in the same warehouse, a net +3.
            for (const auto& [s, articolo] : scritte) {
                guasta(guasto, "magazzino");
                mosseRiga(mosse, c, s.codice, s.spec1, s.spec2, s.quantita, m.udmAcquisto);
            }
            for (const auto& [magazzino, perMagazzino] : mosse)
                AggiornaMagazzinoInSequenza(conn, perMagazzino, magazzino);
            if (idTrasf > 0) {
                guasta(guasto, "trasferimento");
                // Header and rows are both set to 'C', the header state that makes the check above
                // refuse a second loading.
                conn.execute(QStringLiteral("UPDATE TRANSFER_TESTATE SET TT_STATO='C' WHERE TT_CODFOR=? AND TT_ID=?"),
                             {controparte.codice, static_cast<qlonglong>(idTrasf)});
                conn.execute(QStringLiteral("UPDATE TRANSFER_RIGHE SET TR_STATO='C' WHERE TR_CODFOR=? AND TR_ID=?"),
                             {controparte.codice, static_cast<qlonglong>(idTrasf)});
            }
            t.commit();
            esito.esito = EsitoRegistrazione::Registrata;
            esito.id = id;
            // Printing is proposed only when the reason lowers the stock on hand, the number was
            // to come from the DDT counter and the reason calls for a document.
            esito.stampaDDT = c.esi < 0 && m.numeraDDT && c.documento;
        }
    } catch (const RuntimeError& e) {
        // Starting from a fresh result drops a numeroDDT assigned before the failure, so the
        // caller is not shown the number of a document that was not saved.
        esito = RisultatoMovimento{};
        impostaErrore(esito, e.number(), e.description(), "saving");
    }
    // The transaction object has already gone out of scope here, so the locks outlast it on
    // success, on refusal and after a RuntimeError.
    sbloccaRegistrazione(conn);
    return esito;
}

} // namespace bn
