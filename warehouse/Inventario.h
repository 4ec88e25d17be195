#pragma once

#include "base/Avanzamento.h"
#include "base/TestiCompatti.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// One row of the inventory list: a stock row of this store's warehouse 0
// with its count (0 when not counted).
struct RigaListaInventario {
    QString codice;
    QString descrizione;
    QString desSpec1;
    QString desSpec2;
    double risultante = 0; // MG_Q_ESI
    double contata = 0;    // IN_Q_CONT
    QString spec1;
    QString spec2;
    QString udmAcquisto;
};

// The inventory list as the window holds it: a million rows kept compact
// (the codes and descriptions in one buffer, the variants and units, which
// repeat, each once), handed out as rows by value.
class ListaInventario {
public:
    ListaInventario() = default;
    explicit ListaInventario(size_t righe);

    size_t size() const { return m_righe.size(); }
    bool empty() const { return m_righe.empty(); }
    RigaListaInventario operator[](size_t i) const;
    void push_back(const RigaListaInventario& r);
    void imposta(size_t i, const RigaListaInventario& r);
    void erase(size_t i);
    void clear();
    void reserve(size_t n);

    // The list's columns as the window shows them: codice, descrizione, the
    // two variants' descriptions, q.risult., q.contata, the two variant
    // codes and the purchase unit.
    QString testo(size_t i, int colonna) const;
    // The first row of the code and variants, letter case ignored; -1.
    int trova(const QString& codice, const QString& spec1, const QString& spec2) const;
    // Reorders the rows by a column (numbers by value, texts without regard
    // to case), the order of equal rows kept.
    void ordina(int colonna, bool crescente);

    // A list read page by page (apriListaInventario) holds the pages read so
    // far, then the rows confirmations added; complete once the last page
    // is in, or when read whole.
    bool completa() const { return m_fase < 0; }
    // The rows read from pages (the confirmations' rows follow them).
    size_t righeDaPagine() const { return m_caricate; }

    class const_iterator {
    public:
        const_iterator(const ListaInventario* l, size_t i) : m_l(l), m_i(i) {}
        RigaListaInventario operator*() const { return (*m_l)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const ListaInventario* m_l;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Riga {
        TestiCompatti::Rif codice, descrizione;
        uint32_t desSpec1 = 0, desSpec2 = 0, spec1 = 0, spec2 = 0, udm = 0; // shared texts
        double risultante = 0;
        double contata = 0;
    };
    Riga compatta(const RigaListaInventario& r);
    void inserisciPagina(const std::vector<RigaListaInventario>& righe);
    QString codice(const Riga& r) const;
    QString descrizione(const Riga& r) const;

    std::vector<Riga> m_righe;
    TestiCompatti m_testi;
    VociCondivise m_voci;

    // Where the next page starts: the part of the order (-1 once complete)
    // and the sort key of the last row read (empty at the part's start).
    friend size_t leggiPaginaInventario(db::Connection& conn, ListaInventario& lista);
    friend ListaInventario apriListaInventario(db::Connection& conn, const Avanzamento& avanzamento, bool* fermata,
                                               int righePerPagina);
    friend bool completaListaInventario(db::Connection& conn, ListaInventario& lista, const Avanzamento& avanzamento);
    friend bool nellePagineDaLeggere(db::Connection& conn, const ListaInventario& lista, const QString& codice,
                                     const QString& spec1, const QString& spec2);
    int m_fase = -1;
    QVariantList m_dopo;
    size_t m_caricate = 0; // rows from pages; those after came from confirmations
    int m_righePerPagina = 0;
};

enum class FiltroInventario { Tutti = 0, Codice = 1, Descrizione = 2 };

// The list: every stock row of this store's (gCodPV) warehouse 0 whose
// article has no components, with its count matched on code and both
// variants (a missing variant equal to an empty one), by description, code
// and variants. The filter text is a pattern contained in the counted code
// or in the description, letter case ignored. A counted article without
// such a stock row is not listed.
// `avanzamento` hears of the rows as they are read and may stop the read:
// the list is then empty and `fermata` (when given) set.
ListaInventario leggiListaInventario(db::Connection& conn, FiltroInventario filtro, const QString& testo,
                                     const Avanzamento& avanzamento = {}, bool* fermata = nullptr);

// The rows the list of every stock row (no filter) reads at a time.
constexpr int kRighePaginaInventario = 2000;

// The same list and order as leggiListaInventario without a filter, read a
// page at a time (walking the articles' description index, so that a
// million stock rows open at once): the first page now, the next ones
// through leggiPaginaInventario as the view scrolls. Any other engine reads
// the list whole, `avanzamento` and `fermata` as there.
ListaInventario apriListaInventario(db::Connection& conn, const Avanzamento& avanzamento = {},
                                    bool* fermata = nullptr, int righePerPagina = kRighePaginaInventario);
// Reads the next page into the list, before the rows confirmations added;
// the rows read, 0 once the list is complete. Throws on a database failure
// (the list as it was).
size_t leggiPaginaInventario(db::Connection& conn, ListaInventario& lista);
// Whether the key (code and variants, letter case ignored) is a stock row
// of the list on a page not read yet. Throws on a database failure.
bool nellePagineDaLeggere(db::Connection& conn, const ListaInventario& lista, const QString& codice,
                          const QString& spec1, const QString& spec2);
// Reads every page left (on the server in one sorted read); false when the
// owner stopped it (the pages read before stay).
bool completaListaInventario(db::Connection& conn, ListaInventario& lista, const Avanzamento& avanzamento = {});

// The entry panel as the confirmation reads it.
struct VoceInventario {
    QString codice{};
    QString descrizione{};
    QString spec1{}; // the chosen variant codes, empty when none
    QString spec2{};
    QString desSpec1{}; // the chosen variants' descriptions
    QString desSpec2{};
    QString quantita{}; // as typed, read with either decimal separator
};

// Tests force a failure at a named step: "lettura", "scrittura", "commit"
// (confirming); "cancellazione", "caricamento", "commit" (a new count).
using GuastoInventario = std::function<void(const char* passo)>;

struct EsitoConferma {
    bool salvata = false;
    // The list row confirmed (appended when none matched); -1 when the
    // row is on a page of the list not read yet, which shows the new count
    // when it is read.
    int riga = -1;
    int32_t numeroErrore = 0;
    QString errore;
    int varianteMancante = 0; // 1 or 2: the variant level the article has and the entry lacks
};

// Whether a typed quantity reads as a number: digits with either decimal
// separator and a leading sign, or nothing (a count of 0). The number
// reader skips any other character, so "abc" would count 0 and "1a2" 12.
bool quantitaInventarioValida(const QString& testo);

// The variant level an article is counted by that an entry leaves out: 1 or
// 2 when the article has a list of variants of that level and the entry
// names none of it, 0 otherwise (an article without variant lists, or a code
// of no article, is counted as it stands). Throws on a database failure.
int varianteMancante(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2);

// Confirms the entry into the list and the stored count, in one transaction.
// A quantity that is no number is refused with "Quantità non valida" and
// nothing changes; so is an article with variants counted without them
// ("Indicare" and the level's name): its count would load stock under no
// variant at all.
// With a selected row (selezionata >= 0) the typed quantity replaces that
// row's count and the stored row moves to the entry's code and variants.
// Without one the quantity is added to the stored count of the entry's key,
// read again inside the transaction so that a count stored meanwhile by a
// terminal or another workstation is kept; the list row is the first whose
// code and variants match, letter case ignored, or a new one. A failure
// leaves the stored count and the list as they were.
EsitoConferma confermaRigaInventario(db::Connection& conn, ListaInventario& lista, int selezionata,
                                     const VoceInventario& voce, const GuastoInventario& guasto = {});

// Starts a new count in one transaction: every counted row is deleted and,
// when esistenze, each stock row of this store's warehouse 0 above zero
// becomes a counted row with that quantity, so that the count applied
// unchanged leaves the stock of every warehouse as it was. A failure leaves
// the old count; the error is raised to the caller.
void nuovoInventario(db::Connection& conn, bool esistenze, const GuastoInventario& guasto = {});

} // namespace bn
