#include "warehouse/RegistraArrivo.h"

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
#include "core/services/AttributiArticolo.h"
#include "core/services/CostiGiacenze.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "warehouse/ScritturaDocumenti.h"

#include <map>

namespace bn {

namespace {

struct RigaOrdine {
    int riga = 0;
    QString codice, spec1, spec2;
    double quantita = 0;
};

std::vector<RigaOrdine> righeOrdineAperte(db::Connection& conn, int32_t idOrdine) {
    std::vector<RigaOrdine> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA FROM MOVIMENTI_RIGHE "
                           "WHERE RV_CODPV=? AND RV_ID=? AND (RV_STATO<>'E' OR RV_STATO IS NULL) ORDER BY RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, idOrdine});
    for (; !rs.eof(); rs.moveNext())
        out.push_back({static_cast<int>(rs.integer(QStringLiteral("RV_RIGA"))), rs.text(QStringLiteral("RV_CODART")),
                       rs.text(QStringLiteral("RV_SPECIF1")), rs.text(QStringLiteral("RV_SPECIF2")),
                       rs.number(QStringLiteral("RV_QUANTITA"))});
    return out;
}

// The answers given before the locks, by order row and list row.
using Risposte = std::map<std::pair<int, size_t>, bool>;

// Which open order rows the arrival fulfils: the first list row of the same
// article and variants that holds at least the ordered quantity, or one the
// operator accepts although less arrived.
std::vector<bool> evasione(const std::vector<RigaOrdine>& ordine, const std::vector<RigaDocumento>& righe,
                           const std::function<bool(int riga, size_t indice)>& accetta) {
    std::vector<bool> evase;
    for (const RigaOrdine& o : ordine) {
        bool evasa = false;
        for (size_t i = 0; i < righe.size() && !evasa; ++i) {
            const RigaDocumento& r = righe[i];
            if (r.codice != o.codice || r.spec1 != o.spec1 || r.spec2 != o.spec2) continue;
            evasa = o.quantita <= LeggiNumero(r.quantita) || accetta(o.riga, i);
        }
        evase.push_back(evasa);
    }
    return evase;
}

QDateTime dataOrdine(const QDate& d) {
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : nessunaData();
}

void guasta(const GuastoRegistrazione& g, const char* passo) {
    if (g) g(passo);
}

RisultatoRegistrazione controllo(const char* messaggio, const char* campo, bool apriRiga = false) {
    RisultatoRegistrazione r;
    impostaControllo(r, messaggio, campo, apriRiga);
    return r;
}

} // namespace

RisultatoRegistrazione registraArrivo(db::Connection& conn, const Arrivo& arrivo, const DomandaEvasione& domanda,
                                      const BloccaTabelle& blocca, const GuastoRegistrazione& guasto) {
    Arrivo a = arrivo;
    if (a.chiaveFornitore.isEmpty()) return controllo("Indicare il fornitore", "cbFornitore_0");
    if (a.tipoDoc.isEmpty()) return controllo("Indicare il tipo di documento di arrivo", "cbTipoDoc");
    const int64_t numDoc = static_cast<int64_t>(Val(a.numDoc));
    if (numDoc <= 0) {
        RisultatoRegistrazione r = controllo("Indicare il numero di documento di arrivo", "txNumDoc");
        if (!a.numDoc.trimmed().isEmpty()) r.messaggio = numeroNonAccettato(a.numDoc);
        return r;
    }
    if (a.righe.empty()) return controllo("Non ci sono righe di arrivo", "", true);
    if (a.chiaveFornitore.split(QLatin1Char('|')).size() < 2)
        return controllo("Selezionare nuovamente il fornitore", "cbFornitore_0");

    RisultatoRegistrazione esito;
    esito.esito = EsitoRegistrazione::Errore;
    // Everything that may ask or tell comes before the locks.
    const bool chiudeOrdine = a.idOrdine > 0 && !a.ordineEsterno;
    Risposte risposte;
    try {
        // Rows brought as barcodes are written, moved and matched with the
        // order under their article.
        codiciArticolo(conn, a.righe);
        if (chiudeOrdine)
            evasione(righeOrdineAperte(conn, a.idOrdine), a.righe, [&](int riga, size_t i) {
                const bool si = domanda && domanda(a.righe[i]);
                risposte[{riga, i}] = si;
                return si;
            });
    } catch (const RuntimeError& e) {
        esito.numeroErrore = e.number();
        esito.messaggio = Traduci(QStringLiteral("Errore")) + QStringLiteral(" %1: %2 - salvataggio ordine fornitore")
                                                                  .arg(e.number())
                                                                  .arg(e.description());
        return esito;
    }
    const AnagraficaDocumento fornitore = leggiAnagrafica(conn, a.chiaveFornitore);
    const int64_t idTrasf = a.idTrasf.isEmpty() ? 0 : idIntero(a.idTrasf);

    if (!blocca(conn, kTabelleRegistrazione)) {
        esito.esito = EsitoRegistrazione::Rinunciata;
        return esito;
    }
    try {
        db::Transaction t(conn);
        // The loaded order's header first, as the orders window's save takes
        // it: the two never interleave on its rows.
        if (chiudeOrdine && conn.engine() == db::Engine::PostgreSQL)
            conn.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? FOR UPDATE"),
                        {gCodPV, a.idOrdine});
        const int64_t idCercato = a.idModifica > 0 ? a.idModifica : 0;
        // Taken, not just read: a removal under way ends first, and the
        // change then finds the header gone and writes a new document
        // instead of rows under a header that no longer is.
        const bool esiste = services::prendiTestata(conn, idCercato);
        if (esiste && a.idModifica <= 0) {
            esito.messaggio = Traduci(QStringLiteral("Esiste un arrivo con ID 0. Impossibile proseguire."));
        } else if (idTrasf < 0 ||
                   (idTrasf > 0 && conn.scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSFER_TESTATE WHERE TT_CODFOR=? "
                                                              "AND TT_ID=? AND TT_STATO='C'"),
                                               {fornitore.codice, static_cast<qlonglong>(idTrasf)})
                                       .toInt() > 0)) {
            // Another workstation registered the same transfer meanwhile.
            esito.messaggio = Traduci(QStringLiteral("Il documento di trasferimento risulta già caricato"));
        } else {
            const int64_t idModifica = esiste ? a.idModifica : 0;
            // The stock moves of the quantity on hand and of the order's
            // closing, made together before the commit.
            std::vector<MossaMagazzino> mosse;
            if (idModifica > 0) {
                // The change: the old rows' stock undone, the rows deleted.
                db::Recordset rs;
                rs.open(QStringLiteral("SELECT RV_TIPO, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_COSTO FROM "
                                       "MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA"),
                        conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                        {gCodPV, static_cast<qlonglong>(idModifica)});
                for (; !rs.eof(); rs.moveNext()) {
                    if (rs.text(QStringLiteral("RV_TIPO")) != QLatin1String("A")) continue;
                    guasta(guasto, "magazzino");
                    mosse.push_back({tipomagazzino::Esistenza, rs.text(QStringLiteral("RV_CODART")),
                                     rs.text(QStringLiteral("RV_SPECIF1")), rs.text(QStringLiteral("RV_SPECIF2")),
                                     -rs.number(QStringLiteral("RV_QUANTITA")), rs.currency(QStringLiteral("RV_COSTO")),
                                     nessunaData()});
                }
                rs.close();
                conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                             {gCodPV, static_cast<qlonglong>(idModifica)});
            }
            guasta(guasto, "testata");
            TestataDocumento td;
            td.adesso = Clock::now();
            td.tipoDoc = a.tipoDoc.left(1);
            td.numDoc = numDoc;
            td.dataDoc = a.dataDoc;
            td.causale = QStringLiteral("AQ");
            td.desCausale = QStringLiteral("Acquisto");
            td.anagrafica = fornitore;
            // The costs are net: the document's total adds their VAT.
            td.totMerce = a.totali.totale;
            td.totaleDocumento = a.totali.totaleDocumento();
            td.totali = a.totali;
            const int64_t id = scriviTestata(conn, td, idModifica);

            QStringList codici;
            for (const RigaDocumento& r : a.righe) codici << r.codice;
            const ArticoliRighe articoli(conn, codici);
            std::vector<std::pair<RigaScritta, ArticoloRiga>> scritte;
            for (const RigaDocumento& r : a.righe) {
                guasta(guasto, "riga");
                RigaScritta s{r.codice, r.spec1, r.spec2, r.descrizione, LeggiNumero(r.quantita),
                              Currency::fromDouble(LeggiNumero(r.importo)), {}, {}};
                const ArticoloRiga articolo = articoli[r.codice];
                s.prezzo = articolo.prezzo;
                s.totale = s.costo * s.quantita;
                scritte.emplace_back(s, articolo);
            }
            scriviRighe(conn, id, scritte, td.adesso);
            for (const auto& [s, articolo] : scritte) {
                guasta(guasto, "magazzino");
                mosse.push_back({tipomagazzino::Esistenza, s.codice, s.spec1, s.spec2, s.quantita, s.costo,
                                 dataOrdine(a.dataOrdine)});
                // The quantity on order read as each row leaves it: these
                // moves go one by one.
                if (!chiudeOrdine) {
                    const double q = OrdinatoArticolo(conn, s.codice, s.spec1, s.spec2, 0);
                    AggiornaMagazzino(conn, tipomagazzino::Ordinato, s.codice, s.spec1, s.spec2,
                                      q >= s.quantita ? -s.quantita : -q, s.costo, dataOrdine(a.dataOrdine), true, 0);
                }
            }

            if (chiudeOrdine) {
                // The answers given before the locks hold for the rows still
                // open now; a row met without an answer stays open.
                const std::vector<RigaOrdine> ordine = righeOrdineAperte(conn, a.idOrdine);
                const std::vector<bool> evase = evasione(ordine, a.righe, [&](int riga, size_t i) {
                    const auto it = risposte.find({riga, i});
                    return it != risposte.end() && it->second;
                });
                QString stato;
                QVariantList chiuse;
                for (size_t i = 0; i < ordine.size(); ++i) {
                    const RigaOrdine& o = ordine[i];
                    if (evase[i]) {
                        guasta(guasto, "ordine");
                        mosse.push_back({tipomagazzino::Ordinato, o.codice, o.spec1, o.spec2, -o.quantita});
                        chiuse << o.riga;
                        stato = stato.isEmpty() ? QStringLiteral("E") : stato == QLatin1String("N") ? QStringLiteral("P")
                                                                                                     : stato;
                    } else {
                        stato = stato.isEmpty() ? QStringLiteral("N") : stato == QLatin1String("E") ? QStringLiteral("P")
                                                                                                     : stato;
                    }
                }
                constexpr qsizetype kParte = 200;
                for (qsizetype da = 0; da < chiuse.size(); da += kParte) {
                    const QVariantList parte = chiuse.mid(da, kParte);
                    conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_STATO='E' WHERE RV_CODPV=? AND "
                                                "RV_ID=? AND RV_RIGA IN (") +
                                     services::segnaposti(parte.size()) + QLatin1Char(')'),
                                 QVariantList{gCodPV, a.idOrdine} + parte);
                }
                if (stato == QLatin1String("N")) stato.clear();
                if (!stato.isEmpty()) {
                    guasta(guasto, "ordine");
                    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=? WHERE TV_CODPV=? AND TV_ID=?"),
                                 {stato, gCodPV, a.idOrdine});
                }
            }
            AggiornaMagazzinoInSequenza(conn, mosse, 0);
            if (idTrasf > 0) {
                guasta(guasto, "trasferimento");
                conn.execute(QStringLiteral("UPDATE TRANSFER_TESTATE SET TT_STATO='C' WHERE TT_CODFOR=? AND TT_ID=?"),
                             {fornitore.codice, static_cast<qlonglong>(idTrasf)});
                conn.execute(QStringLiteral("UPDATE TRANSFER_RIGHE SET TR_STATO='C' WHERE TR_CODFOR=? AND TR_ID=?"),
                             {fornitore.codice, static_cast<qlonglong>(idTrasf)});
            }
            t.commit();
            esito.esito = EsitoRegistrazione::Registrata;
            esito.id = id;
        }
    } catch (const RuntimeError& e) {
        esito = RisultatoRegistrazione{};
        impostaErrore(esito, e.number(), e.description(), "salvataggio ordine fornitore");
    }
    sbloccaRegistrazione(conn);
    return esito;
}

void impostaControllo(RisultatoRegistrazione& r, const char* messaggio, const char* campo, bool apriRiga) {
    r.esito = EsitoRegistrazione::Controllo;
    r.messaggio = Traduci(QString::fromUtf8(messaggio));
    r.campo = QString::fromLatin1(campo);
    r.apriRiga = apriRiga;
}

void impostaErrore(RisultatoRegistrazione& r, int32_t numero, const QString& descrizione, const char* dove) {
    r.esito = EsitoRegistrazione::Errore;
    r.numeroErrore = numero;
    r.messaggio = Traduci(QStringLiteral("Errore")) +
                  QStringLiteral(" %1: %2 - %3").arg(numero).arg(descrizione, QString::fromUtf8(dove));
}

void sbloccaRegistrazione(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError&) {
    }
}

} // namespace bn
