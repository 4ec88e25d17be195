#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace bn {
namespace db {
class Connection;
}

namespace articoli {

// In-store EAN-13 codes: PREFISSO of [BARCODE] in banconova.ini (three
// digits, "299" by default), the running counter LASTPROGRESSIVO + 1 in nine
// digits, and the check digit. The counter lives in the INI file that every
// workstation shares, so it is read and advanced only while this workstation
// holds the table lock on BARCODE; a code some article already carries (as
// AR_BARCODE or in BARCODE) is passed over.

// The numbers one holder of the lock on BARCODE takes: the counter is read
// at the first code and written back by conferma(), before the codes' rows
// are committed, so a batch of codes costs one read and one write of the
// shared file while no other workstation can take a number.
class NumeratoreBarcode {
public:
    // The next code. Empty after a notice when the prefix is not three
    // digits, the numbers are exhausted or the database cannot be read.
    std::optional<QString> prossimo(db::Connection& conn);
    // The next n codes, the codes in use passed over, read a batch at a
    // time; empty as prossimo() is.
    std::optional<QStringList> prossimi(db::Connection& conn, int n);
    // Stores the last number taken; nothing when none was taken.
    void conferma();

private:
    bool m_letto = false;
    QString m_prefisso;
    qint64 m_ultimo = 0;
    qint64 m_scritto = 0;
};

// The same, taking and releasing the lock on BARCODE itself; empty when the
// operator gave up waiting for it.
std::optional<QString> NewBarcode(db::Connection& conn);

// Adds the BARCODE row of one variant pair ("" for a level not used) when
// there is none. The caller holds the lock on BARCODE. False when a code
// could not be had; throws DbError when a write fails.
bool SaveNewBarcode(db::Connection& conn, NumeratoreBarcode& numeratore, const QString& articolo,
                    const QString& spec1, const QString& spec2);

// The codes of the articles that miss in-store barcodes: those with both
// variant levels and a pair without a BARCODE row, and those without
// variants whose barcode is their own code; in code order.
QStringList articoliSenzaBarcode(db::Connection& conn);

} // namespace articoli
} // namespace bn
