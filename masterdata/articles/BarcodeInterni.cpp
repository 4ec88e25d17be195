/*
 * Hands out in-store EAN-13 codes from a counter kept in the INI file and finds the articles that
 * still lack one. The counter object reads the prefix and the last number at its first request,
 * then advances in memory only, testing each batch of candidates against the barcodes in use;
 * conferma() writes the last number back. The lock on BARCODE must be held from that first read to
 * the write, or two workstations could take the same number. NewBarcode runs the whole cycle,
 * while SaveNewBarcode leaves the lock and conferma() to its caller.
 */
#include "masterdata/articles/BarcodeInterni.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/Ean13.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "shell/frmLocked.h"

#include <QSet>

namespace bn::articoli {

namespace {

const QString kSezione = QStringLiteral("BARCODE");

// Compares with '0' to '9' directly, because QChar::isDigit would also accept the digits of other
// scripts.
bool prefissoValido(const QString& prefisso) {
    if (prefisso.size() != 3) return false;
    for (QChar c : prefisso)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// A counter that does not start with digits reads as 0.
qint64 leggiContatore() {
    const QString testo = LeggiIni(QStringLiteral("LASTPROGRESSIVO"), QStringLiteral("0"), kSezione).trimmed();
    qint64 n = 0;
    for (QChar c : testo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        n = n * 10 + (c.unicode() - '0');
        // Stopping at the first value above nine digits keeps a long text from overflowing; the
        // oversized result then makes prossimi() report that the numbers are exhausted.
        if (n > 999999999) break;
    }
    return n;
}

} // namespace

std::optional<QString> NumeratoreBarcode::prossimo(db::Connection& conn) {
    const std::optional<QStringList> uno = prossimi(conn, 1);
    if (!uno) return std::nullopt;
    return uno->first();
}

std::optional<QStringList> NumeratoreBarcode::prossimi(db::Connection& conn, int n) {
    if (!m_letto) {
        m_prefisso = LeggiIni(QStringLiteral("PREFISSO"), QStringLiteral("299"), kSezione);
        if (!prefissoValido(m_prefisso)) {
            if (gMsg)
                gMsg->MsgBox(QStringLiteral("Il prefisso dei barcode interni (") + m_prefisso +
                             QStringLiteral(") deve essere di tre cifre"));
            return std::nullopt;
        }
        // Both start equal, so conferma() can tell by their difference whether a number was taken.
        m_ultimo = m_scritto = leggiContatore();
        m_letto = true;
    }
    // With prefix 299 the number 42 gives 299000000042 and then the check digit 2. The zero
    // padding keeps the length fixed, which the BETWEEN in the query below relies on.
    auto codice = [this](qint64 numero) {
        QString corpo = m_prefisso + Format(static_cast<int64_t>(numero), QStringLiteral("000000000"));
        const QString check = CalcolaCheckEan13(corpo);
        return corpo + check;
    };
    QStringList codici;
    // Each pass tries as many numbers as codes are still missing: for 10 codes with 3 of them in
    // use, the second pass reads only the next 3 numbers.
    while (codici.size() < n) {
        const qint64 quanti = n - codici.size();
        // The whole request is refused when the batch would pass the last nine-digit number: at
        // 999999998, two more codes would need 1000000000.
        if (m_ultimo + quanti > 999999999) {
            if (gMsg) gMsg->MsgBox(QStringLiteral("Numerazione barcode interni esaurita"));
            return std::nullopt;
        }
        // The codes of one prefix have one length, so their text order is
        // their numbers' order: one read finds those in use in the range.
        const QString primo = codice(m_ultimo + 1);
        const QString ultimo = codice(m_ultimo + quanti);
        QSet<QString> usati;
        try {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT BC_BARCODE AS CODICE FROM BARCODE WHERE BC_BARCODE BETWEEN ? AND ? "
                                   "UNION SELECT AR_BARCODE FROM ARTICOLI WHERE AR_BARCODE BETWEEN ? AND ?"),
                    conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {primo, ultimo, primo, ultimo});
            for (; !rs.eof(); rs.moveNext()) usati.insert(rs.value(0).toString());
        } catch (const RuntimeError& e) {
            if (gMsg) gMsg->MsgBox(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(" - ") +
                                   e.description());
            return std::nullopt;
        }
        // A number passed over stays taken: it is never offered again.
        for (qint64 i = 0; i < quanti; ++i) {
            const QString c = codice(++m_ultimo);
            if (!usati.contains(c)) codici << c;
        }
    }
    return codici;
}

void NumeratoreBarcode::conferma() {
    if (!m_letto || m_ultimo == m_scritto) return;
    ScriviIni(QStringLiteral("LASTPROGRESSIVO"), QString::number(m_ultimo), kSezione);
    m_scritto = m_ultimo;
}

std::optional<QString> NewBarcode(db::Connection& conn) {
    if (!frmLocked::LockTables(conn, kSezione)) return std::nullopt;
    NumeratoreBarcode numeratore;
    std::optional<QString> codice = numeratore.prossimo(conn);
    // Called even when no code was had, so that numbers passed over before a failure are not tried
    // again; with a bad prefix nothing was read and nothing is written.
    numeratore.conferma();
    try {
        // A failed release is ignored because the number is already recorded and the code can
        // still be returned.
        db::SbloccaTabella(conn, kSezione);
    } catch (const RuntimeError&) {
    }
    return codice;
}

bool SaveNewBarcode(db::Connection& conn, NumeratoreBarcode& numeratore, const QString& articolo,
                    const QString& livello1, const QString& livello2) {
    // A level not used is the empty text, never Null.
    const QString spec1 = livello1.isNull() ? QStringLiteral("") : livello1;
    const QString spec2 = livello2.isNull() ? QStringLiteral("") : livello2;
    const QVariant esiste = conn.scalar(
        QStringLiteral("SELECT 1 FROM BARCODE WHERE BC_ARTICOLO=? AND BC_SPEC1=? AND BC_SPEC2=?"),
        {articolo, spec1, spec2});
    // SELECT 1 cannot yield NULL itself, so a null result means that the pair has no row yet.
    if (!esiste.isNull()) return true;
    const std::optional<QString> codice = numeratore.prossimo(conn);
    if (!codice) return false;
    conn.execute(QStringLiteral("INSERT INTO BARCODE (BC_BARCODE,BC_ARTICOLO,BC_SPEC1,BC_SPEC2,BC_QUANTITA,BC_UMOD) "
                                "VALUES (?,?,?,?,?,?)"),
                 {*codice, articolo, spec1, spec2, 1.0, Clock::now()});
    return true;
}

// The left joins give each article all pairs of its two variant levels. An article with one level
// only has a NULL on the other side and meets neither condition, so it is not listed; DISTINCT
// reduces several missing pairs to one line.
QStringList articoliSenzaBarcode(db::Connection& conn) {
    // The conditions name the derived table's columns, which both engines
    // accept.
    const QString sql = QStringLiteral(
        "SELECT DISTINCT A.AR_CODICE FROM (SELECT ARTICOLI.AR_CODICE, ARTICOLI.AR_BARCODE, ARTSPEC1.AS1_SPEC1, "
        "ARTSPEC2.AS2_SPEC2 FROM ((ARTICOLI LEFT JOIN ARTSPEC1 ON ARTSPEC1.AS1_CODART=ARTICOLI.AR_CODICE) "
        "LEFT JOIN ARTSPEC2 ON ARTSPEC2.AS2_CODART=ARTICOLI.AR_CODICE)) A "
        "LEFT JOIN BARCODE B ON B.BC_ARTICOLO=A.AR_CODICE AND B.BC_SPEC1=A.AS1_SPEC1 AND B.BC_SPEC2=A.AS2_SPEC2 "
        "WHERE (B.BC_BARCODE IS NULL AND A.AS1_SPEC1>'' AND A.AS2_SPEC2>'') "
        "OR (B.BC_BARCODE IS NULL AND A.AS1_SPEC1 IS NULL AND A.AS2_SPEC2 IS NULL AND A.AR_CODICE=A.AR_BARCODE) "
        "ORDER BY A.AR_CODICE");
    QStringList out;
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    for (; !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("AR_CODICE"));
    return out;
}

} // namespace bn::articoli
