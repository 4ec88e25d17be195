#include "warehouse/ListaGiacenze.h"

#include "base/FormatoMostrato.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/LetturaRighe.h"

#include <array>

namespace bn {

QueryGiacenze queryGiacenze(const FiltriGiacenze& f, const QString& codPV, const QString& ordineDescrizione,
                            const QString& ordineCodice) {
    QueryGiacenze q;
    // The columns by their place: the read takes them so.
    q.sql = QStringLiteral(
        "select ARTICOLI.AR_CODICE, ARTICOLI.AR_DESCRIZIONE, SPEC1.SP1_DESCRIZIONE, SPEC2.SP2_DESCRIZIONE, "
        "MAGAZZINO.MG_Q_ESI, MAGAZZINO.MG_Q_ORD, ARTICOLI.AR_UDM_REL, UDM_DECIMALI, ARTICOLI.AR_COSTO, "
        "MAGAZZINO.MG_C_MED, MAGAZZINO.MG_C_ULTIMO, ARTICOLI.AR_UDM_ACQ "
        "FROM (((ARTICOLI LEFT JOIN MAGAZZINO ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE) "
        "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID) "
        "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID) LEFT JOIN UDM ON ");
    q.sql += f.udmVendita ? QStringLiteral("UDM.UDM_CODICE=ARTICOLI.AR_UDM_VEN")
                          : QStringLiteral("UDM.UDM_CODICE=ARTICOLI.AR_UDM_ACQ");
    q.sql += QStringLiteral(" WHERE AR_HASDB=0 AND AR_ISSERVICE=0 AND MG_CODPV=? AND MG_NUMMAG=0 ");
    q.params << codPV;
    const QString des = f.descrizione.trimmed();
    if (!des.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_DESCRIZIONE LIKE ? ");
        q.params << QStringLiteral("%") + des + QStringLiteral("%");
    }
    const QString cod = f.parteCodice.trimmed();
    if (!cod.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_CODICE LIKE ? ");
        q.params << QStringLiteral("%") + cod + QStringLiteral("%");
    }
    if (!f.catMer1.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_CATMER1=? ");
        q.params << f.catMer1;
    }
    if (!f.catMer2.isEmpty()) {
        q.sql += QStringLiteral(" AND AR_CATMER2=? ");
        q.params << f.catMer2;
    }
    if (!f.fornitore.isEmpty()) {
        const qsizetype bar = f.fornitore.indexOf(QLatin1Char('|'));
        q.sql += QStringLiteral(" AND AR_CF_CODPV=? AND AR_FORNITORE=? ");
        q.params << (bar < 0 ? f.fornitore : f.fornitore.left(bar)) << (bar < 0 ? QString() : f.fornitore.mid(bar + 1));
    }
    switch (f.segno) {
    case FiltriGiacenze::Segno::NonZero: q.sql += QStringLiteral(" AND MG_Q_ESI<>0 "); break;
    case FiltriGiacenze::Segno::Positive: q.sql += QStringLiteral(" AND MG_Q_ESI>0 "); break;
    case FiltriGiacenze::Segno::Negative: q.sql += QStringLiteral(" AND MG_Q_ESI<0 "); break;
    case FiltriGiacenze::Segno::Tutte: break;
    }
    // A null flag counts as hidden, as the comparison leaves it unknown.
    if (!f.nascosti) q.sql += QStringLiteral(" AND NOT AR_NASCOSTO<>0 ");
    q.sql += QStringLiteral(" ORDER BY ") + ordineDescrizione + QStringLiteral(", ") + ordineCodice +
             QStringLiteral(", MG_SPECIF1, MG_SPECIF2");
    return q;
}

QString formatoQuantitaUdm(int decimali) {
    QString f = QStringLiteral("#,##0");
    if (decimali > 0) f += QLatin1Char('.') + QString(decimali, QLatin1Char('0'));
    return f;
}

Currency valoreGiacenza(const RigaGiacenza& r, CostoValore costo) {
    Currency c = r.costo;
    if (costo == CostoValore::Medio && r.costoMedio != Currency()) c = r.costoMedio;
    if (costo == CostoValore::UltimoCarico && r.costoUltimo != Currency()) c = r.costoUltimo;
    return c * r.qEsi;
}

LineaGiacenza figureGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta) {
    LineaGiacenza l;
    l.codice = r.codice;
    l.descrizione = r.descrizione;
    l.spec1 = r.spec1;
    l.spec2 = r.spec2;
    const double rel = udmVendita && r.udmRel != 0 ? r.udmRel : 1.0;
    l.numEsi = rel * r.qEsi;
    l.numOrd = rel * r.qOrd;
    // The total adds the values as shown.
    l.numValore = valoreMostrato(valoreGiacenza(r, costo), formatoValuta);
    return l;
}

LineaGiacenza lineaGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta) {
    LineaGiacenza l = figureGiacenza(r, udmVendita, costo, formatoValuta);
    const QString fq = formatoQuantitaUdm(r.decimali);
    l.qEsi = Format(l.numEsi, fq);
    l.qOrd = Format(l.numOrd, fq);
    l.valore = Format(l.numValore, formatoValuta);
    return l;
}

Currency valoreMostrato(Currency valore, const QString& formatoValuta) {
    if (const std::optional<Currency> c = ComeMostrato(valore, formatoValuta)) return *c;
    // A format that writes more than the value: its text read back.
    return Currency::fromDouble(LeggiNumero(Format(valore, formatoValuta)));
}

void ElencoGiacenze::reserve(size_t n) {
    m_righe.reserve(n);
    m_testi.riserva(n * 40);
}

void ElencoGiacenze::push_back(const LineaGiacenza& l, int decimali) {
    Riga r;
    r.codice = m_testi.aggiungi(l.codice);
    r.descrizione = m_testi.aggiungi(l.descrizione);
    r.spec1 = m_voci.numero(l.spec1);
    r.spec2 = m_voci.numero(l.spec2);
    r.decimali = decimali;
    r.esi = l.numEsi;
    r.ord = l.numOrd;
    r.valore = l.numValore;
    m_righe.push_back(r);
}

QString ElencoGiacenze::formatoQuantita(int decimali) const {
    static const std::array<QString, 5> formati = {formatoQuantitaUdm(0), formatoQuantitaUdm(1), formatoQuantitaUdm(2),
                                                   formatoQuantitaUdm(3), formatoQuantitaUdm(4)};
    return decimali >= 0 && decimali < 5 ? formati[static_cast<size_t>(decimali)] : formatoQuantitaUdm(decimali);
}

QString ElencoGiacenze::testo(size_t i, int colonna) const {
    if (i >= m_righe.size()) return {};
    const Riga& r = m_righe[i];
    switch (colonna) {
    case 0: return m_testi.testo(r.codice);
    case 1: return m_testi.testo(r.descrizione);
    case 2: return m_voci.testo(r.spec1);
    case 3: return m_voci.testo(r.spec2);
    case 4: return Format(r.esi, formatoQuantita(r.decimali));
    case 5: return Format(r.valore, formatoValuta);
    case 6: return Format(r.ord, formatoQuantita(r.decimali));
    default: return {};
    }
}

double ElencoGiacenze::numero(size_t i, int colonna) const {
    if (i >= m_righe.size()) return 0;
    const Riga& r = m_righe[i];
    return colonna == 4 ? r.esi : colonna == 5 ? r.valore.toDouble() : colonna == 6 ? r.ord : 0.0;
}

LineaGiacenza ElencoGiacenze::operator[](size_t i) const {
    const Riga& r = m_righe.at(i);
    LineaGiacenza l;
    l.codice = testo(i, 0);
    l.descrizione = testo(i, 1);
    l.spec1 = testo(i, 2);
    l.spec2 = testo(i, 3);
    l.qEsi = testo(i, 4);
    l.valore = testo(i, 5);
    l.qOrd = testo(i, 6);
    l.numEsi = r.esi;
    l.numOrd = r.ord;
    l.numValore = r.valore;
    return l;
}

ElencoGiacenze leggiGiacenze(db::Connection& conn, const FiltriGiacenze& filtri, CostoValore costo,
                             const QString& codPV, const QString& formatoValuta, const Avanzamento& avanzamento,
                             bool* fermata) {
    // The server's case-blind type would fold both sides at every comparison
    // of the sort; folding each value once gives the same order, faster.
    const QueryGiacenze q = queryGiacenze(filtri, codPV, conn.caseBlindOrder(QStringLiteral("AR_DESCRIZIONE")),
                                          conn.caseBlindOrder(QStringLiteral("AR_CODICE")));
    ElencoGiacenze out;
    out.formatoValuta = formatoValuta;
    if (fermata) *fermata = false;
    PassiAvanzamento passi(avanzamento);
    if (!passi.chiedi()) {
        if (fermata) *fermata = true;
        return out;
    }
    const bool letta = db::leggiRigheLette(
        conn, q.sql, q.params,
        [&](const db::RigaLetta& rs) {
            if (out.empty() && rs.conteggio() > 0) {
                out.reserve(static_cast<size_t>(rs.conteggio()));
                passi.setTotale(rs.conteggio());
            }
            if (!passi.passo()) return false;
            const auto importo = [&](int i) {
                return rs.nullo(i) ? Currency() : Currency::fromDouble(rs.numero(i));
            };
            RigaGiacenza r;
            r.codice = rs.testo(0);
            r.descrizione = rs.testo(1);
            r.spec1 = rs.testo(2);
            r.spec2 = rs.testo(3);
            r.qEsi = rs.numero(4);
            r.qOrd = rs.numero(5);
            r.udmRel = rs.numero(6);
            r.decimali = static_cast<int>(rs.numero(7));
            r.costo = importo(8);
            r.costoMedio = importo(9);
            r.costoUltimo = importo(10);
            // The line's texts are made when it is shown: only its figures here.
            const LineaGiacenza l = figureGiacenza(r, filtri.udmVendita, costo, formatoValuta);
            out.push_back(l, r.decimali);
            out.totale += l.numValore;
            return true;
        },
        [&] {
            out = ElencoGiacenze();
            out.formatoValuta = formatoValuta;
        });
    if (!letta) {
        out = ElencoGiacenze();
        out.formatoValuta = formatoValuta;
        if (fermata) *fermata = true;
    }
    return out;
}

} // namespace bn
