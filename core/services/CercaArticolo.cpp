#include "core/services/CercaArticolo.h"

#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "base/Clock.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

namespace bn {
namespace {

using services::trimBlanks;

const QString kColonne =
    QStringLiteral("SELECT ARTICOLI.*,FIDVALORI.FI_SCONTO AS FIDSCONTO, FIDVALORI.FI_PUNTI AS FIDPUNTI, "
                   "CATMER1.CM1_FIDSCONTO AS CM1_SCONTO, CATMER2.CM2_FIDSCONTO AS CM2_SCONTO, "
                   "CATMER1.CM1_FIDPUNTI AS CM1_PUNTI, CATMER2.CM2_FIDPUNTI AS CM2_PUNTI");
// The article's promotion price for a day, as a column of the row: the
// sales screen prices a scanned article with the lookup's own round trip.
// Its two values (the day's end, then its start) come before the others.
const QString kColonnaPromo =
    QStringLiteral(", (SELECT COALESCE(PP_PREZZO, 0) FROM PREZZIPROMO WHERE PP_ARTICOLO=ARTICOLI.AR_CODICE AND "
                   "PP_DATAINIZIO<? AND PP_DATAFINE>=? ORDER BY PP_ID LIMIT 1) AS PROMO_PREZZO");
const QString kUnioni = QStringLiteral("LEFT JOIN FIDVALORI ON FIDVALORI.FI_ARTICOLO=ARTICOLI.AR_CODICE) "
                                       "LEFT JOIN CATMER1 ON CATMER1.CM1_CODICE=ARTICOLI.AR_CATMER1) LEFT JOIN "
                                       "CATMER2 ON CATMER2.CM2_CODICE=ARTICOLI.AR_CATMER2 WHERE ");
const QString kArticoli = kColonne + QStringLiteral(" FROM ((ARTICOLI ") + kUnioni;
const QString kPerCodice = kArticoli + QStringLiteral("AR_CODICE=?");
// The searches that name the main barcode, in the engine's words. SQLite's
// statistics count the rows without a barcode as sharing one value: once
// ANALYZE has run on a catalogue with few barcodes, the planner expects a
// barcode to match every article and walks the whole table for each code
// it cannot find. The hint (which changes no result) says a barcode matches
// few rows, as it does, so the index is used.
struct PerBarcode {
    QString perBarcode;
    QString perCodiceOBarcode;
    // The search by code and then by main barcode as one statement: the
    // barcode counts only when no article has the text as its code, so the
    // rows are those the two searches in a row would give.
    QString perCodicePoiBarcode;
};
PerBarcode perBarcode(const QString& barcode) {
    return {kArticoli + barcode, kArticoli + QStringLiteral("AR_CODICE=? OR ") + barcode,
            kArticoli + QStringLiteral("AR_CODICE=? OR (") + barcode +
                QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ARTICOLI CODICI WHERE CODICI.AR_CODICE=?))")};
}
const PerBarcode& testiBarcode(const db::Connection& conn) {
    static const PerBarcode semplici = perBarcode(QStringLiteral("AR_BARCODE=?"));
    // The planner weighs the hint of a term beside the code's only when
    // the term is a conjunction: the second half, implied by the first,
    // makes it one.
    static const PerBarcode suggeriti =
        perBarcode(QStringLiteral("(likelihood(AR_BARCODE=?, 0.001) AND AR_BARCODE IS NOT NULL)"));
    return conn.engine() == db::Engine::SQLite ? suggeriti : semplici;
}
// A further barcode's row and its article in one read: the article's
// columns are null when the article is missing, and the row's own columns
// follow the article's.
const QString kPerBarcodeUlteriore =
    kColonne +
    QStringLiteral(", BARCODE.BC_ARTICOLO AS BC_ARTICOLO, BARCODE.BC_SPEC1 AS BC_SPEC1, BARCODE.BC_SPEC2 AS "
                   "BC_SPEC2, BARCODE.BC_QUANTITA AS BC_QUANTITA FROM (((BARCODE LEFT JOIN ARTICOLI ON "
                   "ARTICOLI.AR_CODICE=BARCODE.BC_ARTICOLO) ") +
    kUnioni;
const QString kBarcodeEsatto = kPerBarcodeUlteriore + QStringLiteral("BC_BARCODE=?");
// The stored code is the key followed by one character (its check digit).
const QString kBarcodeSenzaCheck = kPerBarcodeUlteriore + QStringLiteral("BC_BARCODE LIKE ? ESCAPE '!'");
const QString kNonTrovato = QStringLiteral("Codice o barcode inesistenti");

FinestraNuovoBarcode& finestraNuovoBarcode() {
    static FinestraNuovoBarcode finestra;
    return finestra;
}

// LIKE pattern matching the text itself followed by exactly one character.
QString patternSenzaCheck(const QString& key) {
    QString p;
    p.reserve(key.size() + 2);
    for (const QChar c : key) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) p += QLatin1Char('!');
        p += c;
    }
    return p + QLatin1Char('_');
}

enum class Esito { Trovato, Nessuno, Errore };
enum class Modo { UnLivello, DueLivelli, Semplice };
// The places where the association is offered.
enum class Luogo { A1, A2, A3, A4, B1, B2, C1 };

class Ricerca {
public:
    Ricerca(db::Connection& conn, db::Recordset& rs, QString& codice, QString& spec1, QString& spec2,
            double& quantita, bool proponi, bool& silenzioso, const QDate& promozioniAl)
        : m_conn(conn), m_rs(rs), m_codice(codice), m_spec1(spec1), m_spec2(spec2), m_quantita(quantita),
          m_proponi(proponi), m_silenzioso(silenzioso), m_promozioniAl(promozioniAl) {}

    bool esegui();

private:
    Esito apri(const QString& sql, const QVariantList& params) {
        m_rs.close();
        bool aperto;
        if (m_promozioniAl.isValid()) {
            // Every statement starts with the same columns.
            Q_ASSERT(sql.startsWith(kColonne));
            // A period that starts or ends on the day holds all of it.
            QVariantList valori{QDateTime(m_promozioniAl.addDays(1), QTime(0, 0)),
                                QDateTime(m_promozioniAl, QTime(0, 0))};
            valori += params;
            aperto = db::ApriRecordset(m_rs, kColonne + kColonnaPromo + sql.mid(kColonne.size()),
                                       m_conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                                       services::valori(valori));
        } else {
            aperto = db::ApriRecordset(m_rs, sql, m_conn, db::cursortype::ForwardOnly, db::locktype::Optimistic,
                                       false, services::valori(params));
        }
        if (!aperto) return Esito::Errore;
        return m_rs.eof() ? Esito::Nessuno : Esito::Trovato;
    }
    Esito articolo(const QString& sql, const QVariantList& params) { return apri(sql, params); }

    bool trovato() {
        // Common end of the ordinary finds: a pack of 0 counts as one piece.
        if (m_quantita == 0) m_quantita = 1;
        return true;
    }
    bool rinuncia() {
        m_rs.close();
        if (!m_silenzioso) services::messaggio(kNonTrovato, 8);
        return false;
    }

    // The text after the character substitutions (CONFIG/SOSTITUZIONIBARCODE
    // and gSostituzioniBarcode).
    QString sostituito() const;
    // The steps after the search by main barcode found nothing.
    bool varianti();
    Modo modo() const;
    bool unLivello();
    bool dueLivelli();
    bool semplice();
    // The BARCODE row on the current recordset: reads it and looks for its
    // article. True when found; otherwise the association is offered at the
    // given place and the lookup gives up.
    bool rigaBarcode(Luogo mancante, bool leggiSpec2);
    // True when the association found the article (the lookup ends there).
    bool abbinamento(Luogo luogo);

    db::Connection& m_conn;
    db::Recordset& m_rs;
    QString& m_codice;
    QString& m_spec1;
    QString& m_spec2;
    double& m_quantita;
    const bool m_proponi;
    bool& m_silenzioso;
    const QDate m_promozioniAl; // invalid: no promotion column

    QString m_chiaveCodice; // the key of the search by article code
    QString m_chiave;       // the code after the substitutions, trimmed
};

Modo Ricerca::modo() const {
    const qsizetype l = m_codice.size();
    if (!gNomeSpec1.isEmpty() && gNomeSpec2.isEmpty() && l > 2) return Modo::UnLivello;
    if (!gNomeSpec1.isEmpty() && !gNomeSpec2.isEmpty() && l > 4) return Modo::DueLivelli;
    return Modo::Semplice;
}

QString Ricerca::sostituito() const {
    QString codice = m_codice;
    // The characters some readers send in place of "-" and "_".
    if (!LeggiIni(QStringLiteral("SOSTITUZIONIBARCODE"), QString(), QStringLiteral("CONFIG")).isEmpty()) {
        codice.replace(QChar(0x00DB), QLatin1Char('-'));
        codice.replace(QLatin1Char('?'), QLatin1Char('_'));
        codice.replace(QLatin1Char('\''), QLatin1Char('_'));
    }
    for (const SostituzioneBarcode& s : gSostituzioniBarcode)
        if (!s.Cerca.isEmpty()) codice.replace(s.Cerca, s.Sostituisci, Qt::CaseSensitive);
    return codice;
}

bool Ricerca::esegui() {
    m_quantita = 1;
    m_rs.close();
    m_chiaveCodice = trimBlanks(m_codice);

    // Each search is a round trip to the server, and a statement with its
    // own costs on the embedded engine: when the substitutions leave the
    // text as it is, the code and the main barcode are one statement.
    QString codice;
    const bool unaVolta = true;
    if (unaVolta) {
        codice = sostituito();
        if (codice == m_codice) {
            m_chiave = m_chiaveCodice;
            const Esito e = articolo(testiBarcode(m_conn).perCodicePoiBarcode, {m_chiave, m_chiave, m_chiave});
            if (e == Esito::Errore) return false;
            if (e == Esito::Trovato) return trovato();
            m_rs.close();
            return varianti();
        }
    }

    // Article code, before any substitution.
    Esito e = articolo(kPerCodice, {m_chiaveCodice});
    if (e == Esito::Errore) return false;
    if (e == Esito::Trovato) return trovato();
    m_rs.close();

    m_codice = unaVolta ? codice : sostituito();
    m_chiave = trimBlanks(m_codice);

    // Main barcode.
    e = articolo(testiBarcode(m_conn).perBarcode, {m_chiave});
    if (e == Esito::Errore) return rinuncia();
    if (e == Esito::Trovato) return trovato();
    m_rs.close();
    return varianti();
}

bool Ricerca::varianti() {
    switch (modo()) {
    case Modo::UnLivello:
        return unLivello();
    case Modo::DueLivelli:
        return dueLivelli();
    case Modo::Semplice:
        break;
    }
    return semplice();
}

bool Ricerca::unLivello() {
    // Main barcode followed by "_" and the variant code.
    const qsizetype underscore = m_codice.lastIndexOf(QLatin1Char('_'));
    const qsizetype p = underscore < 0 ? m_codice.size() + 1 : underscore + 1;
    const QString parteArticolo = m_chiave.left(p - 1);
    // Without a "_" this is the search of the main barcode again, which has
    // just found nothing.
    if (parteArticolo != m_chiave) {
        const Esito e = articolo(testiBarcode(m_conn).perBarcode, {parteArticolo});
        if (e == Esito::Errore) return rinuncia();
        if (e == Esito::Trovato) {
            m_spec1 = m_chiave.right(2);
            m_spec2.clear();
            return trovato();
        }
        m_rs.close();
    }

    Esito e = apri(kBarcodeEsatto, {m_chiave});
    if (e == Esito::Errore) return rinuncia();
    if (e == Esito::Trovato) return rigaBarcode(Luogo::A4, false);

    const bool senzaCheck = LeggiIni(QStringLiteral("NOCHECKCONTROL"), QStringLiteral("0"),
                                     QStringLiteral("CONFIG")) == QLatin1String("1") &&
                            m_chiave.size() > 9;
    if (!senzaCheck) {
        if (abbinamento(Luogo::A3)) return true;
        return rinuncia();
    }
    e = apri(kBarcodeSenzaCheck, {patternSenzaCheck(m_chiave)});
    if (e == Esito::Errore) return rinuncia();
    if (e == Esito::Trovato) return rigaBarcode(Luogo::A2, false);
    if (abbinamento(Luogo::A1)) return true;
    return rinuncia();
}

bool Ricerca::dueLivelli() {
    // Only the last two "_" separate the variant codes from the article part.
    qsizetype p = m_codice.lastIndexOf(QLatin1Char('_')) + 1;
    if (p > 0) p = p > 1 ? m_codice.lastIndexOf(QLatin1Char('_'), p - 2) + 1 : 0;
    if (p == 0) p = m_codice.size() + 1;
    const QString parteArticolo = m_chiave.left(p - 1);
    // The whole code, unchanged by the substitutions, has been searched by
    // code and by main barcode already.
    if (!(parteArticolo == m_chiave && parteArticolo == m_chiaveCodice)) {
        const Esito e = articolo(testiBarcode(m_conn).perCodiceOBarcode, {parteArticolo, parteArticolo});
        if (e == Esito::Errore) return rinuncia();
        if (e == Esito::Trovato) {
            const QString resto = trimBlanks(m_codice.mid(p));
            const qsizetype sep = resto.indexOf(QLatin1Char('_'));
            m_spec1 = sep < 0 ? resto : resto.left(sep);
            m_spec2 = sep < 0 ? QString() : resto.mid(sep + 1);
            return trovato();
        }
        m_rs.close();
    }

    const Esito e = apri(kBarcodeEsatto, {m_chiave});
    if (e == Esito::Errore) return rinuncia();
    if (e == Esito::Trovato) return rigaBarcode(Luogo::B2, true);
    if (abbinamento(Luogo::B1)) return true;
    return rinuncia();
}

bool Ricerca::semplice() {
    const Esito e = apri(kBarcodeEsatto, {m_chiave});
    if (e == Esito::Errore) return rinuncia();
    if (e == Esito::Trovato) {
        m_spec1 = m_rs.text(QStringLiteral("BC_SPEC1"));
        m_spec2 = m_rs.text(QStringLiteral("BC_SPEC2"));
        m_quantita = m_rs.number(QStringLiteral("BC_QUANTITA"));
        // The stored pack is returned as it is, 0 included.
        if (!m_rs.isNull(QStringLiteral("AR_CODICE"))) return true;
        // A barcode naming a deleted article is not offered for association here.
        return rinuncia();
    }
    if (abbinamento(Luogo::C1)) return true;
    return rinuncia();
}

bool Ricerca::rigaBarcode(Luogo mancante, bool leggiSpec2) {
    m_spec1 = m_rs.text(QStringLiteral("BC_SPEC1"));
    m_spec2 = leggiSpec2 ? m_rs.text(QStringLiteral("BC_SPEC2")) : QString();
    m_quantita = m_rs.number(QStringLiteral("BC_QUANTITA"));
    if (!m_rs.isNull(QStringLiteral("AR_CODICE"))) return trovato();
    m_rs.close();
    if (abbinamento(mancante)) return true;
    return rinuncia();
}

bool Ricerca::abbinamento(Luogo luogo) {
    if (!m_proponi || !finestraNuovoBarcode()) return false;
    m_rs.close();
    const bool usaSpec2 = luogo == Luogo::B1 || luogo == Luogo::B2 || luogo == Luogo::C1;
    RichiestaNuovoBarcode richiesta;
    richiesta.conn = &m_conn;
    richiesta.codice = m_chiave;
    richiesta.usaSpec2 = usaSpec2;
    richiesta.modale = luogo == Luogo::B2;
    RispostaNuovoBarcode risposta;
    try {
        risposta = finestraNuovoBarcode()(richiesta);
    } catch (...) {
        // A window that fails to show counts as cancelled.
        risposta = RispostaNuovoBarcode();
    }
    if (!risposta.confermato) {
        m_silenzioso = true;
        return false;
    }

    const double quantita = LeggiNumero(risposta.quantita);
    const QString spec1 = trimBlanks(risposta.voceSpec1.right(10));
    const QString spec2 = usaSpec2 ? trimBlanks(risposta.voceSpec2.right(10)) : QString();
    try {
        m_conn.execute(
            QStringLiteral("INSERT INTO BARCODE (BC_BARCODE,BC_ARTICOLO,BC_SPEC1,BC_SPEC2,BC_QUANTITA,"
                           "BC_UMOD) VALUES (?,?,?,?,?,?)"),
            services::valori({m_chiave, risposta.articolo, spec1, spec2, quantita, Clock::now()}));
    } catch (const RuntimeError&) {
        // The sale goes on with what was chosen; the code stays unknown.
        m_conn.clearErrors();
    }
    m_quantita = quantita;
    m_spec1 = spec1;
    if (usaSpec2) m_spec2 = spec2;
    const Esito e = articolo(kPerCodice, {risposta.articolo});
    if (e == Esito::Trovato) return true;
    m_rs.close();
    return false;
}

} // namespace

void setFinestraNuovoBarcode(FinestraNuovoBarcode finestra) {
    finestraNuovoBarcode() = std::move(finestra);
}

bool CercaArticolo(db::Connection& Connessione, db::Recordset& RsArticolo, QString& Codice, QString& Spec1,
                   QString& Spec2, double& Quantita, bool ProponiAbbinamento, bool& Silenzioso) {
    return CercaArticolo(Connessione, RsArticolo, Codice, Spec1, Spec2, Quantita, ProponiAbbinamento, Silenzioso,
                         QDate());
}

bool CercaArticolo(db::Connection& Connessione, db::Recordset& RsArticolo, QString& Codice, QString& Spec1,
                   QString& Spec2, double& Quantita, bool ProponiAbbinamento, bool& Silenzioso,
                   const QDate& PromozioniAl) {
    Ricerca ricerca(Connessione, RsArticolo, Codice, Spec1, Spec2, Quantita, ProponiAbbinamento, Silenzioso,
                    PromozioniAl);
    try {
        return ricerca.esegui();
    } catch (const RuntimeError&) {
        // A failure reading a row that was found: nothing to hand back.
        RsArticolo.close();
        if (!Silenzioso) services::messaggio(kNonTrovato, 8);
        return false;
    }
}

namespace services {
bool cercaArticoloSilenzioso(db::Connection& conn, db::Recordset& rs, QString& codice, const QDate& promozioniAl) {
    QString spec1;
    QString spec2;
    double quantita = 1;
    bool silenzioso = true;
    return CercaArticolo(conn, rs, codice, spec1, spec2, quantita, false, silenzioso, promozioniAl);
}
} // namespace services

} // namespace bn
