#pragma once

#include "sales/restaurant/ContoTavolo.h"
#include "sales/restaurant/ListaOrdine.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace bn::db {
class Connection;
}

namespace bn::ristorante {

// Kitchen tickets: each dish of a course sent goes to the service printer
// (table PRINTERS) that its product category names.

// One ticket line.
struct Row {
    QString Varianti;
    QString Descrizione;
    float Quantità = 0;
    QString Key;
};

// A keyed list kept in the order of adding; Item takes a key or a 1-based
// position.
template <typename T> class Raccolta {
public:
    long Count() const { return static_cast<long>(m_voci.size()); }
    T* Item(const QString& key) const {
        for (const auto& v : m_voci)
            if (v->Key == key) return v.get();
        return nullptr;
    }
    T* Item(long posizione) const {
        return posizione >= 1 && posizione <= Count() ? m_voci[static_cast<size_t>(posizione - 1)].get() : nullptr;
    }
    void Remove(const QString& key) {
        std::erase_if(m_voci, [&](const std::unique_ptr<T>& v) { return v->Key == key; });
    }
    void Remove(long posizione) {
        if (posizione >= 1 && posizione <= Count()) m_voci.erase(m_voci.begin() + (posizione - 1));
    }
    auto begin() const { return m_voci.begin(); }
    auto end() const { return m_voci.end(); }

protected:
    T& aggiungi(std::unique_ptr<T> v) {
        m_voci.push_back(std::move(v));
        return *m_voci.back();
    }
    std::vector<std::unique_ptr<T>> m_voci;
};

class Rows : public Raccolta<Row> {
public:
    Row& Add(const QString& Key, float Quantità, const QString& Descrizione, const QString& Varianti);
};

// A line of a ticket as printed: text, font and where it starts, in mm
// from the page's top left corner.
struct RigaComanda {
    QString testo;
    QString font;
    double punti = 12;
    bool grassetto = false;
    double xMm = 5;
    double yMm = 5;
};

// The lines of one course for one printer.
class Queue {
public:
    long PrinterID = 0;
    QString Portata;
    QString Tavolo;
    QString Key;
    Rows& righe() { return m_rows; }
    const Rows& righe() const { return m_rows; }

    // The ticket laid out: the table, rules, the course, one line a dish.
    std::vector<RigaComanda> Layout() const;
    // The same as the text lines a serial printer gets.
    QStringList RigheTesto() const;
    // Prints the ticket on the queue's printer; "Stampante non trovata"
    // when PRINTERS has no such printer, another text when the ticket did
    // not go out, empty when it did.
    QString PrintQueue(db::Connection& Conn) const;

private:
    Rows m_rows;
};

class Queues : public Raccolta<Queue> {
public:
    // The queue under Key: a new one, or the one already stored there.
    Queue& Add(const QString& Key, const QString& Tavolo, const QString& Portata, long PrinterID);
};

// The queues of one send, one a printer, in the order the printers first
// occur among the course's dishes.
class PrintersQueue {
public:
    Queues& queues() { return m_queues; }
    const Queues& queues() const { return m_queues; }
    // Prints every queue; the texts of the tickets that did not go out.
    QStringList PrintAll(db::Connection& Conn, bool Cancellazione);

private:
    Queues m_queues;
};

// The queues of a course sent from the window (`tavolo` as its label shows
// it) and the notices for dishes that cannot be routed; the dishes are the
// positions in `righe` the send marked.
PrintersQueue CodePortata(db::Connection& conn, const QString& tavolo, const std::vector<RigaOrdine>& righe,
                          const ListaOrdine::Invio& invio, QStringList& avvisi);

// The installed printer a ticket goes to: the one named as the driver,
// without regard to case, else the default one.
QString StampanteComanda(const QString& driver, const QStringList& installate, const QString& predefinita);

// Width of the rules on a serial ticket, in characters.
inline constexpr int kLarghezzaSeriale = 40;

} // namespace bn::ristorante
