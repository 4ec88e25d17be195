#include "masterdata/customers/CodiceCard.h"

#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/Ean13.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

#include <cmath>

namespace bn::clienti {
namespace {

const QString kLuogo = QStringLiteral(" in Banconova2.frmClienti.cmdCreaCardId_Click");
constexpr int kStartB = 104;
constexpr int kStop = 106;

// The bar and space widths of each symbol value, from the published Code
// 128 table; the stop has a seventh element, its final bar.
const char* const kLarghezze[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

int valoreCarattere(ushort codice) {
    return codice < 135 ? codice - 32 : codice - 100;
}

QChar carattereSimbolo(int valore) {
    if (valore == 0) return QChar(194);
    if (valore <= 94) return QChar(valore + 32);
    return QChar(valore + 100);
}

int checksum(const QString& testo) {
    int somma = kStartB;
    for (qsizetype i = 0; i < testo.size(); ++i)
        somma += valoreCarattere(testo.at(i).unicode()) * static_cast<int>(i + 1);
    return somma % 103;
}

bool codiceOccupato(db::Connection& conn, const QString& codice) {
    return !conn.scalar(QStringLiteral("SELECT 1 FROM CLIFOR WHERE CF_CARD = ? UNION ALL SELECT 1 FROM CARDASSOC "
                                       "WHERE CRA_CARD = ? LIMIT 1"),
                        {codice, codice})
                .isNull();
}

} // namespace

std::optional<QString> proponiCodiceCard(db::Connection& conn, const QString& prefisso) {
    const int k = static_cast<int>(prefisso.size());
    if (k > 11) {
        // No room for the number: a fault of the settings, reported where it arose.
        MostraErrore(err::InvalidCall,
                     QStringLiteral("Il prefisso delle card non lascia posto al numero progressivo"), kLuogo);
        return std::nullopt;
    }
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT CF_CARD FROM CLIFOR WHERE SUBSTR(CF_CARD, 1, ?) = ? ORDER BY CF_CARD "
                                          "DESC LIMIT 1"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {k, prefisso}))
        return std::nullopt;
    const int cifre = 12 - k;
    const int64_t limite = static_cast<int64_t>(std::pow(10, cifre)) - 1;
    int64_t numero = 1;
    if (!rs.eof()) {
        const QString parte = rs.text(QStringLiteral("CF_CARD")).mid(k, cifre);
        int64_t n = 0;
        for (const QChar c : parte) {
            if (!c.isDigit() || c.unicode() > 127) break;
            n = n * 10 + c.digitValue();
        }
        numero = n + 1;
    }
    rs.close();
    try {
        for (; numero <= limite; ++numero) {
            QString corpo = prefisso + QStringLiteral("%1").arg(numero, cifre, 10, QLatin1Char('0'));
            const QString codice = corpo + CalcolaCheckEan13(corpo);
            if (!codiceOccupato(conn, codice)) return codice;
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        MostraErrore(e, kLuogo);
        return std::nullopt;
    }
    services::messaggio(QStringLiteral("Non ci sono più codici card liberi con il prefisso impostato"), 8);
    return std::nullopt;
}

QString Code128b(QString& DataToEncode) {
    DataToEncode = services::trimBlanks(DataToEncode);
    QString out(QChar(204));
    for (const QChar c : DataToEncode)
        out += c == u' ' ? QChar(194) : c;
    out += carattereSimbolo(checksum(DataToEncode));
    out += QChar(206);
    out += QLatin1Char(' ');
    return out;
}

QList<int> simboliCode128b(const QString& testo) {
    QList<int> simboli{kStartB};
    for (const QChar c : testo)
        simboli << valoreCarattere(c.unicode());
    simboli << checksum(testo) << kStop;
    return simboli;
}

QString moduliCode128(const QList<int>& simboli) {
    QString out;
    for (const int v : simboli) {
        if (v < 0 || v > kStop) continue;
        bool barra = true;
        for (const char* p = kLarghezze[v]; *p; ++p, barra = !barra)
            out += QString(*p - '0', barra ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return out;
}

} // namespace bn::clienti
