#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace bn::db {
class Connection;
}

namespace bn::ristorante {

// Key colours of the table map (VB colour values).
inline constexpr uint32_t kColoreLibero = 0x7F00;
inline constexpr uint32_t kColoreAperto = 0xFF;
inline constexpr uint32_t kColorePreconto = 0x20BFEF;

// One table key: caption, colour and the id of its open document ("" free).
struct TastoTavolo {
    QString caption;
    uint32_t foreColor = kColoreLibero;
    QString tag;
};
using PaginaTavoli = std::array<TastoTavolo, 32>;

// The caption of a page key: "1-32" ... "257-288".
QString CaptionPagina(int32_t pagina);

// The keys of page 0-8 from this store's open-table documents whose
// TV_TAVOLO lies in the page's range as text: each lands on key (n - 1) mod
// 32 of its number n. Throws DbError (the keys are then all free).
PaginaTavoli LeggiPagina(db::Connection& conn, int32_t pagina);

// The key of table `numero` (its caption's number) for the document `id` in
// state `stato`; a free table's key for an empty id.
TastoTavolo TastoDocumento(const QString& numero, const QString& id, const QString& stato);

// Which pages hold at least one open table; a page whose count fails stays
// unmarked.
std::array<bool, 9> SegniPagine(db::Connection& conn);

} // namespace bn::ristorante
