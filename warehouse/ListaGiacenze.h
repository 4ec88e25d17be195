#pragma once

#include "base/Avanzamento.h"
#include "base/TestiCompatti.h"
#include "base/Currency.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace bn {
namespace db {
class Connection;
}

// What the stock list of this store's warehouse 0 is narrowed by.
struct FiltriGiacenze {
    QString descrizione{};   // part of the description (trimmed here)
    QString parteCodice{};   // part of the article code (trimmed here)
    QString catMer1{};       // first category code; empty for all
    QString catMer2{};       // second category code; empty for all
    QString fornitore{};     // "store code|supplier code"; empty for all
    enum class Segno { Tutte, NonZero, Positive, Negative } segno = Segno::NonZero;
    bool nascosti = false;   // list articles marked hidden too
    bool udmVendita = false; // quantities in the sale unit
};

enum class CostoValore { Listino, Medio, UltimoCarico };

struct QueryGiacenze {
    QString sql;
    QVariantList params;
};

// The stock query: one line per stock row of the store's warehouse 0 whose
// article is neither a kit nor a service. Every typed value is bound; the
// description and code fragments stay LIKE patterns.
// The order terms are the engine's case-blind forms of AR_DESCRIZIONE and
// AR_CODICE (db::Connection::caseBlindOrder).
QueryGiacenze queryGiacenze(const FiltriGiacenze& filtri, const QString& codPV,
                            const QString& ordineDescrizione = QStringLiteral("AR_DESCRIZIONE"),
                            const QString& ordineCodice = QStringLiteral("AR_CODICE"));

// One stock row as read (nulls already 0 or empty).
struct RigaGiacenza {
    QString codice, descrizione, spec1, spec2;
    double qEsi = 0, qOrd = 0, udmRel = 0;
    int decimali = 0;
    Currency costo, costoMedio, costoUltimo;
};

// One line of the list, as shown, with the numbers behind its texts.
struct LineaGiacenza {
    QString codice, descrizione, spec1, spec2, qEsi, valore, qOrd;
    double numEsi = 0, numOrd = 0;
    Currency numValore;
};

// "#,##0" with as many decimals as the unit has.
QString formatoQuantitaUdm(int decimali);
// The value of the quantity on hand (always in the purchase unit).
Currency valoreGiacenza(const RigaGiacenza& r, CostoValore costo);
LineaGiacenza lineaGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta);
// The same figures without the texts.
LineaGiacenza figureGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta);

// The value of a line as its text shows it, rounded by the format: what the
// total adds.
Currency valoreMostrato(Currency valore, const QString& formatoValuta);

// The lines of a list, kept compact: a list of a million lines holds its
// codes and descriptions in one buffer and its figures as numbers; a line's
// texts are made when it is shown, printed or read.
class ElencoGiacenze {
public:
    size_t size() const { return m_righe.size(); }
    bool empty() const { return m_righe.empty(); }
    LineaGiacenza operator[](size_t i) const;
    void push_back(const LineaGiacenza& l, int decimali);
    void reserve(size_t n);

    // The list's seven columns (codice, descrizione, the two variants,
    // q.esist., valore esist., q.ord.) and, for 4 to 6, the numbers behind.
    QString testo(size_t i, int colonna) const;
    double numero(size_t i, int colonna) const;

    class const_iterator {
    public:
        const_iterator(const ElencoGiacenze* e, size_t i) : m_e(e), m_i(i) {}
        LineaGiacenza operator*() const { return (*m_e)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const ElencoGiacenze* m_e;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    Currency totale; // the sum of the values as shown, each rounded by the format
    QString formatoValuta = QStringLiteral("#,##0.00");

    // Appends the lines of another list (its total too).
    void aggiungi(const ElencoGiacenze& altre);

private:
    struct Riga {
        TestiCompatti::Rif codice, descrizione;
        uint32_t spec1 = 0, spec2 = 0; // shared texts
        int32_t decimali = 0;
        double esi = 0, ord = 0;
        Currency valore;
    };
    QString formatoQuantita(int decimali) const;

    std::vector<Riga> m_righe;
    TestiCompatti m_testi;
    VociCondivise m_voci;
};

// Runs the query on the connection and builds the lines; a database failure
// throws db::DbError. `avanzamento` hears of the lines as they are read and
// may stop the read: the result is then empty, and `fermata` (if given) set.
ElencoGiacenze leggiGiacenze(db::Connection& conn, const FiltriGiacenze& filtri, CostoValore costo,
                             const QString& codPV, const QString& formatoValuta, const Avanzamento& avanzamento = {},
                             bool* fermata = nullptr);

// The rows a page of the stock list holds.
constexpr int kRighePaginaGiacenze = 2000;

// Where a stock list read a page at a time stands: its filters, the part of
// the order (-1 once every row is read) and the key of the last row read.
struct PagineGiacenze {
    FiltriGiacenze filtri{};
    CostoValore costo = CostoValore::Medio;
    QString codPV{};
    QString formatoValuta = QStringLiteral("#,##0.00");
    int fase = 0;
    QVariantList dopo{};
    bool completa() const { return fase < 0; }
};

// Whether the engine reads the list a page at a time (both the embedded
// one and the server, walking the articles' description index); elsewhere
// it is read whole.
bool giacenzeAPagine(const db::Connection& conn);

// Reads up to `righe` more lines of the list, in the order of leggiGiacenze,
// appending them (and their values to the total) to `out`; the lines read,
// 0 once the list is complete. Throws on a database failure (the place kept).
size_t leggiPaginaGiacenze(db::Connection& conn, PagineGiacenze& pagine, ElencoGiacenze& out,
                           int righe = kRighePaginaGiacenze);

// Whether the rest of a list read in part is better read at once
// (leggiRestoGiacenze) than page by page: on the server a page starts a new
// walk of the index, and a million lines are hundreds of them.
bool restoGiacenzeInUnaLettura(const db::Connection& conn);
// Reads every line left in one sorted read, appending them (and their
// values to the total) to `out`; false when the owner stopped it through
// `avanzamento` (nothing added, the place kept). Throws on a database
// failure (the place kept).
bool leggiRestoGiacenze(db::Connection& conn, PagineGiacenze& pagine, ElencoGiacenze& out,
                        const Avanzamento& avanzamento = {});

// The list's total walked in steps: each call adds the values of up to
// `righe` more lines to `totale`; true once the last line is in. The walk
// keeps its own place in `pagine` (a fresh one, not the list's pages).
bool passoTotaleGiacenze(db::Connection& conn, PagineGiacenze& pagine, Currency& totale, int righe);

// The list's total read on the server by a thread of its own, on its own
// connection to the same database, in one read with no order, while the
// window stays free. Not started (avviata() false) where a second
// connection would not see what the caller sees: another engine, or a
// transaction of the caller's. A read that fails or cannot connect ends as
// Ripiego: the caller walks the total in steps instead, and any failure
// shows there. Destroyed, it stops the read and waits for the thread.
class TotaleGiacenzeInParallelo {
public:
    enum class Stato { InCorso, Fatto, Ripiego };
    TotaleGiacenzeInParallelo(const db::Connection& conn, const PagineGiacenze& pagine);
    ~TotaleGiacenzeInParallelo();
    TotaleGiacenzeInParallelo(const TotaleGiacenzeInParallelo&) = delete;
    TotaleGiacenzeInParallelo& operator=(const TotaleGiacenzeInParallelo&) = delete;

    bool avviata() const { return m_avviata; }
    Stato stato() const { return m_stato.load(); }
    // The total, once Fatto.
    Currency totale() const { return m_totale; }

private:
    PagineGiacenze m_pagine;
    Currency m_totale;
    std::atomic<Stato> m_stato{Stato::InCorso};
    std::atomic<bool> m_ferma{false};
    bool m_avviata = false;
    std::thread m_thread;
};

} // namespace bn
