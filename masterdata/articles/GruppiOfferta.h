#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace articoli {

// One row of OFFERTESPECIALI: "Q" take OS_QUANTITA pay OS_QUANTITA_PAGATA,
// "S" OS_SCONTO percent off from OS_QUANTITA pieces.
struct OffertaSpeciale {
    int32_t codice = 0;
    QString descrizione;
    QString tipo = QStringLiteral("Q");
    double quantita = 0;
    double quantitaPagata = 0;
    double sconto = 0;
};

// Where a refused offer sends the focus.
enum class CampoOfferta { Descrizione, Quantita, QuantitaPagata };

struct RifiutoOfferta {
    QString messaggio;
    CampoOfferta campo;
};

// The save's checks, in their order; nothing when the offer may be stored.
std::optional<RifiutoOfferta> controllaOfferta(const OffertaSpeciale& o);

struct VoceOfferta {
    QString descrizione;
    int32_t codice = 0;
};

// The offers table. Reads and writes report database failures as
// RuntimeError.
class ArchivioOfferte {
public:
    explicit ArchivioOfferte(db::Connection& conn) : m_conn(conn) {}

    // The list in description order.
    QList<VoceOfferta> elenco();
    std::optional<OffertaSpeciale> leggi(int32_t codice);

    // Stores the offer while this workstation holds the OFFERTESPECIALI
    // lock: a code of 0, or one whose row is gone, gets a new code, the
    // table's highest (at least 1) plus one, chosen and stored in the same
    // transaction. The stored code, or 0 when the operator gave up waiting
    // for the lock. An unknown type is stored as "S".
    int32_t salva(const OffertaSpeciale& offerta);

    // Removes the offer and takes it off every article that had it, in one
    // transaction under the same lock; false when the wait was given up.
    bool elimina(int32_t codice);

private:
    db::Connection& m_conn;
};

} // namespace articoli
} // namespace bn
