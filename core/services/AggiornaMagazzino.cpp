#include "core/services/AggiornaMagazzino.h"

#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace bn {
namespace {

struct Articolo {
    Currency costoListino;
    double rapporto = 0;
};

bool leggiArticolo(db::Connection& conn, const QString& codice, Articolo& out) {
    db::Recordset rs;
    QString c = codice;
    if (!services::cercaArticoloSilenzioso(conn, rs, c)) return false;
    if (rs.flag(QStringLiteral("AR_ISSERVICE"))) return false; // services carry no stock
    out.costoListino = rs.currency(QStringLiteral("AR_COSTO"));
    out.rapporto = rs.number(QStringLiteral("AR_UDM_REL"));
    return true;
}

bool senzaData(const QDateTime& data) {
    return !data.isValid() || data.date() == QDate(1900, 1, 1) || data.date() == QDate(1899, 12, 30);
}

// A store the database refused because of another workstation: worth a new
// try from a fresh read.
bool rifiutoTemporaneo(const db::DbError& e) {
    return e.isLockConflict() || e.number() == db::adoerr::RecordChanged ||
           e.sqlState() == db::sqlstate::DuplicateKey || e.sqlState() == db::sqlstate::ChangedByOther;
}

const char* const kColonneQuantita[] = {"MG_Q_ESI", "MG_Q_IMP", "MG_Q_ORD",
                                        "MG_Q_EST", "MG_Q_VIS", "MG_Q_SCA"};

// The refusal that ended the attempts, naming the article.
db::DbError tentativiFiniti(const QString& codice, const db::DbError& e) {
    return db::DbError(e.number(),
                       QStringLiteral("Magazzino non aggiornato per l'articolo %1 dopo %2 tentativi: %3")
                           .arg(codice)
                           .arg(kTentativiMagazzino)
                           .arg(e.description()),
                       e.sqlState());
}

// Whether a refused store goes again: a temporary refusal does, after a
// pause in which other events of the window run while the other workstation
// finishes; past the last attempt the refusal naming the article is thrown.
bool ancoraUnTentativo(const db::DbError& e, int tentativo, const QString& codice) {
    if (!rifiutoTemporaneo(e)) return false;
    if (tentativo >= kTentativiMagazzino) throw tentativiFiniti(codice, e);
    db::Attendi(0.1f);
    return true;
}

// A store the database refused, for the last time or for good: the call's
// error, or the one naming the article after the retries ran out.
template <typename Prova>
void conTentativi(db::Connection& conn, const QString& codice, Prova prova) {
    for (int tentativo = 1;; ++tentativo) {
        try {
            prova();
            return;
        } catch (const db::DbError& e) {
            // A write that waited and went with this one failed: not a
            // refusal of the stock, and its transaction is lost.
            if (e.ofEarlierWrite()) throw;
            conn.clearErrors();
            if (!ancoraUnTentativo(e, tentativo, codice)) throw;
        }
    }
}

// Rows of a statement over many keys: few enough for any engine's limit on
// bound values.
constexpr qsizetype kRighePerIstruzione = 200;

// A stock row as read, and what a move changes in it.
struct Giacenza {
    bool esiste = false;
    double quantita[6] = {0, 0, 0, 0, 0, 0};
    Currency medio;
    Currency ultimo;
    double tempo = 0;
};
// The columns a move writes besides MG_UMOD: bits 0 to 5 the quantities.
constexpr unsigned kCosti = 1u << 6;
constexpr unsigned kTempo = 1u << 7;

const char* const kColonneGiacenza = "MG_Q_ESI, MG_Q_IMP, MG_Q_ORD, MG_Q_EST, MG_Q_VIS, MG_Q_SCA, MG_C_MED, "
                                     "MG_C_ULTIMO, MG_T_APP";

Giacenza leggiGiacenza(const db::Recordset& rs) {
    Giacenza g;
    g.esiste = true;
    for (int i = 0; i < 6; ++i) g.quantita[i] = rs.number(QString::fromLatin1(kColonneQuantita[i]));
    g.medio = rs.currency(QStringLiteral("MG_C_MED"));
    g.ultimo = rs.currency(QStringLiteral("MG_C_ULTIMO"));
    g.tempo = rs.number(QStringLiteral("MG_T_APP"));
    return g;
}

// One move on the row in memory; gives the columns it changed.
unsigned muovi(Giacenza& g, int32_t tipo, double q, Currency costo, const QDateTime& data, const Articolo& art) {
    unsigned cambiate = 0;
    if (tipo == tipomagazzino::Esistenza && costo >= Currency()) {
        cambiate |= kCosti;
        if (q > 0) g.ultimo = costo;
        if (g.medio.isZero()) g.medio = art.costoListino > Currency() ? art.costoListino : g.ultimo;
        const double e = g.quantita[0];
        // A quantity that ends at zero (within the rounding of the stored
        // figures) takes the cost as it is rather than dividing by nothing.
        if (e <= 0 || std::abs(e + q) < 1e-9)
            g.medio = costo;
        else
            g.medio = Currency::fromDouble((g.medio.toDouble() * e + q * costo.toDouble()) / (e + q));
    }
    if (tipo >= tipomagazzino::Esistenza && tipo <= tipomagazzino::Sca) {
        g.quantita[tipo] += q;
        cambiate |= 1u << tipo;
    }
    if (tipo == tipomagazzino::Ordinato && q < 0 && !senzaData(data)) {
        g.tempo += std::abs(static_cast<double>(data.date().daysTo(Clock::today())));
        cambiate |= kTempo;
    }
    return cambiate;
}

const QString kInserisciGiacenza =
    QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                   "MG_Q_ESI, MG_Q_IMP, MG_Q_ORD, MG_Q_EST, MG_Q_VIS, MG_Q_SCA, MG_C_MED, "
                   "MG_C_ULTIMO, MG_SC_MIN, MG_T_APP, MG_UMOD) VALUES ");

// The values of a whole row as kInserisciGiacenza lists them.
QVariantList valoriGiacenza(const QString& codice, const QString& spec1, const QString& spec2, int32_t magazzino,
                            const Giacenza& g, const QVariant& adesso) {
    return {gCodPV, magazzino, codice, spec1, spec2, g.quantita[0], g.quantita[1], g.quantita[2],
            g.quantita[3], g.quantita[4], g.quantita[5], QVariant::fromValue(g.medio),
            QVariant::fromValue(g.ultimo), 0.0, g.tempo, adesso};
}

// "col=?,..." of the columns changed, MG_UMOD last; with `da`, each set
// from that row alias ("col=excluded.col").
QStringList colonneCambiate(unsigned cambiate, const QString& da = {}) {
    QStringList set;
    const auto aggiungi = [&](const QString& c) { set << c + QLatin1Char('=') + (da.isEmpty() ? QStringLiteral("?") : da + c); };
    for (int i = 0; i < 6; ++i)
        if (cambiate & (1u << i)) aggiungi(QString::fromLatin1(kColonneQuantita[i]));
    if (cambiate & kCosti) {
        aggiungi(QStringLiteral("MG_C_MED"));
        aggiungi(QStringLiteral("MG_C_ULTIMO"));
    }
    if (cambiate & kTempo) aggiungi(QStringLiteral("MG_T_APP"));
    aggiungi(QStringLiteral("MG_UMOD"));
    return set;
}

// One read-modify-write of the stock row under its lock.
void applica(db::Connection& conn, int32_t tipo, const QString& codice, const QString& spec1,
             const QString& spec2, int32_t magazzino, double q, Currency costo, const QDateTime& data,
             const Articolo& art) {
    db::Transaction tx(conn);
    const QVariantList chiave = services::valori({gCodPV, codice, spec1, spec2, magazzino});
    const QString where =
        QStringLiteral(" WHERE MG_CODPV=? AND MG_CODART=? AND MG_SPECIF1=? AND MG_SPECIF2=? AND MG_NUMMAG=?");
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT ") + QString::fromLatin1(kColonneGiacenza) + QStringLiteral(" FROM MAGAZZINO") +
                where + (conn.engine() == db::Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, chiave);
    Giacenza g;
    if (!rs.eof()) g = leggiGiacenza(rs);
    rs.close();

    const unsigned cambiate = muovi(g, tipo, q, costo, data, art);
    const QDateTime adesso = Clock::now();
    if (!g.esiste) {
        conn.execute(kInserisciGiacenza + QLatin1Char('(') + services::segnaposti(16) + QLatin1Char(')'),
                     services::valori(valoriGiacenza(codice, spec1, spec2, magazzino, g, adesso)));
    } else {
        QVariantList valori;
        for (int i = 0; i < 6; ++i)
            if (cambiate & (1u << i)) valori << g.quantita[i];
        if (cambiate & kCosti) valori << QVariant::fromValue(g.medio) << QVariant::fromValue(g.ultimo);
        if (cambiate & kTempo) valori << g.tempo;
        valori << adesso;
        conn.execute(QStringLiteral("UPDATE MAGAZZINO SET ") + colonneCambiate(cambiate).join(QLatin1Char(',')) +
                         where,
                     valori + chiave);
    }
    tx.commit();
}

} // namespace

void AggiornaMagazzino(db::Connection& conn, int32_t tipo, const QString& codiceArticolo,
                       const QString& spec1, const QString& spec2, double quantita, Currency costo,
                       const QDateTime& data, bool inUnitaMagazzino, int32_t magazzino) {
    if (quantita == 0) return;
    const QString codice = services::trimBlanks(codiceArticolo);
    if (codice.isEmpty()) return;
    Articolo art;
    if (!leggiArticolo(conn, codice, art)) return;
    const double q = inUnitaMagazzino ? quantita : quantita / (art.rapporto == 0 ? 1.0 : art.rapporto);
    const int32_t numMag = magazzino < 1 ? 0 : magazzino;
    if (tipo < tipomagazzino::Esistenza || tipo > tipomagazzino::Sca)
        services::messaggio(QStringLiteral("tipo aggiornamento magazzino errato"), 8);

    conTentativi(conn, codice, [&] { applica(conn, tipo, codice, spec1, spec2, numMag, q, costo, data, art); });
}

ArticoliMagazzino LeggiArticoliMagazzino(db::Connection& conn, const QStringList& codici) {
    ArticoliMagazzino letti;
    QStringList chiesti;
    for (const QString& c : codici) {
        const QString codice = services::trimBlanks(c);
        if (codice.isEmpty()) continue;
        const QString chiave = services::chiaveConfronto(conn, codice);
        if (letti.contains(chiave)) continue;
        letti.insert(chiave, ArticoloMagazzino{});
        chiesti << codice;
    }
    for (qsizetype da = 0; da < chiesti.size(); da += kRighePerIstruzione) {
        const QStringList parte = chiesti.mid(da, kRighePerIstruzione);
        db::Recordset rs;
        rs.open(services::letturaArticoli(conn, QStringLiteral("AR_CODICE, AR_ISSERVICE, AR_UDM_REL"),
                                          parte.size()),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                QVariantList(parte.begin(), parte.end()));
        for (; !rs.eof(); rs.moveNext())
            letti.insert(services::chiaveConfronto(conn, rs.text(QStringLiteral("AR_CODICE"))),
                         {true, rs.flag(QStringLiteral("AR_ISSERVICE")), rs.number(QStringLiteral("AR_UDM_REL"))});
    }
    return letti;
}

void AggiornaMagazzinoMolti(db::Connection& conn, int32_t tipo, const std::vector<MovimentoMagazzino>& movimenti,
                            int32_t magazzino, const ArticoliMagazzino& letti, bool inUnitaMagazzino) {
    if (tipo < tipomagazzino::Esistenza || tipo > tipomagazzino::Sca) {
        for (const MovimentoMagazzino& m : movimenti)
            AggiornaMagazzino(conn, tipo, m.codice, m.spec1, m.spec2, m.quantita, kNessunCosto, nessunaData(),
                              inUnitaMagazzino, magazzino);
        return;
    }
    const int32_t numMag = magazzino < 1 ? 0 : magazzino;

    // The articles of the moves not read beforehand.
    QStringList codici;
    QStringList mancanti;
    for (const MovimentoMagazzino& m : movimenti) {
        const QString codice = services::trimBlanks(m.codice);
        if (m.quantita == 0 || codice.isEmpty()) continue;
        codici << codice;
        if (!letti.contains(services::chiaveConfronto(conn, codice))) mancanti << codice;
    }
    ArticoliMagazzino articoli = letti;
    if (!mancanti.isEmpty()) articoli.insert(LeggiArticoliMagazzino(conn, mancanti));

    // The moves of each variant added up, in the order of their keys, so two
    // workstations lock the rows they share in the same order.
    struct Somma {
        QString codice, spec1, spec2;
        double quantita = 0;
    };
    std::map<std::tuple<QString, QString, QString>, Somma> somme;
    std::vector<const MovimentoMagazzino*> altri; // no article code as they stand
    for (const MovimentoMagazzino& m : movimenti) {
        const QString codice = services::trimBlanks(m.codice);
        if (m.quantita == 0 || codice.isEmpty()) continue;
        const QString chiave = services::chiaveConfronto(conn, codice);
        const ArticoloMagazzino a = articoli.value(chiave);
        if (!a.trovato) {
            altri.push_back(&m);
            continue;
        }
        if (a.servizio) continue; // services carry no stock
        const double rapporto = a.rapporto;
        const QString spec1 = services::testo(m.spec1);
        const QString spec2 = services::testo(m.spec2);
        Somma& s = somme[{chiave, services::chiaveConfronto(conn, spec1), services::chiaveConfronto(conn, spec2)}];
        if (s.codice.isEmpty()) s = {codice, spec1, spec2, 0};
        s.quantita += inUnitaMagazzino ? m.quantita : m.quantita / (rapporto == 0 ? 1.0 : rapporto);
    }
    if (somme.empty() && altri.empty()) return;

    const QString colonna = QString::fromLatin1(kColonneQuantita[tipo]);
    static const QStringList colonne =
        QStringLiteral("MG_CODPV,MG_NUMMAG,MG_CODART,MG_SPECIF1,MG_SPECIF2,MG_Q_ESI,"
                       "MG_Q_IMP,MG_Q_ORD,MG_Q_EST,MG_Q_VIS,MG_Q_SCA,MG_C_MED,"
                       "MG_C_ULTIMO,MG_SC_MIN,MG_T_APP,MG_UMOD")
            .split(QLatin1Char(','));
    // A quantity read as empty counts as 0, as the row-by-row update reads it.
    const QString coda =
        QStringLiteral(" ON CONFLICT (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2) DO "
                       "UPDATE SET %1=COALESCE(MAGAZZINO.%1,0)+excluded.%1, MG_UMOD=excluded.MG_UMOD")
            .arg(colonna);
    std::vector<const Somma*> ordinate;
    for (const auto& [chiave, s] : somme) ordinate.push_back(&s);

    // The statements of the moves, a part of the variants each; the same
    // moment on every row, put in the engine's form once.
    const auto scrivi = [&](const auto& esegui) {
        const QVariant adesso = conn.toEngineValue(Clock::now());
        for (size_t da = 0; da < ordinate.size(); da += kRighePerIstruzione) {
            const size_t a = std::min(ordinate.size(), da + static_cast<size_t>(kRighePerIstruzione));
            std::vector<QVariantList> righe;
            righe.reserve(a - da);
            for (size_t i = da; i < a; ++i) {
                const Somma& s = *ordinate[i];
                double quantita[6] = {0, 0, 0, 0, 0, 0};
                quantita[tipo] = s.quantita;
                righe.push_back(services::valori({gCodPV, numMag, s.codice, s.spec1, s.spec2, quantita[0],
                                                  quantita[1], quantita[2], quantita[3], quantita[4],
                                                  quantita[5], QVariant::fromValue(Currency()),
                                                  QVariant::fromValue(Currency()), 0.0, 0.0, adesso}));
            }
            const db::Connection::Statement st =
                conn.insertRows(QStringLiteral("MAGAZZINO"), colonne, righe, coda);
            esegui(st.sql, st.values);
        }
    };
    const QString elenco = codici.join(QLatin1Char(','));
    // On the server, inside the sale's transaction, the moves wait and go
    // with the next statement (the commit); a temporary refusal is tried
    // again there, as below.
    if (conn.readsAhead() && altri.empty()) {
        scrivi([&conn, &elenco](const QString& sql, const QVariantList& valori) {
            conn.executeLaterRetried(sql, valori, [elenco](const db::DbError& e, int tentativo) {
                return ancoraUnTentativo(e, tentativo, elenco);
            });
        });
        return;
    }
    conTentativi(conn, elenco, [&] {
        db::Transaction tx(conn);
        for (const MovimentoMagazzino* m : altri)
            AggiornaMagazzino(conn, tipo, m->codice, m->spec1, m->spec2, m->quantita, kNessunCosto, nessunaData(),
                              inUnitaMagazzino, numMag);
        scrivi([&conn](const QString& sql, const QVariantList& valori) { conn.execute(sql, valori); });
        tx.commit();
    });
}

void AggiornaMagazzinoInSequenza(db::Connection& conn, const std::vector<MossaMagazzino>& mosse,
                                 int32_t magazzino) {
    const int32_t numMag = magazzino < 1 ? 0 : magazzino;
    std::vector<const MossaMagazzino*> valide;
    for (const MossaMagazzino& m : mosse) {
        if (m.tipo < tipomagazzino::Esistenza || m.tipo > tipomagazzino::Sca) {
            AggiornaMagazzino(conn, m.tipo, m.codice, m.spec1, m.spec2, m.quantita, m.costo, m.data,
                              m.inUnitaMagazzino, numMag);
            continue;
        }
        if (m.quantita != 0 && !services::trimBlanks(m.codice).isEmpty()) valide.push_back(&m);
    }
    if (valide.empty()) return;

    // The articles, by code as the engine compares it: the article codes in
    // one statement, the other codes through the lookup as one move reads
    // them. Services and codes of no article move nothing.
    struct Letto {
        bool muove = false;
        Articolo art;
    };
    QHash<QString, Letto> articoli;
    QStringList chiesti;
    for (const MossaMagazzino* m : valide) {
        const QString codice = services::trimBlanks(m->codice);
        const QString chiave = services::chiaveConfronto(conn, codice);
        if (articoli.contains(chiave)) continue;
        articoli.insert(chiave, Letto{});
        chiesti << codice;
    }
    QSet<QString> trovati;
    const auto perChiavi = [&conn](const QString& lettura, const QVariantList& prima, const QStringList& parte,
                                   const QString& dopo) {
        if (conn.engine() == db::Engine::PostgreSQL)
            return std::pair{lettura + QStringLiteral(" IN ") + services::chiaviServer(parte.size()) + dopo,
                             prima + QVariantList(parte.begin(), parte.end())};
        QVariantList valori;
        for (const QString& c : parte) valori << prima << c;
        return std::pair{services::perOgniChiave(lettura + QStringLiteral("=?"), parte.size()), valori};
    };
    for (qsizetype da = 0; da < chiesti.size(); da += kRighePerIstruzione) {
        const QStringList parte = chiesti.mid(da, kRighePerIstruzione);
        db::Recordset rs;
        rs.open(services::letturaArticoli(
                    conn, QStringLiteral("AR_CODICE, AR_ISSERVICE, AR_COSTO, AR_UDM_REL"), parte.size()),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                QVariantList(parte.begin(), parte.end()));
        for (; !rs.eof(); rs.moveNext()) {
            const QString chiave = services::chiaveConfronto(conn, rs.text(QStringLiteral("AR_CODICE")));
            trovati.insert(chiave);
            if (!rs.flag(QStringLiteral("AR_ISSERVICE")))
                articoli[chiave] = {true,
                                    {rs.currency(QStringLiteral("AR_COSTO")), rs.number(QStringLiteral("AR_UDM_REL"))}};
        }
    }
    for (const QString& codice : chiesti) {
        const QString chiave = services::chiaveConfronto(conn, codice);
        if (trovati.contains(chiave)) continue;
        Letto& l = articoli[chiave];
        l.muove = leggiArticolo(conn, codice, l.art);
    }

    // The stock rows the moves reach, by key as the engine compares it.
    struct Riga {
        QString codice, spec1, spec2;
        Giacenza g;
        unsigned cambiate = 0;
    };
    using Chiave = std::tuple<QString, QString, QString>;
    const auto chiaveDi = [&conn](const QString& codice, const QString& spec1, const QString& spec2) {
        return Chiave{services::chiaveConfronto(conn, codice), services::chiaveConfronto(conn, spec1),
                      services::chiaveConfronto(conn, spec2)};
    };
    QStringList codici; // of the rows to read, in key order
    std::map<QString, QString> perCodice;
    for (const MossaMagazzino* m : valide) {
        const QString codice = services::trimBlanks(m->codice);
        const QString chiave = services::chiaveConfronto(conn, codice);
        if (articoli.value(chiave).muove) perCodice.emplace(chiave, codice);
    }
    if (perCodice.empty()) return;
    for (const auto& [chiave, codice] : perCodice) codici << codice;

    const QString elenco = codici.join(QLatin1Char(','));
    conTentativi(conn, elenco, [&] {
        db::Transaction tx(conn);
        std::map<Chiave, Riga> righe;
        // Read and, on the server, locked in the order of their keys, so two
        // workstations lock the rows they share in the same order.
        const bool server = conn.engine() == db::Engine::PostgreSQL;
        for (qsizetype da = 0; da < codici.size(); da += kRighePerIstruzione) {
            const auto [sql, valori] = perChiavi(
                QStringLiteral("SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, ") + QString::fromLatin1(kColonneGiacenza) +
                    QStringLiteral(" FROM MAGAZZINO WHERE MG_CODPV=? AND MG_NUMMAG=? AND MG_CODART"),
                {gCodPV, numMag}, codici.mid(da, kRighePerIstruzione),
                server ? QStringLiteral(" ORDER BY MG_CODART, MG_SPECIF1, MG_SPECIF2 FOR UPDATE") : QString());
            db::Recordset rs;
            rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
            for (; !rs.eof(); rs.moveNext()) {
                Riga r{rs.text(QStringLiteral("MG_CODART")), rs.text(QStringLiteral("MG_SPECIF1")),
                       rs.text(QStringLiteral("MG_SPECIF2")), leggiGiacenza(rs), 0};
                righe.emplace(chiaveDi(r.codice, r.spec1, r.spec2), r);
            }
        }
        // The moves one after another, as separate calls would make them.
        std::vector<Riga*> toccate;
        for (const MossaMagazzino* m : valide) {
            const QString codice = services::trimBlanks(m->codice);
            const Letto l = articoli.value(services::chiaveConfronto(conn, codice));
            if (!l.muove) continue;
            const QString spec1 = services::testo(m->spec1);
            const QString spec2 = services::testo(m->spec2);
            auto [it, nuova] = righe.try_emplace(chiaveDi(codice, spec1, spec2), Riga{codice, spec1, spec2, {}, 0});
            Riga& r = it->second;
            if (r.cambiate == 0) toccate.push_back(&r);
            // MG_UMOD is written even by a move that changes nothing else.
            double q = m->inUnitaMagazzino ? m->quantita
                                           : m->quantita / (l.art.rapporto == 0 ? 1.0 : l.art.rapporto);
            if (m->nonSottoZero) {
                const double prima = r.g.quantita[m->tipo];
                q = std::max(0.0, prima + q) - prima;
            }
            r.cambiate |= muovi(r.g, m->tipo, q, m->costo, m->data, l.art) | (1u << 31);
        }
        std::sort(toccate.begin(), toccate.end(), [&](const Riga* a, const Riga* b) {
            return chiaveDi(a->codice, a->spec1, a->spec2) < chiaveDi(b->codice, b->spec1, b->spec2);
        });

        // The new rows inserted (a row another workstation made meanwhile
        // refuses them, and all is done again from a fresh read); the rows
        // read get the columns the moves changed, a statement for each set
        // of columns.
        const QDateTime adesso = Clock::now();
        const QString chiaviTabella = QStringLiteral(" ON CONFLICT (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, "
                                                     "MG_SPECIF2) DO UPDATE SET ");
        std::map<int64_t, std::vector<const Riga*>> gruppi; // -1: the new rows
        for (const Riga* r : toccate) gruppi[r->g.esiste ? static_cast<int64_t>(r->cambiate) : -1].push_back(r);
        const QString segni = QLatin1Char('(') + services::segnaposti(16) + QLatin1Char(')');
        for (const auto& [cambiate, gruppo] : gruppi) {
            const QString coda =
                cambiate < 0 ? QString()
                             : chiaviTabella + colonneCambiate(static_cast<unsigned>(cambiate), QStringLiteral("excluded."))
                                                   .join(QLatin1Char(','));
            for (size_t da = 0; da < gruppo.size(); da += kRighePerIstruzione) {
                const size_t a = std::min(gruppo.size(), da + static_cast<size_t>(kRighePerIstruzione));
                QStringList tuple;
                QVariantList valori;
                for (size_t i = da; i < a; ++i) {
                    const Riga& r = *gruppo[i];
                    tuple << segni;
                    valori << valoriGiacenza(r.codice, r.spec1, r.spec2, numMag, r.g, adesso);
                }
                conn.execute(kInserisciGiacenza + tuple.join(QLatin1Char(',')) + coda, services::valori(valori));
            }
        }
        tx.commit();
    });
}

} // namespace bn
