/*
 * Proposes the next free loyalty card code for a prefix. One query finds the highest customer card
 * with that prefix, its number part is read and raised by one, and a loop then tries candidates in
 * rising order until neither customers nor connected cards hold one. Nothing is written here, so
 * the code is taken only once the caller stores it.
 */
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
bool codiceOccupato(db::Connection& conn, const QString& codice) {
    return !conn.scalar(QStringLiteral("SELECT 1 FROM CLIFOR WHERE CF_CARD = ? UNION ALL SELECT 1 FROM CARDASSOC "
                                       "WHERE CRA_CARD = ? LIMIT 1"),
                        {codice, codice})
                .isNull();
}

} // namespace

std::optional<QString> proponiCodiceCard(db::Connection& conn, const QString& prefisso) {
    // The prefix and the number share 12 characters, so a prefix of 11 still leaves one digit, for
    // the numbers 1 to 9.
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
        // The check digit is left out of the number. With prefix "20", the card "2000000000411"
        // gives "0000000041", so numero becomes 42, the body "200000000042" and the proposed code
        // "2000000000428".
        const QString parte = rs.text(QStringLiteral("CF_CARD")).mid(k, cifre);
        int64_t n = 0;
        for (const QChar c : parte) {
            // Reading stops at the first character that is not an ASCII digit; if there are no
            // leading digits, numbering starts at 1.
            if (!c.isDigit() || c.unicode() > 127) break;
            n = n * 10 + c.digitValue();
        }
        numero = n + 1;
    }
    rs.close();
    try {
        // The highest card came from CLIFOR alone, so a code held in CARDASSOC is met only here
        // and stepped over.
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

} // namespace bn::clienti
