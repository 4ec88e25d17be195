// What a sale took of the customer order it was loaded from, kept with the
// sale; and its undo, which owes and commits those rows again.
#include "sales/salva/Annullamento.h"
#include "sales/salva/Stadi.h"

#include "sales/CaricaDocumenti.h"

#include "core/StoreRecord.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/ServiceSupport.h"
#include "base/Clock.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <cmath>
#include <optional>
#include <set>

namespace bn {

namespace {

QVariant statoOppureNull(const QString& stato) { return stato.isEmpty() ? QVariant() : QVariant(stato); }

// A row of an order as it stands now.
struct RigaOrdine {
    QString codice, spec1, spec2, stato;
    double quantita = 0;
    Currency prezzo;
};

std::optional<RigaOrdine> leggiRiga(db::Connection& conn, int64_t ordine, int64_t riga) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_STATO, RV_QUANTITA, RV_PREZZO FROM "
                           "MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=?"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            {gCodPV, static_cast<qlonglong>(ordine), static_cast<qlonglong>(riga)});
    if (rs.eof()) return std::nullopt;
    return RigaOrdine{rs.text(QStringLiteral("RV_CODART")), rs.text(QStringLiteral("RV_SPECIF1")),
                      rs.text(QStringLiteral("RV_SPECIF2")), rs.text(QStringLiteral("RV_STATO")),
                      rs.number(QStringLiteral("RV_QUANTITA")), rs.currency(QStringLiteral("RV_PREZZO"))};
}

// To the thousandth, as quantities are typed.
bool stessaQuantita(double a, double b) { return std::llround(a * 1000.0) == std::llround(b * 1000.0); }

// The row is still the one the sale took: an order edited since is
// renumbered, and a row of another article is none of this sale's.
bool stessoArticolo(db::Connection& conn, const RigaOrdine& r, const QString& codice, const QString& spec1,
                    const QString& spec2) {
    const auto uguali = [&conn](const QString& a, const QString& b) {
        return services::chiaveConfronto(conn, a) == services::chiaveConfronto(conn, b);
    };
    return uguali(services::trimBlanks(r.codice), services::trimBlanks(codice)) && uguali(r.spec1, spec1) &&
           uguali(r.spec2, spec2);
}

struct Presa {
    int64_t ordine = 0, riga = 0, rigaEvasa = 0;
    QString codice, spec1, spec2, statoRiga, statoOrdine;
    double quantita = 0;
};

// Gives one take back: true when the order owes it again.
bool restituisci(db::Connection& conn, const Presa& p, const QDateTime& adesso) {
    const QVariantList chiave{gCodPV, static_cast<qlonglong>(p.ordine)};
    const std::optional<RigaOrdine> riga = leggiRiga(conn, p.ordine, p.riga);
    const bool rigaSua = riga && stessoArticolo(conn, *riga, p.codice, p.spec1, p.spec2);
    if (p.rigaEvasa <= 0) {
        // The whole row closed: open again, as it was.
        if (!rigaSua || riga->stato != QLatin1String("E") || !stessaQuantita(riga->quantita, p.quantita))
            return false;
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_STATO=?, RV_UMOD=? WHERE RV_CODPV=? AND RV_ID=? "
                                    "AND RV_RIGA=?"),
                     QVariantList{statoOppureNull(p.statoRiga), adesso} + chiave +
                         QVariantList{static_cast<qlonglong>(p.riga)});
        return true;
    }
    // A part: its fulfilled row goes back onto the row it came from while
    // that row is still owed; once a later sale closed that one, the part is
    // owed on its own row.
    const std::optional<RigaOrdine> evasa = leggiRiga(conn, p.ordine, p.rigaEvasa);
    if (!evasa || evasa->stato != QLatin1String("E") || !stessaQuantita(evasa->quantita, p.quantita) ||
        !stessoArticolo(conn, *evasa, p.codice, p.spec1, p.spec2))
        return false;
    const QVariantList rigaEvasa = chiave + QVariantList{static_cast<qlonglong>(p.rigaEvasa)};
    if (rigaSua && riga->stato != QLatin1String("E")) {
        const double dovuta = riga->quantita + p.quantita;
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_QUANTITA=?, RV_TOTSCO=?, RV_STATO=?, RV_UMOD=? "
                                    "WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=?"),
                     QVariantList{dovuta, QVariant::fromValue(riga->prezzo * dovuta), statoOppureNull(p.statoRiga),
                                  adesso} +
                         chiave + QVariantList{static_cast<qlonglong>(p.riga)});
        conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=?"),
                     rigaEvasa);
        return true;
    }
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_STATO=NULL, RV_UMOD=? WHERE RV_CODPV=? AND RV_ID=? "
                                "AND RV_RIGA=?"),
                 QVariantList{adesso} + rigaEvasa);
    return true;
}

// The order's state once its rows are owed again: fulfilled when nothing is
// due, in part when a row of it was taken, otherwise as the sale found it.
void statoOrdine(db::Connection& conn, int64_t ordine, const QString& prima) {
    const QVariantList chiave{gCodPV, static_cast<qlonglong>(ordine)};
    const int dovute =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND "
                                   "(RV_STATO IS NULL OR RV_STATO<>'E') AND RV_QUANTITA>0"),
                    chiave)
            .toInt();
    const int prese = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? "
                                                 "AND RV_STATO IN ('E','P')"),
                                  chiave)
                          .toInt();
    const QVariant stato = dovute == 0 ? QVariant(QStringLiteral("E"))
                           : prese > 0 ? QVariant(QStringLiteral("P"))
                                       : statoOppureNull(prima == QLatin1String("E") ? QString() : prima);
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=? WHERE TV_CODPV=? AND TV_ID=? AND "
                                "TV_TIPODOC='C'"),
                 QVariantList{stato} + chiave);
}

} // namespace

void ScriviEvasioneOrdine(db::Connection& conn, const StatoSalvataggio& stato, const EvasioneOrdine& evasione) {
    if (evasione.prese.empty()) return;
    std::vector<QVariantList> valori;
    for (const PresaOrdine& p : evasione.prese)
        valori.push_back({gCodPV, stato.idVendita, evasione.ordine, p.riga, p.codice, p.spec1, p.spec2, p.quantita,
                          p.rigaEvasa, statoOppureNull(p.statoRiga), statoOppureNull(evasione.statoOrdine)});
    const db::Connection::Statement s = conn.insertRows(
        QStringLiteral("EVASIONI_ORDINI"),
        {QStringLiteral("EO_CODPV"), QStringLiteral("EO_VENDITA"), QStringLiteral("EO_ORDINE"), QStringLiteral("EO_RIGA"),
         QStringLiteral("EO_CODART"), QStringLiteral("EO_SPECIF1"), QStringLiteral("EO_SPECIF2"),
         QStringLiteral("EO_QUANTITA"), QStringLiteral("EO_RIGAEVASA"), QStringLiteral("EO_STATORIGA"),
         QStringLiteral("EO_STATOORDINE")},
        valori);
    conn.executeLater(s.sql, s.values);
}

void AnnullaEvasioneOrdine(db::Connection& conn, const VenditaRegistrata& v) {
    std::vector<Presa> prese;
    {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT EO_ORDINE, EO_RIGA, EO_RIGAEVASA, EO_CODART, EO_SPECIF1, EO_SPECIF2, "
                               "EO_STATORIGA, EO_STATOORDINE, EO_QUANTITA FROM EVASIONI_ORDINI WHERE EO_CODPV=? AND "
                               "EO_VENDITA=? ORDER BY EO_ID DESC"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, v.id});
        for (; !rs.eof(); rs.moveNext())
            prese.push_back({rs.integer(QStringLiteral("EO_ORDINE")), rs.integer(QStringLiteral("EO_RIGA")),
                             rs.integer(QStringLiteral("EO_RIGAEVASA")), rs.text(QStringLiteral("EO_CODART")),
                             rs.text(QStringLiteral("EO_SPECIF1")), rs.text(QStringLiteral("EO_SPECIF2")),
                             rs.text(QStringLiteral("EO_STATORIGA")), rs.text(QStringLiteral("EO_STATOORDINE")),
                             rs.number(QStringLiteral("EO_QUANTITA"))});
    }
    if (prese.empty()) return;
    const QDateTime adesso = Clock::now();
    std::vector<MovimentoMagazzino> impegni;
    std::set<int64_t> ordini;
    // Backwards: a part taken after another of the same row goes back first.
    for (const Presa& p : prese) {
        ordini.insert(p.ordine);
        if (restituisci(conn, p, adesso)) impegni.push_back({p.codice, p.spec1, p.spec2, p.quantita});
    }
    for (int64_t ordine : ordini)
        for (const Presa& p : prese)
            if (p.ordine == ordine) {
                statoOrdine(conn, ordine, p.statoOrdine);
                break;
            }
    AggiornaMagazzinoMolti(conn, tipomagazzino::Impegnato, impegni);
    conn.execute(QStringLiteral("DELETE FROM EVASIONI_ORDINI WHERE EO_CODPV=? AND EO_VENDITA=?"), {gCodPV, v.id});
}

} // namespace bn
