#include "warehouse/Inventario.h"
#include "warehouse/ChiaveArticoli.h"

#include "base/VbFormat.h"
#include "db/LetturaRighe.h"

#include <QStringView>

#include <algorithm>
#include <numeric>

#include "base/Clock.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"

namespace bn {

ListaInventario::ListaInventario(size_t righe) {
    for (size_t i = 0; i < righe; ++i) push_back({});
}

ListaInventario::Riga ListaInventario::compatta(const RigaListaInventario& r) {
    Riga c;
    c.codice = m_testi.aggiungi(r.codice);
    c.descrizione = m_testi.aggiungi(r.descrizione);
    c.desSpec1 = m_voci.numero(r.desSpec1);
    c.desSpec2 = m_voci.numero(r.desSpec2);
    c.spec1 = m_voci.numero(r.spec1);
    c.spec2 = m_voci.numero(r.spec2);
    c.udm = m_voci.numero(r.udmAcquisto);
    c.risultante = r.risultante;
    c.contata = r.contata;
    return c;
}

QString ListaInventario::codice(const Riga& r) const {
    return m_testi.testo(r.codice);
}

QString ListaInventario::descrizione(const Riga& r) const {
    return m_testi.testo(r.descrizione);
}

RigaListaInventario ListaInventario::operator[](size_t i) const {
    const Riga& r = m_righe.at(i);
    RigaListaInventario out;
    out.codice = codice(r);
    out.descrizione = descrizione(r);
    out.desSpec1 = m_voci.testo(r.desSpec1);
    out.desSpec2 = m_voci.testo(r.desSpec2);
    out.risultante = r.risultante;
    out.contata = r.contata;
    out.spec1 = m_voci.testo(r.spec1);
    out.spec2 = m_voci.testo(r.spec2);
    out.udmAcquisto = m_voci.testo(r.udm);
    return out;
}

void ListaInventario::push_back(const RigaListaInventario& r) {
    m_righe.push_back(compatta(r));
}

void ListaInventario::imposta(size_t i, const RigaListaInventario& r) {
    // The old texts stay behind in the buffer: one row's worth.
    m_righe.at(i) = compatta(r);
}

void ListaInventario::inserisciPagina(const std::vector<RigaListaInventario>& righe) {
    std::vector<Riga> nuove;
    nuove.reserve(righe.size());
    for (const RigaListaInventario& r : righe) nuove.push_back(compatta(r));
    m_righe.insert(m_righe.begin() + static_cast<std::ptrdiff_t>(m_caricate), nuove.begin(), nuove.end());
    m_caricate += nuove.size();
}

void ListaInventario::erase(size_t i) {
    if (i >= m_righe.size()) return;
    m_righe.erase(m_righe.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < m_caricate) --m_caricate;
}

void ListaInventario::clear() {
    m_fase = -1;
    m_dopo.clear();
    m_caricate = 0;
    m_righe.clear();
    m_righe.shrink_to_fit();
    m_testi.svuota();
    m_voci.svuota();
}

void ListaInventario::reserve(size_t n) {
    m_righe.reserve(n);
    m_testi.riserva(n * 40);
}

QString ListaInventario::testo(size_t i, int colonna) const {
    if (i >= m_righe.size()) return {};
    const Riga& r = m_righe[i];
    switch (colonna) {
    case 0: return codice(r);
    case 1: return descrizione(r);
    case 2: return m_voci.testo(r.desSpec1);
    case 3: return m_voci.testo(r.desSpec2);
    case 4: return CStr(r.risultante);
    case 5: return CStr(r.contata);
    case 6: return m_voci.testo(r.spec1);
    case 7: return m_voci.testo(r.spec2);
    case 8: return m_voci.testo(r.udm);
    default: return {};
    }
}

int ListaInventario::trova(const QString& cod, const QString& spec1, const QString& spec2) const {
    for (size_t i = 0; i < m_righe.size(); ++i) {
        const Riga& r = m_righe[i];
        const QStringView c = m_testi.vista(r.codice);
        if (c.compare(cod, Qt::CaseInsensitive) == 0 &&
            m_voci.testo(r.spec1).compare(spec1, Qt::CaseInsensitive) == 0 &&
            m_voci.testo(r.spec2).compare(spec2, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void ListaInventario::ordina(int colonna, bool crescente) {
    // The list sorts on the texts it shows, quantities too.
    std::vector<QString> numeri;
    if (colonna == 4 || colonna == 5) {
        numeri.reserve(m_righe.size());
        for (const Riga& r : m_righe) numeri.push_back(CStr(colonna == 4 ? r.risultante : r.contata));
    }
    const auto chiave = [&](uint32_t i) -> QStringView {
        const Riga& r = m_righe[i];
        switch (colonna) {
        case 0: return m_testi.vista(r.codice);
        case 1: return m_testi.vista(r.descrizione);
        case 2: return m_voci.testo(r.desSpec1);
        case 3: return m_voci.testo(r.desSpec2);
        case 4:
        case 5: return numeri[i];
        case 6: return m_voci.testo(r.spec1);
        case 7: return m_voci.testo(r.spec2);
        case 8: return m_voci.testo(r.udm);
        default: return {};
        }
    };
    std::vector<uint32_t> ordine(m_righe.size());
    std::iota(ordine.begin(), ordine.end(), 0u);
    std::stable_sort(ordine.begin(), ordine.end(), [&](uint32_t a, uint32_t b) {
        return crescente ? chiave(a).compare(chiave(b)) < 0 : chiave(b).compare(chiave(a)) < 0;
    });
    std::vector<Riga> nuove;
    nuove.reserve(m_righe.size());
    for (const uint32_t i : ordine) nuove.push_back(m_righe[i]);
    m_righe = std::move(nuove);
}

namespace {

// The columns both reads take, by their place.
const QLatin1String kColonneInventario("MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, SP1_DESCRIZIONE, "
                                           "SP2_DESCRIZIONE, AR_DESCRIZIONE, AR_UDM_ACQ, IN_Q_CONT");

RigaListaInventario rigaLetta(const db::RigaLetta& r) {
    RigaListaInventario riga;
    riga.codice = r.testo(0);
    riga.spec1 = r.testo(1);
    riga.spec2 = r.testo(2);
    riga.risultante = r.numero(3);
    riga.desSpec1 = r.testo(4);
    riga.desSpec2 = r.testo(5);
    riga.descrizione = r.testo(6);
    riga.udmAcquisto = r.testo(7);
    riga.contata = r.numero(8);
    return riga;
}

} // namespace

namespace {

// The list's query with its filter and order; `resto`, when given, narrows
// it further.
QString sqlListaInventario(db::Connection& conn, FiltroInventario filtro, const QString& testo, QVariantList& params,
                           const QString& resto = {}) {
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    // On the server the variants are matched by their folded codes.
    // Compared as case-blind texts, the variant tables (empty in most
    // shops) were scanned again for every stock row after the sort; folded,
    // they are hashed once and joined before it. Folding both sides matches
    // what the case-blind type matches.
    const QString variante1 = server ? QStringLiteral("lower(MAGAZZINO.MG_SPECIF1::text)=lower(SPEC1.SP1_ID::text)")
                                     : QStringLiteral("MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID");
    const QString variante2 = server ? QStringLiteral("lower(MAGAZZINO.MG_SPECIF2::text)=lower(SPEC2.SP2_ID::text)")
                                     : QStringLiteral("MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID");
    QString sql = QStringLiteral("SELECT ") + kColonneInventario +
                  QStringLiteral(" FROM (((ARTICOLI LEFT JOIN MAGAZZINO ON "
                                 "MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE) "
                                 "LEFT JOIN SPEC1 ON %1) "
                                 "LEFT JOIN SPEC2 ON %2) "
                                 "LEFT JOIN INVENTARIO ON INVENTARIO.IN_CODICE=MAGAZZINO.MG_CODART "
                                 "AND COALESCE(INVENTARIO.IN_SPEC1,'')=COALESCE(MAGAZZINO.MG_SPECIF1,'')%3 "
                                 "AND COALESCE(INVENTARIO.IN_SPEC2,'')=COALESCE(MAGAZZINO.MG_SPECIF2,'')%3 "
                                 "WHERE AR_HASDB=0 AND MG_CODPV=? AND MG_NUMMAG=0")
                      .arg(variante1, variante2,
                           // COALESCE drops the case-blind collation of the columns there.
                           server ? QString() : QStringLiteral(" COLLATE NOCASE"));
    params = {gCodPV};
    // The text is a bound pattern: an apostrophe is just a character.
    const QString modello = QStringLiteral("%") + testo.toUpper() + QStringLiteral("%");
    if (filtro == FiltroInventario::Codice) sql += QStringLiteral(" AND UPPER(IN_CODICE) LIKE ?");
    // On the embedded engine the articles are searched first, through the
    // narrow index of descriptions, then their stock rows by key, instead of
    // reading the article of every stock row; IN compares codes as the join
    // does. The server scans the articles either way.
    // A pattern of plain ASCII is matched with letters folded byte by byte
    // (the embedded engine's LIKE; on the server, folding each description
    // through the locale took most of the scan). Any other pattern is
    // matched on descriptions put in capitals by Unicode's rules, as the
    // pattern is, so that "caffè" finds "CAFFÈ" on both engines.
    if (filtro == FiltroInventario::Descrizione) {
        const bool ascii =
            std::all_of(modello.cbegin(), modello.cend(), [](QChar c) { return c.unicode() < 0x80; });
        const QString descrizione = !ascii ? conn.upperText(QStringLiteral("AR_DESCRIZIONE"))
                                    : server ? QStringLiteral("UPPER(AR_DESCRIZIONE::text COLLATE \"C\")")
                                             : QStringLiteral("AR_DESCRIZIONE");
        sql += (server ? QStringLiteral(" AND %1 LIKE ?")
                       : QStringLiteral(" AND MG_CODART IN (SELECT AR_CODICE FROM ARTICOLI WHERE %1 LIKE ?)"))
                   .arg(descrizione);
    }
    if (filtro != FiltroInventario::Tutti)
        params << modello;
    if (!resto.isEmpty()) sql += QStringLiteral(" AND (") + resto + QLatin1Char(')');
    // On the server the case-blind type would fold both sides at every
    // comparison of the sort; each value folded once gives the same order.
    QStringList ordine;
    for (const char* colonna : {"AR_DESCRIZIONE", "MG_CODART", "MG_SPECIF1", "MG_SPECIF2"})
        ordine << conn.caseBlindOrder(QString::fromLatin1(colonna));
    sql += QStringLiteral(" ORDER BY ") + ordine.join(QStringLiteral(", "));
    return sql;
}

} // namespace

ListaInventario leggiListaInventario(db::Connection& conn, FiltroInventario filtro, const QString& testo,
                                     const Avanzamento& avanzamento, bool* fermata) {
    QVariantList params;
    const QString sql = sqlListaInventario(conn, filtro, testo, params);

    ListaInventario lista;
    if (fermata) *fermata = false;
    PassiAvanzamento passi(avanzamento);
    if (!passi.chiedi()) {
        if (fermata) *fermata = true;
        return lista;
    }
    const bool letta = db::leggiRigheLette(
        conn, sql, params,
        [&](const db::RigaLetta& r) {
            if (lista.empty() && r.conteggio() > 0) {
                lista.reserve(static_cast<size_t>(r.conteggio()));
                passi.setTotale(r.conteggio());
            }
            if (!passi.passo()) return false;
            lista.push_back(rigaLetta(r));
            return true;
        },
        [&] { lista.clear(); });
    if (!letta) {
        lista.clear();
        if (fermata) *fermata = true;
    }
    return lista;
}

namespace {

// The pages of the list of every row. On the embedded engine ARTICOLI is
// named first so that the walk follows its description index.
QString daPagine(bool server) {
    if (server)
        return QStringLiteral(" FROM ARTICOLI JOIN MAGAZZINO ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE "
                              "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID "
                              "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID "
                              "LEFT JOIN INVENTARIO ON INVENTARIO.IN_CODICE=MAGAZZINO.MG_CODART "
                              "AND COALESCE(INVENTARIO.IN_SPEC1,'')=COALESCE(MAGAZZINO.MG_SPECIF1,'') "
                              "AND COALESCE(INVENTARIO.IN_SPEC2,'')=COALESCE(MAGAZZINO.MG_SPECIF2,'') "
                              "WHERE AR_HASDB=0 AND MG_CODPV=? AND MG_NUMMAG=0");
    return QStringLiteral(" FROM ARTICOLI CROSS JOIN MAGAZZINO ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE "
                          "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID "
                          "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID "
                          "LEFT JOIN INVENTARIO ON INVENTARIO.IN_CODICE=MAGAZZINO.MG_CODART "
                          "AND COALESCE(INVENTARIO.IN_SPEC1,'')=COALESCE(MAGAZZINO.MG_SPECIF1,'') COLLATE NOCASE "
                          "AND COALESCE(INVENTARIO.IN_SPEC2,'')=COALESCE(MAGAZZINO.MG_SPECIF2,'') COLLATE NOCASE "
                          "WHERE AR_HASDB=0 AND MG_CODPV=? AND MG_NUMMAG=0");
}
bool server(const db::Connection& conn) { return conn.engine() == db::Engine::PostgreSQL; }

} // namespace

ListaInventario apriListaInventario(db::Connection& conn, const Avanzamento& avanzamento, bool* fermata,
                                    int righePerPagina) {
    if (conn.engine() != db::Engine::SQLite && !server(conn))
        return leggiListaInventario(conn, FiltroInventario::Tutti, QString(), avanzamento, fermata);
    if (fermata) *fermata = false;
    ListaInventario lista;
    lista.m_fase = 0;
    lista.m_righePerPagina = std::max(1, righePerPagina);
    leggiPaginaInventario(conn, lista);
    return lista;
}

size_t leggiPaginaInventario(db::Connection& conn, ListaInventario& lista) {
    size_t lette = 0;
    // A page may end one part and begin the next.
    while (!lista.completa() && lette < static_cast<size_t>(lista.m_righePerPagina)) {
        const size_t chieste = static_cast<size_t>(lista.m_righePerPagina) - lette;
        const bool pg = server(conn);
        const CondizioneChiave dopo = dopoLaChiaveArticoli(lista.m_fase, lista.m_dopo, pg);
        const QString sql = QStringLiteral("SELECT ") + kColonneInventario + QStringLiteral(", AR_CODICE") +
                            daPagine(pg) + QStringLiteral(" AND ") + dopo.sql + QStringLiteral(" ORDER BY ") +
                            ordineChiaveArticoli(lista.m_fase, pg) + QStringLiteral(" LIMIT ") +
                            QString::number(chieste);
        std::vector<RigaListaInventario> pagina;
        QVariantList ultima;
        db::leggiRigheLette(
            conn, sql, QVariantList{gCodPV} + dopo.valori,
            [&](const db::RigaLetta& r) {
                pagina.push_back(rigaLetta(r));
                ultima = {testoChiaveArticoli(r.testo(6)), testoChiaveArticoli(r.testo(9)),
                          testoChiaveArticoli(r.testo(1)), testoChiaveArticoli(r.testo(2))};
                return true;
            },
            [&] { pagina.clear(); });
        lista.inserisciPagina(pagina);
        lette += pagina.size();
        dopoLaPaginaArticoli(lista.m_fase, lista.m_dopo, pagina.size(), chieste, ultima);
    }
    return lette;
}

bool nellePagineDaLeggere(db::Connection& conn, const ListaInventario& lista, const QString& codice,
                          const QString& spec1, const QString& spec2) {
    if (lista.completa()) return false;
    // The rest of the current part and every part after it.
    const CondizioneChiave dopo = restoChiaveArticoli(lista.m_fase, lista.m_dopo, server(conn));
    const QString& resto = dopo.sql;
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI JOIN MAGAZZINO ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE "
                                      "WHERE AR_HASDB=0 AND MG_CODPV=? AND MG_NUMMAG=0 AND AR_CODICE=? AND "
                                      "MG_CODART=? AND MG_SPECIF1=? AND MG_SPECIF2=? AND (") +
                           resto + QLatin1Char(')'),
                       QVariantList{gCodPV, codice, codice, spec1, spec2} + dopo.valori)
               .toInt() > 0;
}

bool completaListaInventario(db::Connection& conn, ListaInventario& lista, const Avanzamento& avanzamento) {
    if (!lista.completa() && server(conn)) {
        // The server reads the rest in one sorted read: page by page, a
        // million rows took hundreds of walks of the index, each with its
        // own start.
        const CondizioneChiave resto = restoChiaveArticoli(lista.m_fase, lista.m_dopo, true);
        QVariantList params;
        const QString sql = sqlListaInventario(conn, FiltroInventario::Tutti, QString(), params, resto.sql);
        const size_t inizio = lista.m_caricate;
        const int fase = lista.m_fase;
        const QVariantList dopo = lista.m_dopo;
        std::vector<RigaListaInventario> blocco;
        const auto versa = [&] {
            lista.inserisciPagina(blocco);
            blocco.clear();
        };
        const auto scarta = [&] {
            blocco.clear();
            lista.m_righe.erase(lista.m_righe.begin() + static_cast<std::ptrdiff_t>(inizio),
                                lista.m_righe.begin() + static_cast<std::ptrdiff_t>(lista.m_caricate));
            lista.m_caricate = inizio;
        };
        const auto annulla = [&] {
            scarta();
            lista.m_fase = fase;
            lista.m_dopo = dopo;
        };
        // Complete meanwhile, so that the view, scrolled while the progress
        // window runs, reads no page of its own in the middle of this read.
        lista.m_fase = -1;
        lista.m_dopo.clear();
        PassiAvanzamento passi(avanzamento);
        if (!passi.chiedi()) {
            annulla();
            return false;
        }
        bool letta = false;
        try {
            letta = db::leggiRigheLette(
                conn, sql, params + resto.valori,
                [&](const db::RigaLetta& r) {
                    if (lista.m_caricate == inizio && blocco.empty() && r.conteggio() > 0) {
                        lista.reserve(lista.size() + static_cast<size_t>(r.conteggio()));
                        passi.setTotale(r.conteggio());
                    }
                    if (!passi.passo()) return false;
                    // Compacted a block at a time, not held as a million rows of texts.
                    blocco.push_back(rigaLetta(r));
                    if (blocco.size() >= static_cast<size_t>(kRighePaginaInventario)) versa();
                    return true;
                },
                scarta);
        } catch (...) {
            annulla();
            throw;
        }
        if (!letta) {
            // The pages read before stay; the rest can be read again.
            annulla();
            return false;
        }
        versa();
        return true;
    }
    while (!lista.completa()) {
        if (avanzamento && !avanzamento(static_cast<qint64>(lista.size()), 0)) return false;
        leggiPaginaInventario(conn, lista);
    }
    return true;
}

namespace {

// A stored count's key, compared as the unique index compares it: without
// regard to case. On the embedded engine COALESCE drops the columns' own
// case-blind collation, so it is named; otherwise a count stored as "m" was
// not found for "M", and the insert that followed broke the index.
QString testoChiave(const db::Connection& conn) {
    return conn.engine() == db::Engine::SQLite
               ? QStringLiteral("IN_CODICE=? AND COALESCE(IN_SPEC1,'')=? COLLATE NOCASE AND "
                                "COALESCE(IN_SPEC2,'')=? COLLATE NOCASE")
               : QStringLiteral("IN_CODICE=? AND COALESCE(IN_SPEC1,'')=? AND COALESCE(IN_SPEC2,'')=?");
}

void inserisci(db::Connection& conn, const VoceInventario& v, const QString& codice, double quantita) {
    conn.execute(QStringLiteral("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT, IN_U_MOD) "
                                "VALUES (?,?,?,?,?)"),
                 {codice, v.spec1, v.spec2, quantita, Clock::now()});
}

// Adds to the stored count as it stands now, so that nothing stored
// meanwhile is lost; gives the new count, or nothing when the key is not
// stored. On the server the count comes back with the write, in the same
// round trip; the embedded engine reads it after the write (RETURNING would
// set up a temporary table there).
std::optional<double> somma(db::Connection& conn, const QVariantList& chiave, double quantita) {
    const QString sql = QStringLiteral("UPDATE INVENTARIO SET IN_Q_CONT=COALESCE(IN_Q_CONT,0)+?, IN_U_MOD=? WHERE ") +
                        testoChiave(conn);
    const QVariantList valori = QVariantList{quantita, Clock::now()} + chiave;
    if (conn.engine() == db::Engine::PostgreSQL) {
        const QVariant n = conn.scalar(sql + QStringLiteral(" RETURNING IN_Q_CONT"), valori);
        if (n.isNull()) return std::nullopt;
        return n.toDouble();
    }
    if (conn.execute(sql, valori) == 0) return std::nullopt;
    return conn.scalar(QStringLiteral("SELECT IN_Q_CONT FROM INVENTARIO WHERE ") + testoChiave(conn), chiave)
        .toDouble();
}

double aggiungi(db::Connection& conn, const VoceInventario& v, const QString& codice, double quantita) {
    const QVariantList chiave{codice, v.spec1, v.spec2};
    if (const auto n = somma(conn, chiave, quantita)) return *n;
    try {
        // Apart, so that a refused insert leaves the transaction usable.
        db::Transaction apart(conn);
        inserisci(conn, v, codice, quantita);
        apart.commit();
        return quantita;
    } catch (const db::DbError&) {
        // Another connection stored the key first: add to its row.
        if (const auto n = somma(conn, chiave, quantita)) return *n;
        throw;
    }
}

} // namespace

int varianteMancante(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT (SELECT COUNT(*) FROM ARTSPEC1 WHERE AS1_CODART=?) AS N1, "
                           "(SELECT COUNT(*) FROM ARTSPEC2 WHERE AS2_CODART=?) AS N2"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codice, codice});
    if (rs.eof()) return 0;
    if (rs.integer(QStringLiteral("N1")) > 0 && spec1.trimmed().isEmpty()) return 1;
    if (rs.integer(QStringLiteral("N2")) > 0 && spec2.trimmed().isEmpty()) return 2;
    return 0;
}

bool quantitaInventarioValida(const QString& testo) {
    const QString t = testo.trimmed();
    bool cifra = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 0x80)
            cifra = true;
        else if (!(c == QLatin1Char(',') || c == QLatin1Char('.') ||
                   (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))))
            return false;
    }
    return t.isEmpty() || cifra;
}

EsitoConferma confermaRigaInventario(db::Connection& conn, ListaInventario& lista, int selezionata,
                                     const VoceInventario& voce, const GuastoInventario& guasto) {
    EsitoConferma e;
    if (!quantitaInventarioValida(voce.quantita)) {
        e.errore = QStringLiteral("Quantità non valida");
        return e;
    }
    const QString codice = voce.codice.trimmed();
    try {
        // An article with variants is counted variant by variant.
        const int manca = varianteMancante(conn, codice, voce.spec1, voce.spec2);
        if (manca > 0) {
            const QString nome = manca == 1 ? gNomeSpec1 : gNomeSpec2;
            e.varianteMancante = manca;
            e.errore = Traduci(QStringLiteral("Indicare")) + QLatin1Char(' ') +
                       (nome.trimmed().isEmpty() ? Traduci(QStringLiteral("variante")) : Traduci(nome));
            return e;
        }
    } catch (const RuntimeError& err) {
        e.numeroErrore = err.number();
        e.errore = err.description();
        return e;
    }
    const double digitata = LeggiNumero(voce.quantita);
    const bool sostituisci = selezionata >= 0 && selezionata < static_cast<int>(lista.size());
    int bersaglio = sostituisci ? selezionata : lista.trova(codice, voce.spec1, voce.spec2);
    double contata = digitata;
    // A row on a page not read yet is not added at the end: its page shows
    // the stored count.
    bool daLeggere = false;
    try {
        if (bersaglio < 0) daLeggere = nellePagineDaLeggere(conn, lista, codice, voce.spec1, voce.spec2);
    } catch (const RuntimeError& err) {
        e.numeroErrore = err.number();
        e.errore = err.description();
        return e;
    }
    try {
        // No savepoint around each statement: a failure undoes the whole
        // confirmation anyway, and on the server the opening goes with the
        // first write.
        db::AtomicTransaction t(conn);
        if (guasto) guasto("lettura");
        if (sostituisci) {
            // The stored row follows the edited row to its new key.
            const RigaListaInventario prima = lista[static_cast<size_t>(bersaglio)];
            if (guasto) guasto("scrittura");
            const int64_t n = conn.execute(
                QStringLiteral(
                    "UPDATE INVENTARIO SET IN_CODICE=?, IN_SPEC1=?, IN_SPEC2=?, IN_Q_CONT=?, IN_U_MOD=? "
                    "WHERE ") +
                    testoChiave(conn),
                {codice, voce.spec1, voce.spec2, digitata, Clock::now(), prima.codice, prima.spec1,
                 prima.spec2});
            if (n == 0 &&
                conn.execute(QStringLiteral("UPDATE INVENTARIO SET IN_Q_CONT=?, IN_U_MOD=? WHERE ") + testoChiave(conn),
                             {digitata, Clock::now(), codice, voce.spec1, voce.spec2}) == 0)
                inserisci(conn, voce, codice, digitata);
        } else {
            if (guasto) guasto("scrittura");
            contata = aggiungi(conn, voce, codice, digitata);
        }
        if (guasto) guasto("commit");
        t.commit();
    } catch (const RuntimeError& err) {
        e.numeroErrore = err.number();
        e.errore = err.description();
        return e;
    }
    if (daLeggere) {
        e.salvata = true;
        return e;
    }
    if (bersaglio < 0) {
        lista.push_back({});
        bersaglio = static_cast<int>(lista.size()) - 1;
    }
    RigaListaInventario r = lista[static_cast<size_t>(bersaglio)];
    r.codice = codice;
    r.descrizione = voce.descrizione;
    r.desSpec1 = voce.desSpec1;
    r.desSpec2 = voce.desSpec2;
    r.contata = contata;
    r.spec1 = voce.spec1;
    r.spec2 = voce.spec2;
    lista.imposta(static_cast<size_t>(bersaglio), r);
    e.salvata = true;
    e.riga = bersaglio;
    return e;
}

void nuovoInventario(db::Connection& conn, bool esistenze, const GuastoInventario& guasto) {
    db::Transaction t(conn);
    if (guasto) guasto("cancellazione");
    conn.execute(QStringLiteral("DELETE FROM INVENTARIO"));
    if (esistenze) {
        if (guasto) guasto("caricamento");
        // The positive stock of this store's warehouse 0 only: that is the
        // stock the list shows and the replacement zeroes and loads, so the
        // count applied unchanged leaves every warehouse as it was. Stock of
        // another warehouse counted here would be loaded into warehouse 0
        // and stay where it is as well.
        // The variants group as the count's key compares them, so a missing
        // variant and an empty one make one counted row.
        const QString piega = conn.engine() == db::Engine::SQLite ? QStringLiteral(" COLLATE NOCASE") : QString();
        conn.execute(
            QStringLiteral(
                "INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT, IN_U_MOD) "
                "SELECT MIN(MG_CODART), MIN(COALESCE(MG_SPECIF1, '')), MIN(COALESCE(MG_SPECIF2, '')), "
                "SUM(MG_Q_ESI), ? FROM MAGAZZINO WHERE MG_CODPV=? AND MG_NUMMAG=0 AND MG_Q_ESI>0 "
                "GROUP BY MG_CODART, COALESCE(MG_SPECIF1, '')%1, COALESCE(MG_SPECIF2, '')%1")
                .arg(piega),
            {Clock::now(), gCodPV});
    }
    if (guasto) guasto("commit");
    t.commit();
}

} // namespace bn
