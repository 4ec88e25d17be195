/*
 * Reads the counterpart and article data a stock document needs and writes its header and rows.
 * scriviTestata returns the document id that scriviRighe puts on each row, and ArticoliRighe can
 * supply the article data paired with those rows. Both article routines share one plan: read plain
 * article codes in bulk, then send only the remaining codes through the lookup, once each. Nothing
 * here opens a transaction or takes a lock, so that is left to the caller.
 */
#include "warehouse/ScritturaDocumenti.h"

#include "base/Globals.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiceSupport.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace bn {

// A key without a separator, such as an empty one, gives an empty result and reads nothing. With
// "01|123" the store is 01 and the code 123; both are set before the read, so a record that is not
// found leaves only dati missing.
AnagraficaDocumento leggiAnagrafica(db::Connection& conn, const QString& chiave) {
    AnagraficaDocumento a;
    const QStringList parti = chiave.split(QLatin1Char('|'));
    if (parti.size() < 2) return a;
    a.codPV = parti[0];
    a.codice = parti[1];
    db::Recordset rs;
    if (LeggiCliente(conn, rs, a.codice, a.codPV, false)) {
        QVariantList v;
        // This order must match the TV_ list in scriviTestata, which pairs the eight values by
        // index; reordering one side alone would put a surname in the wrong column.
        for (const char* c : {"CF_COGNOME", "CF_NOME", "CF_INDIRIZZO", "CF_CAP", "CF_CITTA", "CF_PROVINCIA",
                              "CF_NAZIONE", "CF_CF_PIVA"})
            v << rs.text(QString::fromLatin1(c));
        a.dati = v;
    }
    return a;
}

// Names and values are gathered in two parallel lists that serve either the UPDATE or the INSERT,
// so a new column is added once through col and reaches both.
int64_t scriviTestata(db::Connection& conn, const TestataDocumento& t, int64_t id) {
    QStringList nomi;
    QVariantList valori;
    auto col = [&](const QString& n, const QVariant& v) {
        nomi << n;
        valori << v;
    };
    const QString vuoto = QStringLiteral("");
    col(QStringLiteral("TV_CODPV"), gCodPV);
    col(QStringLiteral("TV_DATORA"), t.adesso);
    col(QStringLiteral("TV_TIPODOC"), t.tipoDoc);
    col(QStringLiteral("TV_NUMDOC"), static_cast<qlonglong>(t.numDoc));
    col(QStringLiteral("TV_SC_ASS"), -1);
    col(QStringLiteral("TV_LETDOC"), vuoto);
    col(QStringLiteral("TV_DATDOC"), QDateTime(t.dataDoc, QTime(0, 0)));
    col(QStringLiteral("TV_CAUSALE"), t.causale);
    col(QStringLiteral("TV_DESCAU"), t.desCausale);
    col(QStringLiteral("TV_CF_CODPV"), t.anagrafica.codPV.isNull() ? vuoto : t.anagrafica.codPV);
    col(QStringLiteral("TV_CLIENTE"), t.anagrafica.codice.isNull() ? vuoto : t.anagrafica.codice);
    // Without a record found, these columns stay out of the statement altogether instead of being
    // written empty.
    if (t.anagrafica.dati) {
        const QStringList c = {"TV_COGNOME", "TV_NOME",     "TV_INDIRIZZO", "TV_CAP",
                               "TV_CITTA",   "TV_PROVINCIA", "TV_NAZIONE",  "TV_CF_PIVA"};
        for (int i = 0; i < c.size(); ++i) col(c[i], (*t.anagrafica.dati)[i]);
    }
    col(QStringLiteral("TV_PAGAMENTO"), vuoto);
    col(QStringLiteral("TV_SPEDIZIONE"), vuoto);
    col(QStringLiteral("TV_ASPETTO"), vuoto);
    col(QStringLiteral("TV_COLLI"), 0);
    col(QStringLiteral("TV_OPERATORE"), gOperatore);
    col(QStringLiteral("TV_TOTMERCE"), QVariant::fromValue(t.totMerce));
    col(QStringLiteral("TV_SPESETRASPORTO"), 0);
    col(QStringLiteral("TV_SCONTOCASSA"), 0);
    col(QStringLiteral("TV_TOTALEDOCUMENTO"), QVariant::fromValue(t.totaleDocumento));
    // Every slot is written, used or not, with its index as column suffix: slot 0 fills
    // TV_CODIVA0, TV_TOTIVA0, TV_TOTAL0, TV_ALIVA0 and TV_DESIVA0.
    for (int n = 0; n < kSlotIva; ++n) {
        const SlotIva& s = t.totali.iva[static_cast<size_t>(n)];
        const QString k = QString::number(n);
        col(QStringLiteral("TV_CODIVA") + k, s.codice);
        col(QStringLiteral("TV_TOTIVA") + k, QVariant::fromValue(s.imposta));
        col(QStringLiteral("TV_TOTAL") + k, QVariant::fromValue(s.imponibile));
        col(QStringLiteral("TV_ALIVA") + k, s.aliquota);
        col(QStringLiteral("TV_DESIVA") + k, s.descrizione.isNull() ? vuoto : s.descrizione);
    }
    col(QStringLiteral("TV_UMOD"), t.adesso);
    if (id > 0) {
        QStringList set;
        for (const QString& n : nomi) set << n + QStringLiteral("=?");
        // Store and id go last because the WHERE placeholders follow those of the SET list.
        valori << gCodPV << static_cast<qlonglong>(id);
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET %1 WHERE TV_CODPV=? AND TV_ID=?").arg(set.join(',')),
                     valori);
        return id;
    }
    QStringList segni;
    for (int i = 0; i < nomi.size(); ++i) segni << QStringLiteral("?");
    return conn.insertReturningId(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (%1) VALUES (%2)")
                                      .arg(nomi.join(','), segni.join(',')),
                                  QStringLiteral("TV_ID"), valori);
}

namespace {

const QString kInserisciRighe =
    QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                   "RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, "
                   "RV_TOTSCO, RV_TIPO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_UDM, RV_UMOD) VALUES ");
// The 14 placeholders are bound by position, so this text, the column list above and valoriRiga
// must change together.
const QString kSegniRiga = QStringLiteral("(?,?,?,?,?,?,'',?,?,?,?,0,0,?,'A',NULL,?,NULL,NULL,?,?)");

QVariantList valoriRiga(int64_t id, int riga, const RigaScritta& r, const QDateTime& adesso,
                        const ArticoloRiga& articolo) {
    const QString vuoto = QStringLiteral("");
    return {gCodPV, static_cast<qlonglong>(id), riga, r.codice, r.spec1.isNull() ? vuoto : r.spec1,
            r.spec2.isNull() ? vuoto : r.spec2, r.descrizione.isNull() ? vuoto : r.descrizione, r.quantita,
            QVariant::fromValue(r.costo), QVariant::fromValue(r.prezzo), QVariant::fromValue(r.totale),
            articolo.codIva, articolo.udm, adesso};
}

} // namespace

// Rows go out 50 to a statement, while the row number comes from the position in the whole list:
// 120 rows make statements of 50, 50 and 20, and the second begins at row 51. An empty list sends
// nothing.
void scriviRighe(db::Connection& conn, int64_t id, const std::vector<std::pair<RigaScritta, ArticoloRiga>>& righe,
                 const QDateTime& adesso) {
    constexpr size_t kParte = 50;
    for (size_t da = 0; da < righe.size(); da += kParte) {
        QStringList segni;
        QVariantList valori;
        for (size_t i = da; i < std::min(righe.size(), da + kParte); ++i) {
            segni << kSegniRiga;
            valori << valoriRiga(id, static_cast<int>(i) + 1, righe[i].first, adesso, righe[i].second);
        }
        conn.execute(kInserisciRighe + segni.join(QLatin1Char(',')), valori);
    }
}

namespace {

// The articles of these codes that are article codes as they stand (blanks
// trimmed), a part of them a statement, each row read handed on.
template <typename PerRiga>
void leggiArticoliPerCodice(db::Connection& conn, const QString& colonne, const QStringList& codici,
                            PerRiga perRiga) {
    const QStringList chiesti = services::codiciDistinti(conn, codici);
    constexpr qsizetype kParte = 200;
    // 450 distinct codes are read as 200, 200 and 50. letturaArticoli gets the size of the part
    // because its SQL must hold as many placeholders as codes are bound.
    for (qsizetype da = 0; da < chiesti.size(); da += kParte) {
        const QStringList parte = chiesti.mid(da, kParte);
        db::Recordset rs;
        rs.open(services::letturaArticoli(conn, colonne, parte.size()), conn, db::cursortype::ForwardOnly,
                db::locktype::ReadOnly, QVariantList(parte.begin(), parte.end()));
        for (; !rs.eof(); rs.moveNext()) perRiga(rs);
    }
}

} // namespace

ArticoliRighe::ArticoliRighe(db::Connection& conn, const QStringList& codici) {
    // An article code found as it stands is what the lookup finds first.
    QHash<QString, ArticoloRiga> perChiave;
    leggiArticoliPerCodice(conn, QStringLiteral("AR_CODICE, AR_PREZZO, AR_CODIVA, AR_UDM_VEN"), codici,
                           [&](const db::Recordset& rs) {
                               perChiave.insert(services::chiaveConfronto(conn, rs.text(QStringLiteral("AR_CODICE"))),
                                                {rs.currency(QStringLiteral("AR_PREZZO")),
                                                 static_cast<int16_t>(rs.integer(QStringLiteral("AR_CODIVA"))),
                                                 rs.text(QStringLiteral("AR_UDM_VEN"))});
                           });
    for (const QString& c : codici) {
        if (m_perCodice.contains(c)) continue;
        // Both sides pass through chiaveConfronto, so the match follows that key and not the raw
        // text, but the entry is stored under c untouched because operator[] is asked with the
        // code as the row holds it.
        const auto letto = perChiave.constFind(services::chiaveConfronto(conn, services::trimBlanks(c)));
        if (letto != perChiave.cend()) {
            m_perCodice.insert(c, *letto);
            continue;
        }
        ArticoloRiga a;
        db::Recordset rs;
        QString codice = c;
        if (services::cercaArticoloSilenzioso(conn, rs, codice)) {
            a.prezzo = rs.currency(QStringLiteral("AR_PREZZO"));
            a.codIva = static_cast<int16_t>(rs.integer(QStringLiteral("AR_CODIVA")));
            a.udm = rs.text(QStringLiteral("AR_UDM_VEN"));
        }
        // A code that finds nothing is stored too, with price 0, VAT code 0 and "pz", so its
        // repeats do not search again.
        m_perCodice.insert(c, a);
    }
}

// Changes the rows in place through the pointers. Codes known as article codes are skipped; the
// others are resolved once and reused from altri, failures included, so ten rows with one unknown
// barcode cost one lookup.
void codiciArticolo(db::Connection& conn, const std::vector<RigaDocumento*>& righe) {
    QStringList codici;
    for (const RigaDocumento* r : righe) codici << r->codice;
    QSet<QString> articoli;
    leggiArticoliPerCodice(conn, QStringLiteral("AR_CODICE"), codici, [&](const db::Recordset& rs) {
        articoli.insert(services::chiaveConfronto(conn, rs.text(QStringLiteral("AR_CODICE"))));
    });
    auto descrizione = [&](const char* sql, const QString& id) {
        return id.isEmpty() ? QString() : conn.scalar(QString::fromLatin1(sql), {id}).toString();
    };
    // What the lookup makes of each other code, once a code.
    struct Trovato {
        bool trovato = false;
        QString codice, spec1, spec2, desSpec1, desSpec2;
    };
    QHash<QString, Trovato> altri;
    for (RigaDocumento* r : righe) {
        const QString codice = services::trimBlanks(r->codice);
        if (codice.isEmpty() || articoli.contains(services::chiaveConfronto(conn, codice))) continue;
        auto it = altri.find(codice);
        if (it == altri.end()) {
            Trovato t;
            db::Recordset rs;
            QString cercato = codice;
            // Working variables for the call: whatever it leaves in quantita is dropped, so the
            // row keeps its own quantity.
            double quantita = 1;
            bool silenzioso = true;
            t.trovato = CercaArticolo(conn, rs, cercato, t.spec1, t.spec2, quantita, false, silenzioso);
            if (t.trovato) {
                t.codice = rs.text(QStringLiteral("AR_CODICE"));
                rs.close();
                t.desSpec1 = descrizione("SELECT SP1_DESCRIZIONE FROM SPEC1 WHERE SP1_ID=?", t.spec1);
                t.desSpec2 = descrizione("SELECT SP2_DESCRIZIONE FROM SPEC2 WHERE SP2_ID=?", t.spec2);
            }
            it = altri.insert(codice, t);
        }
        if (!it->trovato) continue;
        r->codice = it->codice;
        // Variants chosen on the row stay; a row without any takes the ones
        // its barcode names.
        if (r->spec1.isEmpty() && r->spec2.isEmpty() && !(it->spec1.isEmpty() && it->spec2.isEmpty())) {
            // Ids and descriptions are replaced as a set so that they cannot disagree; a row
            // naming just one variant keeps what it has.
            r->spec1 = it->spec1;
            r->spec2 = it->spec2;
            r->desSpec1 = it->desSpec1;
            r->desSpec2 = it->desSpec2;
        }
    }
}

// The whole trimmed text must be a number: " 42 " gives 42, while "42a", an empty text and a value
// beyond 64 bits give -1.
int64_t idIntero(const QString& testo) {
    bool ok = false;
    const qlonglong v = testo.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

// For "FT-000/0012" the run 000 is passed over as zero, 0012 counts as 12 and loses its leading
// zeros, so the notice proposes "12". When no run is above zero, the notice ends without an
// example.
QString numeroNonAccettato(const QString& numero) {
    const QString n = numero.trimmed();
    QString testo = Traduci(QStringLiteral("Numero di documento")) + QStringLiteral(" \"") + n + QStringLiteral("\" ") +
                    Traduci(QStringLiteral("non accettato: deve cominciare con un numero maggiore di zero"));
    static const QRegularExpression cifre(QStringLiteral("[0-9]+"));
    for (auto it = cifre.globalMatch(n); it.hasNext();) {
        const QString c = it.next().captured();
        // toULongLong gives 0 for a run too long for 64 bits, so such a run is passed over as
        // well.
        if (c.toULongLong() > 0) {
            testo += QStringLiteral(" (") + Traduci(QStringLiteral("per esempio")) + QStringLiteral(" \"") +
                     c.mid(c.indexOf(QRegularExpression(QStringLiteral("[1-9]")))) + QStringLiteral("\")");
            break;
        }
    }
    return testo + QLatin1Char('.');
}

} // namespace bn
