#include "reports/lists/ReportListe.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"
#include "db/StatementCache.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace bn::liste {

namespace {

QString testo(const db::Recordset& rs, const char* campo) { return NzStr(rs.value(QString::fromLatin1(campo)), QString()); }

double numero(const db::Recordset& rs, const char* campo) {
    const QVariant v = rs.value(QString::fromLatin1(campo));
    return v.isNull() ? 0.0 : v.toDouble();
}

QString valuta(double v) { return Format(v, gFormatoValuta); }

// Quantities in millionths, so that totals add exactly.
int64_t milionesimi(double q) { return std::llround(q * 1e6); }

QString testoMilionesimi(int64_t m) {
    const bool negativo = m < 0;
    const uint64_t a = negativo ? static_cast<uint64_t>(-m) : static_cast<uint64_t>(m);
    QString out = QString::number(a / 1000000);
    QString dec = QStringLiteral("%1").arg(a % 1000000, 6, 10, QLatin1Char('0'));
    while (dec.endsWith(QLatin1Char('0')))
        dec.chop(1);
    if (!dec.isEmpty())
        out += QLatin1Char(',') + dec;
    return negativo && a ? QLatin1Char('-') + out : out;
}

QString costo(Costo c, const char* riga) {
    return c == Costo::Listino ? QStringLiteral("COALESCE(AR_COSTO,0)")
                               : QStringLiteral("COALESCE(%1,0)").arg(QString::fromLatin1(riga));
}

// Reads the report rows: text columns first, then the numbers; quantities in
// the given columns, amounts rounded to the currency's four decimals.
bool leggiReport(db::Connection& conn, const QString& sql, const QVariantList& valori, const QList<int>& importi,
                 ReportMagazzino& report) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return false;
    const int n = static_cast<int>(report.chiavi.size());
    std::vector<int64_t> quantita(static_cast<size_t>(n), 0);
    std::vector<Currency> somme(static_cast<size_t>(n));
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList r;
        for (int c = 0; c < n; ++c) {
            const QVariant v = rs.value(c);
            if (c < report.primaColonnaNumerica) {
                r << NzStr(v, QString());
            } else if (importi.contains(c)) {
                const Currency x = Currency::fromDouble(v.isNull() ? 0.0 : v.toDouble());
                somme[static_cast<size_t>(c)] += x;
                r << x.toDouble();
            } else {
                const int64_t m = milionesimi(v.isNull() ? 0.0 : v.toDouble());
                quantita[static_cast<size_t>(c)] += m;
                r << static_cast<double>(m) / 1e6;
            }
        }
        report.righe.push_back(r);
    }
    report.totali = {QString(), QStringLiteral("----- TOTALI -----")};
    for (int c = report.primaColonnaNumerica; c < n; ++c) {
        if (importi.contains(c))
            report.totali << somme[static_cast<size_t>(c)].toDouble();
        else
            report.totali << static_cast<double>(quantita[static_cast<size_t>(c)]) / 1e6;
    }
    report.colonneValore = importi;
    return true;
}

QDateTime anno(int a) { return QDateTime(QDate(a, 1, 1), QTime(0, 0)); }

// Hands each row of a read to `riga`, as a function from a column to its
// value, straight from the statement where it can: a recordset keeping every
// row as a list of values costs more than the statement for a million rows.
// A read that cannot run so goes through a recordset, which reports a
// failure; `daCapo` first forgets the rows handed over already.
template <typename Riga, typename DaCapo>
bool leggiRighe(db::Connection& conn, const QString& sql, const QVariantList& valori, Riga riga, DaCapo daCapo) {
    try {
        db::CachedStatement st = conn.runRead(db::ParseSQL(sql, conn.tipoSql()), valori);
        if (st.direct()) {
            while (st.nextRow())
                riga([&st](int i) { return st.column(i); });
            if (!st.failed())
                return true;
        } else if (st->isSelect()) {
            QSqlQuery& q = st.query();
            while (q.next())
                riga([&q](int i) { return q.value(i); });
            if (!q.lastError().isValid())
                return true;
        }
    } catch (const RuntimeError&) {
    }
    conn.clearErrors();
    daCapo();
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return false;
    for (; !rs.eof(); rs.moveNext())
        riga([&rs](int i) { return rs.value(i); });
    return true;
}

// Runs a read on the server without compiling the statement: on these
// one-pass reads compiling costs more than it saves. The setting lasts for a
// transaction of its own; inside the caller's it is left alone.
template <typename Lettura>
bool senzaCompilare(db::Connection& conn, Lettura leggi) {
    if (conn.engine() != db::Engine::PostgreSQL || conn.transactionDepth() > 0)
        return leggi();
    db::Transaction t(conn);
    try {
        conn.execute(QStringLiteral("SET LOCAL jit = off"));
    } catch (const RuntimeError&) {
        // A server that refuses the setting runs the read as it is.
        conn.clearErrors();
    }
    const bool ok = leggi();
    t.commit();
    return ok;
}

} // namespace

QString TestoQuantita(double q) { return testoMilionesimi(milionesimi(q)); }

// --- Price list ---------------------------------------------------------------

bool CaricaListino(db::Connection& conn, const QString& cat1, const QString& cat2, std::vector<RigaListino>& righe) {
    QString filtro;
    QVariantList valori;
    if (!cat1.isEmpty()) {
        filtro += QStringLiteral(" AND A.AR_CATMER1=?");
        valori << cat1;
    }
    if (!cat2.isEmpty()) {
        filtro += QStringLiteral(" AND A.AR_CATMER2=?");
        valori << cat2;
    }
    // The article's stock rows of every store and variant. The embedded
    // engine looks them up article by article through the code index, in
    // the description index's order. The server folds both texts at every
    // comparison of its case-blind type: a category's articles look theirs
    // up through the index of folded codes and are sorted on folded keys
    // (the same order); the whole catalogue reads the stock table once.
    QString sql;
    if (conn.engine() == db::Engine::SQLite) {
        sql = QStringLiteral("SELECT A.AR_CODICE, A.AR_DESCRIZIONE, A.AR_COSTO, A.AR_PREZZO, (SELECT SUM(M.MG_Q_ESI) "
                             "FROM MAGAZZINO M WHERE M.MG_CODART=A.AR_CODICE) AS Q_ESI, (SELECT "
                             "SUM(M.MG_Q_ESI*M.MG_C_MED) FROM MAGAZZINO M WHERE M.MG_CODART=A.AR_CODICE) AS C_MED "
                             "FROM ARTICOLI A WHERE 1=1") +
              filtro + QStringLiteral(" ORDER BY A.AR_DESCRIZIONE, A.AR_CODICE");
    } else if (!filtro.isEmpty()) {
        sql = QStringLiteral("SELECT A.AR_CODICE, A.AR_DESCRIZIONE, A.AR_COSTO, A.AR_PREZZO, S.Q_ESI, S.C_MED FROM "
                             "ARTICOLI A LEFT JOIN LATERAL (SELECT SUM(M.MG_Q_ESI) AS Q_ESI, "
                             "SUM(M.MG_Q_ESI*M.MG_C_MED) AS C_MED FROM MAGAZZINO M WHERE "
                             "lower(M.MG_CODART::text)=lower(A.AR_CODICE::text)) S ON TRUE WHERE 1=1") +
              filtro + QStringLiteral(" ORDER BY lower(A.AR_DESCRIZIONE::text), lower(A.AR_CODICE::text)");
    } else {
        sql = QStringLiteral("SELECT A.AR_CODICE, A.AR_DESCRIZIONE, A.AR_COSTO, A.AR_PREZZO, SUM(M.MG_Q_ESI) AS Q_ESI, "
                             "SUM(M.MG_Q_ESI*M.MG_C_MED) AS C_MED FROM ARTICOLI A LEFT JOIN MAGAZZINO M ON "
                             "M.MG_CODART=A.AR_CODICE GROUP BY A.AR_CODICE, A.AR_DESCRIZIONE, A.AR_COSTO, "
                             "A.AR_PREZZO ORDER BY A.AR_DESCRIZIONE, A.AR_CODICE");
    }
    std::vector<RigaListino> nuove;
    const auto leggi = [&] {
        db::Recordset rs;
        if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
            return false;
        for (; !rs.eof(); rs.moveNext()) {
            RigaListino r;
            r.codice = testo(rs, "AR_CODICE");
            r.descrizione = testo(rs, "AR_DESCRIZIONE");
            r.costo = valuta(numero(rs, "AR_COSTO"));
            const double q = numero(rs, "Q_ESI");
            r.costoMedio = q == 0 ? QStringLiteral("0,00") : valuta(numero(rs, "C_MED") / q);
            r.prezzo = valuta(numero(rs, "AR_PREZZO"));
            nuove.push_back(std::move(r));
        }
        return true;
    };
    // A category's lookups article by article gain nothing from compiling.
    if (!(filtro.isEmpty() ? leggi() : senzaCompilare(conn, leggi)))
        return false;
    righe = std::move(nuove);
    return true;
}

QString TitoloListino(const QString& caption1, const std::optional<QString>& voce1, const QString& caption2,
                      const std::optional<QString>& voce2) {
    QString t = QStringLiteral("Stampa Listino ");
    if (voce1)
        t += QLatin1Char('(') + caption1 + QStringLiteral(": ") + *voce1 + QStringLiteral(") ");
    if (voce2)
        t += QLatin1Char('(') + caption2 + QStringLiteral(": ") + *voce2 + QLatin1Char(')');
    return t;
}

// --- Customer and supplier lists ----------------------------------------------

bool SceltaDocumenti(int scelta) { return scelta == SpesometroAnno || scelta == SpesometroAnnoScorso; }

bool CaricaListaClienti(db::Connection& conn, int scelta, std::vector<RigaAnagrafica>& righe) {
    const QString campi = QStringLiteral(
        "CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, CF_PROVINCIA, CF_NAZIONE, CF_TELEFONO, "
        "CF_FAX, CF_CELLULARE, CF_EMAIL, CF_CF_PIVA, CF_CODFISC");
    const int oggi = Clock::today().year();
    QString sql;
    QVariantList valori;
    auto attivi = [&](const char* flag, const char* causale, int a) {
        sql = QStringLiteral("SELECT %1 FROM CLIFOR WHERE %2<>0 AND EXISTS (SELECT 1 FROM MOVIMENTI_TESTATE T WHERE "
                             "T.TV_CF_CODPV=CLIFOR.CF_CODPV AND T.TV_CLIENTE=CLIFOR.CF_CODICE AND T.TV_CAUSALE=? "
                             "AND T.TV_DATDOC>=? AND T.TV_DATDOC<?)")
                  .arg(campi, QString::fromLatin1(flag));
        valori << QString::fromLatin1(causale) << anno(a) << anno(a + 1);
    };
    switch (scelta) {
    case SoloClienti:
        sql = QStringLiteral("SELECT %1 FROM CLIFOR WHERE CF_ISCLI<>0").arg(campi);
        break;
    case SoloFornitori:
        sql = QStringLiteral("SELECT %1 FROM CLIFOR WHERE CF_ISFOR<>0").arg(campi);
        break;
    case ClientiAttiviAnno:
        attivi("CF_ISCLI", "VE", oggi);
        break;
    case FornitoriAttiviAnno:
        attivi("CF_ISFOR", "AQ", oggi);
        break;
    case ClientiAttiviAnnoScorso:
        attivi("CF_ISCLI", "VE", oggi - 1);
        break;
    case FornitoriAttiviAnnoScorso:
        attivi("CF_ISFOR", "AQ", oggi - 1);
        break;
    case SpesometroAnno:
    case SpesometroAnnoScorso: {
        const int a = scelta == SpesometroAnno ? oggi : oggi - 1;
        sql = QStringLiteral("SELECT %1, T.TV_NUMDOC, T.TV_TIPODOC, T.TV_DATDOC, T.TV_TOTALEDOCUMENTO FROM CLIFOR "
                             "INNER JOIN MOVIMENTI_TESTATE T ON T.TV_CF_CODPV=CLIFOR.CF_CODPV AND "
                             "T.TV_CLIENTE=CLIFOR.CF_CODICE WHERE CF_ISCLI<>0 AND T.TV_CAUSALE='VE' AND "
                             "T.TV_DATDOC>=? AND T.TV_DATDOC<? AND (T.TV_TIPODOC='F' OR (T.TV_TIPODOC='S' AND "
                             "T.TV_NUMDOC<>0)) AND T.TV_TOTALEDOCUMENTO>=3600")
                  .arg(campi);
        valori << anno(a) << anno(a + 1);
        break;
    }
    default:
        sql = QStringLiteral("SELECT %1 FROM CLIFOR").arg(campi);
    }
    sql += SceltaDocumenti(scelta) ? QStringLiteral(" ORDER BY CF_COGNOME, CF_NOME, CF_CODPV, CF_CODICE, T.TV_DATDOC, T.TV_ID")
                                   : QStringLiteral(" ORDER BY CF_COGNOME, CF_NOME, CF_CODPV, CF_CODICE");
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return false;
    std::vector<RigaAnagrafica> nuove;
    for (; !rs.eof(); rs.moveNext()) {
        RigaAnagrafica r;
        for (int i = 0; i < 14; ++i)
            r.campi << NzStr(rs.value(i), QString());
        if (SceltaDocumenti(scelta)) {
            const QVariant data = rs.value(QStringLiteral("TV_DATDOC"));
            r.documento = testo(rs, "TV_TIPODOC") + QLatin1Char(' ') + testo(rs, "TV_NUMDOC") + QLatin1Char(' ') +
                          (data.isNull() ? QString() : Format(rs.dateTime(QStringLiteral("TV_DATDOC")), QStringLiteral("dd/mm/yyyy")));
            r.importo = valuta(numero(rs, "TV_TOTALEDOCUMENTO"));
        }
        nuove.push_back(std::move(r));
    }
    righe = std::move(nuove);
    return true;
}

QString TitoloListaClienti(int scelta) {
    return QStringLiteral("Stampa lista ") + (scelta == SoloClienti     ? QStringLiteral("clienti")
                                              : scelta == SoloFornitori ? QStringLiteral("fornitori")
                                                                        : QStringLiteral("clienti e fornitori"));
}

// --- Stock reports ------------------------------------------------------------

bool InventariRegistrati(db::Connection& conn, QList<QDateTime>& inventari) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT DISTINCT TV_DATORA FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                          "TV_CAUSALE='AI' AND TV_DATORA IS NOT NULL ORDER BY TV_DATORA"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {gCodPV}))
        return false;
    QList<QDateTime> out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.dateTime(rs.fieldName(0));
    inventari = out;
    return true;
}

FormaGiacenze SceltaFormaGiacenze(db::Connection& conn, QDate giorno) {
    const QDateTime d(giorno, QTime(0, 0));
    auto estremo = [&](const char* funzione, const char* confronto) {
        db::Recordset rs;
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT %1(TV_DATORA) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                              "TV_CAUSALE='CI' AND TV_DATORA%2?")
                                   .arg(QString::fromLatin1(funzione), QString::fromLatin1(confronto)),
                               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {gCodPV, d}) ||
            rs.eof() || rs.value(0).isNull())
            return QDateTime();
        return rs.dateTime(rs.fieldName(0));
    };
    const QDateTime prima = estremo("MAX", "<");
    const QDateTime dopo = estremo("MIN", ">");
    if (!dopo.isValid())
        return {true, prima};
    if (!prima.isValid())
        return {false, dopo};
    // Equal distances keep the forward form.
    return d.secsTo(dopo) >= prima.secsTo(d) ? FormaGiacenze{true, prima} : FormaGiacenze{false, dopo};
}

bool GiacenzeInData(db::Connection& conn, QDate giorno, Costo c, ReportMagazzino& report) {
    report = ReportMagazzino{};
    report.chiavi = {QStringLiteral("codice"), QStringLiteral("descrizione"), QStringLiteral("giacenza"),
                     QStringLiteral("valore")};
    const FormaGiacenze forma = SceltaFormaGiacenze(conn, giorno);
    const QDateTime d(giorno, QTime(0, 0));
    // Sorting the grouped articles by description cost more than the sums,
    // most of all on the server, where each step compares case-blind texts;
    // the description index gives that order as the articles are read. So
    // the movements are summed by code and matched here to the articles read
    // in order. LOWER folds case as the code columns compare on each engine,
    // so a group holds one article's rows whatever letters they were typed in.
    const QString quantita =
        (forma.avanti ? QStringLiteral("R.RV_QUANTITA*C.CA_M_Q_ESI")
                      : QStringLiteral("CASE WHEN T.TV_CAUSALE='CI' THEN 1 ELSE -1 END*R.RV_QUANTITA*C.CA_M_Q_ESI"));
    // The server reads the rows document by document through their key:
    // joined by hash it reads every row of the table and compares each
    // one's case-blind store code.
    const QString righe =
        conn.engine() == db::Engine::PostgreSQL
            ? QStringLiteral("MOVIMENTI_TESTATE T INNER JOIN CAUSALIMAGAZZINO C ON C.CA_CODICE=T.TV_CAUSALE CROSS JOIN "
                             "LATERAL (SELECT RV_CODART, RV_QUANTITA, RV_COSTO FROM MOVIMENTI_RIGHE WHERE "
                             "RV_CODPV=T.TV_CODPV AND RV_ID=T.TV_ID OFFSET 0) R")
            : QStringLiteral("MOVIMENTI_TESTATE T INNER JOIN MOVIMENTI_RIGHE R ON R.RV_CODPV=T.TV_CODPV AND "
                             "R.RV_ID=T.TV_ID INNER JOIN CAUSALIMAGAZZINO C ON C.CA_CODICE=T.TV_CAUSALE");
    QString sql = QStringLiteral("SELECT LOWER(R.RV_CODART) AS chiave, SUM(%1) AS giacenza%2 FROM %3 WHERE T.TV_CODPV=?")
                      .arg(quantita,
                           c == Costo::Medio ? QStringLiteral(", SUM(%1*COALESCE(R.RV_COSTO,0)) AS valore").arg(quantita)
                                             : QString(),
                           righe);
    QVariantList valori{gCodPV};
    if (forma.avanti) {
        // From the earlier inventory's count on: its time bounds the movements.
        if (forma.inventario.isValid()) {
            sql += QStringLiteral(" AND T.TV_CAUSALE<>'AI' AND T.TV_DATORA>=?");
            valori << forma.inventario;
        }
        sql += QStringLiteral(" AND T.TV_DATORA<? GROUP BY LOWER(R.RV_CODART) HAVING SUM(R.RV_QUANTITA*C.CA_M_Q_ESI)<>0");
        valori << d.addDays(1);
    } else {
        // Back from the later inventory's count to midnight of the day.
        sql += QStringLiteral(" AND T.TV_CAUSALE<>'AI' AND T.TV_DATORA<=? AND T.TV_DATORA>? GROUP BY LOWER(R.RV_CODART)");
        valori << forma.inventario << d;
    }
    struct Somme {
        double giacenza;
        double valore;
    };
    const auto numero = [](const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); };
    QHash<QString, Somme> somme;
    // The server's estimate of the rows read a document at a time is far too
    // high, and would have it compile the statement first.
    if (!senzaCompilare(conn, [&] {
            return leggiRighe(
                conn, sql, valori,
                [&](const auto& valore) {
                    somme.insert(valore(0).toString(),
                                 {numero(valore(1)), c == Costo::Medio ? numero(valore(2)) : 0.0});
                },
                [&] { somme.clear(); });
        }))
        return false;
    // Services leave the sums first, so that the articles are read in order
    // from the description index alone (valued at the article's own cost,
    // that cost is read as well).
    if (!somme.isEmpty() &&
        !leggiRighe(
            conn, QStringLiteral("SELECT LOWER(AR_CODICE) FROM ARTICOLI WHERE AR_ISSERVICE<>0"), {},
            [&](const auto& valore) { somme.remove(valore(0).toString()); }, [] {}))
        return false;
    int64_t totaleQuantita = 0;
    Currency totaleValore;
    // Unknown codes have no row in this read, so their sums stay unmatched.
    if (!somme.isEmpty() &&
        !leggiRighe(
            conn,
            QStringLiteral("SELECT AR_CODICE, AR_DESCRIZIONE, LOWER(AR_CODICE)%1 FROM ARTICOLI ORDER BY "
                           "AR_DESCRIZIONE, AR_CODICE")
                .arg(c == Costo::Listino ? QStringLiteral(", AR_COSTO") : QString()),
            {},
            [&](const auto& valore) {
                const auto s = somme.constFind(valore(2).toString());
                if (s == somme.cend())
                    return;
                const QString codice = NzStr(valore(0), QString());
                // An empty code names no article.
                if (codice.isEmpty())
                    return;
                const double v = c == Costo::Listino ? s->giacenza * numero(valore(3)) : s->valore;
                const int64_t m = milionesimi(s->giacenza);
                const Currency x = Currency::fromDouble(v);
                totaleQuantita += m;
                totaleValore += x;
                report.righe.push_back({codice, NzStr(valore(1), QString()), static_cast<double>(m) / 1e6, x.toDouble()});
            },
            [&] {
                report.righe.clear();
                totaleQuantita = 0;
                totaleValore = Currency();
            }))
        return false;
    report.totali = {QString(), QStringLiteral("----- TOTALI -----"), static_cast<double>(totaleQuantita) / 1e6,
                     totaleValore.toDouble()};
    report.colonneValore = {3};
    return true;
}

bool DifferenzeInventariali(db::Connection& conn, const QDateTime& inventario, Costo c, ReportMagazzino& report) {
    report = ReportMagazzino{};
    report.chiavi = {QStringLiteral("codice"),   QStringLiteral("descrizione"), QStringLiteral("q_inv_"),
                     QStringLiteral("val_inv_"), QStringLiteral("q_prec_"),     QStringLiteral("val_prec_"),
                     QStringLiteral("diff_"),    QStringLiteral("val_diff_")};
    // Each side of the inventory is read once and joined to the articles by
    // code, in the articles' description order; an article with neither side
    // has no difference and is left out by it. The server compares its
    // case-blind texts by folding both sides at every step: there the codes
    // are folded once a row and joined as plain texts, and the rows sorted on
    // folded keys (the same order).
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    const auto piegato = [server](const char* colonna) {
        return server ? QStringLiteral("lower(%1::text)").arg(QString::fromLatin1(colonna)) : QString::fromLatin1(colonna);
    };
    // On the server a document's rows are found through the index of folded
    // stores: the primary key would fold the store of every row it passes.
    const QString righe =
        QStringLiteral("(SELECT %2 AS CODICE, R.RV_QUANTITA AS QUANTITA, R.RV_COSTO AS COSTO FROM MOVIMENTI_RIGHE R "
                       "INNER JOIN MOVIMENTI_TESTATE T ON %3=%4 AND R.RV_ID=T.TV_ID WHERE T.TV_CODPV=? AND "
                       "T.TV_CAUSALE='%1' AND T.TV_DATORA=?)")
            .arg(QStringLiteral("%1"), QStringLiteral("%2"), piegato("R.RV_CODPV"), piegato("T.TV_CODPV"));
    const QString codiceRiga = piegato("R.RV_CODART");
    const QString qDopo = QStringLiteral("COALESCE(DOPO.QUANTITA,0)");
    const QString qPrima = QStringLiteral("COALESCE(-PRIMA.QUANTITA,0)");
    const QString cDopo = costo(c, "DOPO.COSTO");
    const QString cPrima = costo(c, "PRIMA.COSTO");
    const QString sql =
        QStringLiteral("SELECT A.AR_CODICE AS codice, A.AR_DESCRIZIONE AS descrizione, %1 AS q_inv_, %1*%3 AS val_inv_, "
                       "%2 AS q_prec_, %2*%4 AS val_prec_, %1-%2 AS diff_, %1*%3-%2*%4 AS val_diff_ "
                       "FROM ARTICOLI A LEFT JOIN %5 DOPO ON DOPO.CODICE=%7 LEFT JOIN %6 PRIMA ON PRIMA.CODICE=%7 "
                       "WHERE %1-%2<>0 ORDER BY %8, %7")
            .arg(qDopo, qPrima, cDopo, cPrima, righe.arg(QStringLiteral("CI"), codiceRiga),
                 righe.arg(QStringLiteral("AI"), codiceRiga), piegato("A.AR_CODICE"), piegato("A.AR_DESCRIZIONE"));
    const QVariantList valori{gCodPV, inventario, gCodPV, inventario};
    return senzaCompilare(conn, [&] { return leggiReport(conn, sql, valori, {3, 5, 7}, report); });
}

} // namespace bn::liste
