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

#include <algorithm>
#include <map>

namespace bn {

namespace {

struct RigaOrdine {
    int riga = 0;
    QString codice, spec1, spec2;
    double quantita = 0; // what is still due on the row
    Currency costo;
};

std::vector<RigaOrdine> righeOrdineAperte(db::Connection& conn, int32_t idOrdine) {
    std::vector<RigaOrdine> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_COSTO FROM "
                           "MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND (RV_STATO<>'E' OR RV_STATO IS NULL) "
                           "ORDER BY RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, idOrdine});
    for (; !rs.eof(); rs.moveNext())
        out.push_back({static_cast<int>(rs.integer(QStringLiteral("RV_RIGA"))), rs.text(QStringLiteral("RV_CODART")),
                       rs.text(QStringLiteral("RV_SPECIF1")), rs.text(QStringLiteral("RV_SPECIF2")),
                       rs.number(QStringLiteral("RV_QUANTITA")), rs.currency(QStringLiteral("RV_COSTO"))});
    return out;
}

// The answers given before the locks, by order row and list row.
using Risposte = std::map<std::pair<int, size_t>, bool>;

// What the arrival does to an open order row.
struct EsitoRigaOrdine {
    bool evasa = false;    // fulfilled: nothing more is due
    double arrivata = 0;   // not fulfilled: what arrived of it now
};

// Which open order rows the arrival fulfils, in row order, each list row's
// quantity counted for one order row only: a row is fulfilled when the list
// rows of its article and variants bring at least what is still due on it,
// or when the operator accepts less for one of them; otherwise what they
// brought arrived in part, and the rest stays due.
std::vector<EsitoRigaOrdine> evasione(const std::vector<RigaOrdine>& ordine, const std::vector<RigaDocumento>& righe,
                                      const std::function<bool(int riga, size_t indice)>& accetta) {
    std::vector<double> resto;
    for (const RigaDocumento& r : righe) resto.push_back(std::max(0.0, LeggiNumero(r.quantita)));
    std::vector<EsitoRigaOrdine> esiti;
    for (const RigaOrdine& o : ordine) {
        std::vector<size_t> pari;
        double disponibile = 0;
        for (size_t i = 0; i < righe.size(); ++i) {
            const RigaDocumento& r = righe[i];
            if (r.codice != o.codice || r.spec1 != o.spec1 || r.spec2 != o.spec2) continue;
            pari.push_back(i);
            disponibile += resto[i];
        }
        EsitoRigaOrdine e;
        // Quantities typed with decimals add up with a trace of error.
        if (!pari.empty() && disponibile + 1e-9 >= o.quantita) {
            e.evasa = true;
            double dovuta = std::max(0.0, o.quantita);
            for (size_t i : pari) {
                const double presa = std::min(resto[i], dovuta);
                resto[i] -= presa;
                dovuta -= presa;
            }
            esiti.push_back(e);
            continue;
        }
        for (size_t i : pari)
            if (resto[i] > 0 && accetta(o.riga, i)) {
                e.evasa = true;
                break;
            }
        if (!e.evasa) e.arrivata = disponibile;
        for (size_t i : pari) resto[i] = 0;
        esiti.push_back(e);
    }
    return esiti;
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
                const std::vector<EsitoRigaOrdine> esiti = evasione(ordine, a.righe, [&](int riga, size_t i) {
                    const auto it = risposte.find({riga, i});
                    return it != risposte.end() && it->second;
                });
                bool arrivato = false, aperto = false;
                QVariantList chiuse;
                int ultima = conn.scalar(QStringLiteral("SELECT MAX(RV_RIGA) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? "
                                                        "AND RV_ID=?"),
                                         {gCodPV, a.idOrdine})
                                 .toInt();
                for (size_t i = 0; i < ordine.size(); ++i) {
                    const RigaOrdine& o = ordine[i];
                    const EsitoRigaOrdine& e = esiti[i];
                    if (e.evasa) {
                        guasta(guasto, "ordine");
                        mosse.push_back({tipomagazzino::Ordinato, o.codice, o.spec1, o.spec2, -o.quantita});
                        chiuse << o.riga;
                        arrivato = true;
                        continue;
                    }
                    aperto = true;
                    if (e.arrivata <= 0) continue;
                    // Part of the row arrived: that part is kept as a
                    // fulfilled row of its own, and the row holds what is
                    // still due, so the order and the quantity on order
                    // count what arrived before.
                    guasta(guasto, "ordine");
                    arrivato = true;
                    const double dovuta = o.quantita - e.arrivata;
                    conn.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, "
                                                "RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, "
                                                "RV_QUANTITA, RV_UDM, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, "
                                                "RV_TOTSCO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_UMOD, "
                                                "RV_PREZZOLIS, RV_STATO) SELECT RV_CODPV, RV_ID, ?, RV_TIPO, RV_DB, "
                                                "RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, ?, "
                                                "RV_UDM, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, ?, RV_REPARTO, "
                                                "RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, ?, RV_PREZZOLIS, 'E' FROM "
                                                "MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=?"),
                                 {++ultima, e.arrivata, QVariant::fromValue(o.costo * e.arrivata), td.adesso,
                                  gCodPV, a.idOrdine, o.riga});
                    conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_QUANTITA=?, RV_TOTSCO=?, RV_STATO='P', "
                                                "RV_UMOD=? WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=?"),
                                 {dovuta, QVariant::fromValue(o.costo * dovuta), td.adesso, gCodPV, a.idOrdine,
                                  o.riga});
                    mosse.push_back({tipomagazzino::Ordinato, o.codice, o.spec1, o.spec2, -e.arrivata});
                }
                constexpr qsizetype kParte = 200;
                for (qsizetype da = 0; da < chiuse.size(); da += kParte) {
                    const QVariantList parte = chiuse.mid(da, kParte);
                    conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_STATO='E' WHERE RV_CODPV=? AND "
                                                "RV_ID=? AND RV_RIGA IN (") +
                                     services::segnaposti(parte.size()) + QLatin1Char(')'),
                                 QVariantList{gCodPV, a.idOrdine} + parte);
                }
                // Fulfilled when nothing is due any more, in part when
                // something arrived and something is still due.
                const QString stato = !arrivato ? QString() : aperto ? QStringLiteral("P") : QStringLiteral("E");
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
