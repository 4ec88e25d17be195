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
#include "core/services/EvasioneOrdini.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "warehouse/ScritturaDocumenti.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace bn {

namespace {

using RigaOrdine = services::RigaDovuta;

std::vector<RigaOrdine> righeOrdineAperte(db::Connection& conn, int32_t idOrdine) {
    return services::righeDovute(conn, idOrdine, true);
}

// A move of the quantity on order: it never takes it below zero.
MossaMagazzino mossaOrdinato(const QString& codice, const QString& spec1, const QString& spec2, double quantita,
                             const QDateTime& data = nessunaData()) {
    return {tipomagazzino::Ordinato, codice, spec1, spec2, quantita, kNessunCosto, data, true, true};
}

// An article's variant as the engine compares its key.
using ChiaveVariante = std::tuple<QString, QString, QString>;
ChiaveVariante chiaveVariante(const db::Connection& conn, const QString& codice, const QString& spec1,
                              const QString& spec2) {
    return {services::chiaveConfronto(conn, services::trimBlanks(codice)), services::chiaveConfronto(conn, spec1),
            services::chiaveConfronto(conn, spec2)};
}

// What arrived of a variant that no loaded order accounts for.
struct Arrivata {
    QString codice, spec1, spec2;
    double quantita = 0;
};

// An open row of an open supplier order of this store.
struct RigaInOrdine {
    int64_t id = 0;
    std::pair<QString, QString> fornitore; // TV_CF_CODPV and TV_CLIENTE as compared
    RigaOrdine riga;
};

// The open rows of this store's open supplier orders, oldest order first.
std::vector<RigaInOrdine> righeOrdiniAperti(db::Connection& conn) {
    std::vector<RigaInOrdine> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT T.TV_ID, T.TV_CF_CODPV, T.TV_CLIENTE, R.RV_RIGA, R.RV_CODART, R.RV_SPECIF1, "
                           "R.RV_SPECIF2, R.RV_QUANTITA, R.RV_COSTO FROM MOVIMENTI_TESTATE T INNER JOIN "
                           "MOVIMENTI_RIGHE R ON R.RV_CODPV=T.TV_CODPV AND R.RV_ID=T.TV_ID WHERE T.TV_CODPV=? AND "
                           "T.TV_TIPODOC='O' AND (T.TV_STATO IS NULL OR T.TV_STATO<>'E') AND (R.RV_STATO IS NULL "
                           "OR R.RV_STATO<>'E') AND R.RV_TIPO='A' ORDER BY T.TV_DATDOC, T.TV_ID, R.RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV});
    for (; !rs.eof(); rs.moveNext())
        out.push_back({rs.integer(QStringLiteral("TV_ID")),
                       {services::chiaveConfronto(conn, rs.text(QStringLiteral("TV_CF_CODPV"))),
                        services::chiaveConfronto(conn, rs.text(QStringLiteral("TV_CLIENTE")))},
                       {static_cast<int>(rs.integer(QStringLiteral("RV_RIGA"))), rs.text(QStringLiteral("RV_CODART")),
                        rs.text(QStringLiteral("RV_SPECIF1")), rs.text(QStringLiteral("RV_SPECIF2")),
                        rs.number(QStringLiteral("RV_QUANTITA")), rs.currency(QStringLiteral("RV_COSTO"))}});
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

// What arrived without a loaded order: each variant's quantity is taken off
// what this supplier's open orders still have due, oldest order first, their
// rows closed or split as an arrival from the order would; the quantity on
// order falls by as much, and by what else arrived as far as it holds more
// than all open orders have due (a quantity no order accounts for), never
// below zero. A quantity on order of zero or less is no order's: nothing is
// taken off the orders, and the quantity only falls (or rises) to zero.
void tolgoDaOrdinato(db::Connection& conn, const std::vector<Arrivata>& arrivate, const QString& chiaveFornitore,
                     const QDateTime& data, const QDateTime& adesso, std::vector<MossaMagazzino>& mosse,
                     const GuastoRegistrazione& guasto) {
    std::vector<std::pair<const Arrivata*, double>> ordinate; // with the quantity on order
    bool qualcosaInOrdine = false;
    for (const Arrivata& v : arrivate) {
        if (v.quantita <= 1e-9) continue;
        const double q = OrdinatoArticolo(conn, v.codice, v.spec1, v.spec2, 0);
        ordinate.emplace_back(&v, q);
        qualcosaInOrdine = qualcosaInOrdine || q > 0;
    }
    if (ordinate.empty()) return;
    const QStringList parti = chiaveFornitore.split(QLatin1Char('|'));
    const std::pair<QString, QString> fornitore{services::chiaveConfronto(conn, parti.value(0)),
                                                services::chiaveConfronto(conn, parti.value(1))};
    const std::vector<RigaInOrdine> aperte = qualcosaInOrdine ? righeOrdiniAperti(conn) : std::vector<RigaInOrdine>{};
    std::map<int64_t, int> ultime;
    std::set<int64_t> toccati;
    for (const auto& [v, ordinato] : ordinate) {
        guasta(guasto, "magazzino");
        if (ordinato <= 0) {
            mosse.push_back(mossaOrdinato(v->codice, v->spec1, v->spec2, -v->quantita, data));
            continue;
        }
        const ChiaveVariante chiave = chiaveVariante(conn, v->codice, v->spec1, v->spec2);
        double dovuto = 0, preso = 0;
        for (const RigaInOrdine& r : aperte) {
            if (chiaveVariante(conn, r.riga.codice, r.riga.spec1, r.riga.spec2) != chiave) continue;
            dovuto += r.riga.quantita;
            const double presa = std::min(v->quantita - preso, r.riga.quantita);
            if (r.fornitore != fornitore || presa <= 1e-9) continue;
            guasta(guasto, "ordine");
            if (!services::evadiRiga(conn, r.id, r.riga, presa, adesso, ultime[r.id])) continue;
            preso += presa;
            toccati.insert(r.id);
        }
        const double fuoriOrdine = std::max(0.0, ordinato - dovuto);
        const double togli = preso + std::min(v->quantita - preso, fuoriOrdine);
        if (togli > 0) mosse.push_back(mossaOrdinato(v->codice, v->spec1, v->spec2, -togli, data));
    }
    for (const int64_t id : toccati) services::statoDopoEvasione(conn, id);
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
            // What the changed arrival had brought: it went off the quantity
            // on order when it was registered.
            std::vector<Arrivata> vecchie;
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
                    vecchie.push_back({rs.text(QStringLiteral("RV_CODART")), rs.text(QStringLiteral("RV_SPECIF1")),
                                       rs.text(QStringLiteral("RV_SPECIF2")), rs.number(QStringLiteral("RV_QUANTITA"))});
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
            }
            if (!chiudeOrdine) {
                // By variant, what arrived beyond what the changed arrival had.
                std::vector<Arrivata> arrivate;
                std::map<ChiaveVariante, size_t> indice;
                const auto somma = [&](const QString& codice, const QString& spec1, const QString& spec2, double q) {
                    const auto [it, nuova] =
                        indice.try_emplace(chiaveVariante(conn, codice, spec1, spec2), arrivate.size());
                    if (nuova) arrivate.push_back({codice, spec1, spec2, 0});
                    arrivate[it->second].quantita += q;
                };
                for (const auto& [s, articolo] : scritte) somma(s.codice, s.spec1, s.spec2, s.quantita);
                for (const Arrivata& v : vecchie) somma(v.codice, v.spec1, v.spec2, -v.quantita);
                tolgoDaOrdinato(conn, arrivate, a.chiaveFornitore, dataOrdine(a.dataOrdine), td.adesso, mosse, guasto);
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
                        mosse.push_back(mossaOrdinato(o.codice, o.spec1, o.spec2, -o.quantita));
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
                    services::evadiRiga(conn, a.idOrdine, o, e.arrivata, td.adesso, ultima);
                    mosse.push_back(mossaOrdinato(o.codice, o.spec1, o.spec2, -e.arrivata));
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
