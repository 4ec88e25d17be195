#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The article list of the serial data terminal, Listino.pn: one fixed-width
// record per article, each holding an entry of the barcode index (sorted by
// barcode, pointing at the article's place in code order) and an entry of
// the code-sorted article table.

// A whole number 0..32767 as 2 bytes, low byte first.
QByteArray BinarioInt(int32_t numero);
// The magnitude of a number (null as 0), rounded half to even, as 4 bytes,
// low byte first.
QByteArray BinarioLong(const QVariant& numero);

// What the terminal can hold, from the version and memory of its greeting:
// 7 KB are its own; each article counts 64 bytes on version 1.09 and 86 on
// any other. Negative without a greeting.
struct CapacitaPalmo {
    int32_t lunghezzaRecord = 0;
    int32_t maxArticoli = 0;
};
CapacitaPalmo capacitaPalmo(const QString& versione, int32_t memoriaKB);

// The record length of a version (its first four characters): 64, 74 or 84.
int32_t lunghezzaRecordListino(const QString& versione);

// The largest list the barcode index can point into.
inline constexpr int32_t kMaxArticoliListino = 32767;

enum class SceltaListino {
    Tutti = 0,       // every article
    Movimentati = 2, // stocked in this store's warehouse 0, changed in the last 747 days or in stock
};

struct RichiestaListino {
    QString percorsoListino;  // Listino.pn
    QString percorsoAppoggio; // the side database PALMO.db, created when missing
    QString versione;         // the terminal's version, first four characters
    SceltaListino scelta = SceltaListino::Tutti;
    bool costo = true;        // the price field holds the cost, else the sale price
    int32_t maxArticoli = 0;  // what the terminal holds
    std::function<void(int percento)> avanzamento;
};

enum class EsitoListino {
    Scritto,
    Troppi,      // more articles than the terminal (or the index) holds: nothing written
    SenzaAppoggio, // the side database cannot be opened or created
};

struct RisultatoListino {
    EsitoListino esito = EsitoListino::Scritto;
    int32_t articoli = 0;
};

// Builds Listino.pn from the main connection (this store, warehouse 0 for the
// stock). Each article is listed once; both orders compare codes without
// regard to case. Database failures are raised to the caller with nothing
// written to the list file.
RisultatoListino PreparaListino(db::Connection& conn, const RichiestaListino& richiesta);

} // namespace bn
