/*
 * Keeps the special offers that articles refer to by code: it checks an offer, lists and reads the
 * stored ones, and saves or deletes them. controllaOfferta is separate from the archive, and
 * salva() does not call it, so a caller must run it first. Reads take no lock, while each write
 * holds the table lock around one transaction. A type other than "Q" is treated as a discount
 * throughout, in the checks as in reading and saving.
 */
#include "masterdata/articles/GruppiOfferta.h"

#include "base/Clock.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "shell/frmLocked.h"

#include <cmath>

namespace bn::articoli {

namespace {

const QString kTabella = QStringLiteral("OFFERTESPECIALI");

// The quantities are whole numbers in the table.
qlonglong intero(double v) { return static_cast<qlonglong>(std::nearbyint(v)); }

// Holds the offers' table lock for one write; released on every path.
class BloccoOfferte {
public:
    // LockTables may return false, and the object then exists without the lock; callers must test
    // preso() before they write.
    explicit BloccoOfferte(db::Connection& conn) : m_conn(conn), m_preso(frmLocked::LockTables(conn, kTabella)) {}
    ~BloccoOfferte() {
        // Only a lock that was really obtained is released.
        if (m_preso) db::SbloccaTabella(m_conn, kTabella);
    }
    bool preso() const { return m_preso; }

private:
    db::Connection& m_conn;
    bool m_preso;
};

} // namespace

// The tests depend on the type. A "Q" offer of 3 pieces with 2 paid passes, while 3 with 3 paid is
// refused because nothing would be free; its discount is not looked at. Otherwise the discount
// must lie strictly between 0 and 100, and the paid quantity is not looked at.
std::optional<RifiutoOfferta> controllaOfferta(const OffertaSpeciale& o) {
    if (o.descrizione.trimmed().isEmpty())
        return RifiutoOfferta{QStringLiteral("Inserire una descrizione per l'offerta"), CampoOfferta::Descrizione};
    if (o.quantita < 2) return RifiutoOfferta{QStringLiteral("La quantità minima è 2 pezzi"), CampoOfferta::Quantita};
    if (o.tipo == QLatin1String("Q")) {
        if (o.quantitaPagata < 1)
            return RifiutoOfferta{QStringLiteral("Inserire una quantità pagata"), CampoOfferta::QuantitaPagata};
        if (o.quantitaPagata >= o.quantita)
            return RifiutoOfferta{QStringLiteral("Inserire una quantità pagata inferiore a quella venduta"),
                                  CampoOfferta::QuantitaPagata};
    } else if (!(o.sconto > 0 && o.sconto < 100)) {
        return RifiutoOfferta{QStringLiteral("Inserire uno sconto valido"), CampoOfferta::Descrizione};
    }
    return std::nullopt;
}

QList<VoceOfferta> ArchivioOfferte::elenco() {
    QList<VoceOfferta> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT OS_CODICE, OS_DESCRIZIONE FROM OFFERTESPECIALI ORDER BY OS_DESCRIZIONE"), m_conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    for (; !rs.eof(); rs.moveNext())
        out.push_back({rs.text(QStringLiteral("OS_DESCRIZIONE")),
                       static_cast<int32_t>(rs.integer(QStringLiteral("OS_CODICE")))});
    return out;
}

std::optional<OffertaSpeciale> ArchivioOfferte::leggi(int32_t codice) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM OFFERTESPECIALI WHERE OS_CODICE=?"), m_conn, db::cursortype::ForwardOnly,
            db::locktype::ReadOnly, {codice});
    if (rs.eof()) return std::nullopt;
    OffertaSpeciale o;
    o.codice = codice;
    o.descrizione = rs.text(QStringLiteral("OS_DESCRIZIONE"));
    // Normalised on reading, so the caller meets only the two known types even if the column is
    // empty or holds something else.
    o.tipo = rs.text(QStringLiteral("OS_TIPO")) == QLatin1String("Q") ? QStringLiteral("Q") : QStringLiteral("S");
    o.quantita = rs.number(QStringLiteral("OS_QUANTITA"));
    o.quantitaPagata = rs.number(QStringLiteral("OS_QUANTITA_PAGATA"));
    o.sconto = rs.number(QStringLiteral("OS_SCONTO"));
    return o;
}

int32_t ArchivioOfferte::salva(const OffertaSpeciale& offerta) {
    // Declared before the transaction and therefore destroyed after it: the lock is still held
    // while the transaction ends, so the next workstation reads a settled table.
    BloccoOfferte blocco(m_conn);
    if (!blocco.preso()) return 0;
    db::Transaction tx(m_conn);
    int32_t codice = offerta.codice;
    // The order must match the placeholders of both statements below; the code is appended last
    // because it closes the UPDATE's WHERE as well as the INSERT's column list.
    const QVariantList valori{offerta.descrizione.trimmed(),
                              offerta.tipo == QLatin1String("Q") ? QStringLiteral("Q") : QStringLiteral("S"),
                              intero(offerta.quantita), offerta.sconto, intero(offerta.quantitaPagata),
                              Clock::now()};
    bool esiste = false;
    // A nonzero code is looked up again because another workstation may have deleted the offer
    // since it was read; the offer is then inserted under a new code.
    if (codice != 0)
        esiste = m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM OFFERTESPECIALI WHERE OS_CODICE=?"), {codice})
                     .toInt() > 0;
    if (esiste) {
        m_conn.execute(QStringLiteral("UPDATE OFFERTESPECIALI SET OS_DESCRIZIONE=?, OS_TIPO=?, OS_QUANTITA=?, "
                                      "OS_SCONTO=?, OS_QUANTITA_PAGATA=?, OS_U_MOD=? WHERE OS_CODICE=?"),
                       valori + QVariantList{codice});
    } else {
        // The lock keeps other workstations out between the read and the
        // insert, so the code is the table's next one.
        const int64_t massimo =
            m_conn.scalar(QStringLiteral("SELECT MAX(OS_CODICE) FROM OFFERTESPECIALI")).toLongLong();
        // MAX over an empty table is NULL and reads as 0, so the first offer gets code 2; with a
        // highest code of 7 the next is 8. Code 0 is never assigned, as it marks an article
        // without an offer.
        codice = static_cast<int32_t>(std::max<int64_t>(massimo, 1) + 1);
        m_conn.execute(QStringLiteral("INSERT INTO OFFERTESPECIALI (OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, OS_SCONTO, "
                                      "OS_QUANTITA_PAGATA, OS_U_MOD, OS_CODICE) VALUES (?,?,?,?,?,?,?)"),
                       valori + QVariantList{codice});
    }
    tx.commit();
    return codice;
}

bool ArchivioOfferte::elimina(int32_t codice) {
    BloccoOfferte blocco(m_conn);
    if (!blocco.preso()) return false;
    db::Transaction tx(m_conn);
    m_conn.execute(QStringLiteral("DELETE FROM OFFERTESPECIALI WHERE OS_CODICE=?"), {codice});
    // Done in the same transaction as the delete, so that no article is left pointing to a missing
    // offer, or to a later one that takes over the freed highest code.
    m_conn.execute(QStringLiteral("UPDATE ARTICOLI SET AR_CODPROMO=0 WHERE AR_CODPROMO=?"), {codice});
    tx.commit();
    return true;
}

} // namespace bn::articoli
