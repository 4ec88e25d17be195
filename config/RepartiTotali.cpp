/*
 * Loads, checks and saves the page that ties eight departments and six payment totals to the cash
 * register, and holds the number parsing its text fields share. Rows travel between the page and
 * the tables RDC_REPARTI and RDC_TOTALI, with the row index as the id. A total is held in the page
 * as a list position and stored as a short code, and two functions here convert between them. The
 * meal voucher total and the monopoly flags live in the settings instead of the tables. Saving
 * does not validate, so the check has to run before it.
 */
#include "config/RepartiTotali.h"

#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <QRegularExpression>
#include <cmath>

namespace bn {

// Takes the number the text starts with, after blanks, and ignores the rest; 0 when there is none.
// Only a dot is a decimal separator: "12.5%" gives 12.5, "1,5" gives 1 and "abc" gives 0. Callers
// cannot tell a typed 0 from missing text.
double numeroAllInizio(const QString& testo) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = re.match(testo);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

bool carattereNumeroAmmesso(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'.' || u == 8 || u == 9 || u == 13 || u == 37 || u == 39;
}

// A result means the field's text must be replaced, nothing means it can stay. "220" comes back as
// "22", while "22" reads as no more than 99 and is left alone.
std::optional<QString> aliquotaTagliata(const QString& testo) {
    if (LeggiNumero(testo) > 99) return testo.left(2);
    return std::nullopt;
}

// Either field alone puts the row in use, so a half-filled row reaches the check and is reported
// there instead of being passed over.
bool RigaReparto::inUso() const {
    return !descrizione.trimmed().isEmpty() || numeroAllInizio(repRDC) > 0;
}

bool RigaTotale::inUso() const {
    return !descrizione.trimmed().isEmpty() || totale >= 0;
}

// Position matters: 0 to 8 are the named totals and 9 to 17 the numbered ones, and codiceTotale
// and posizioneTotale count on that split. Only the numbered captions are translated; the stored
// codes of the first nine are made from their captions, so those must stay the same in every
// language.
QStringList vociTotali() {
    QStringList v{QStringLiteral("CONTANTE"),  QStringLiteral("ASSEGNI"),   QStringLiteral("CARTA CREDITO"),
                  QStringLiteral("BANCOMAT"),  QStringLiteral("CREDITO"),   QStringLiteral("BUONO PASTO"),
                  QStringLiteral("PREPAGATO"), QStringLiteral("N.PAG.SSN"), QStringLiteral("N.PAG.FATTURE")};
    for (int i = 1; i <= 9; ++i)
        v << Traduci(QStringLiteral("TOTALE ") + QString::number(i));
    return v;
}

QString codiceTotale(int posizione) {
    if (posizione < 0 || posizione > 17) return QString();
    // Numbered totals get their code from the position, not from the translated caption: 9 gives
    // "T1" and 17 gives "T9". A named one is its caption without spaces, so 2 gives
    // "CARTACREDITO".
    if (posizione >= 9) return QStringLiteral("T") + QString::number(posizione - 8);
    QString voce = vociTotali().at(posizione);
    return voce.remove(QLatin1Char(' '));
}

// Reverse of codiceTotale: "T3" gives 8 + 3 = 11 and "BANCOMAT" gives 3. Two-character codes are
// read by their digit, which works because no named total has so short a code. An unknown code
// gives -1, the value for no total chosen.
int posizioneTotale(const QString& codice) {
    if (codice.size() == 2) {
        bool ok = false;
        const int n = codice.mid(1).toInt(&ok);
        return ok && n >= 1 && n <= 9 ? 8 + n : -1;
    }
    for (int i = 0; i < 9; ++i)
        if (codiceTotale(i) == codice) return i;
    return -1;
}

// Drops the sign and the decimals: "-30" becomes "30", "7.9" becomes "7" and text without a
// leading number becomes "0".
QString giorniNormalizzati(const QString& testo) {
    return QString::number(static_cast<qint64>(std::abs(numeroAllInizio(testo))));
}

// Departments are checked before totals, and the first serious problem ends the check, so it is
// the last entry in the list. Each problem names the tab and the field, built as name plus row
// index, such as "txRepRDC_3". An empty list means nothing was found.
QList<ProblemaRiga> controllaRepartiTotali(const PaginaRepartiTotali& p) {
    QList<ProblemaRiga> out;
    const auto nome = [](const char* c, int i) {
        return QString::fromLatin1(c) + QLatin1Char('_') + QString::number(i);
    };
    for (int i = 0; i < 8; ++i) {
        const RigaReparto& r = p.reparti[static_cast<size_t>(i)];
        // Unused rows are skipped; they may stay blank.
        if (!r.inUso()) continue;
        if (numeroAllInizio(r.repRDC) <= 0) {
            out << ProblemaRiga{
                QStringLiteral("reparti"), nome("txRepRDC", i),
                Traduci(QStringLiteral("Il numero di reparto del registratore di cassa deve essere "
                                       "maggiore di zero"))};
            return out;
        }
        if (r.descrizione.trimmed().isEmpty()) {
            out << ProblemaRiga{
                QStringLiteral("reparti"), nome("txDesRep", i),
                Traduci(QString::fromUtf8("La descrizione del reparto non può essere vuota"))};
            return out;
        }
        if (!r.codIva) {
            out << ProblemaRiga{
                QStringLiteral("reparti"), nome("cbIva", i),
                Traduci(QStringLiteral("E' indispensabile scegliere il codice IVA del reparto"))};
            return out;
        }
    }
    for (int i = 0; i < 6; ++i) {
        const RigaTotale& t = p.totali[static_cast<size_t>(i)];
        if (!t.inUso()) continue;
        if (t.totale < 0) {
            out << ProblemaRiga{
                QStringLiteral("totali"), nome("cbTotali", i),
                Traduci(QStringLiteral("Deve essere selezionato il totale del registratore di cassa"))};
            return out;
        }
        // The missing FE payment means is the one row problem that does not stop the check: it is
        // flagged with false and the loop goes on, so several can be listed, possibly ahead of a
        // serious one.
        if (t.mezzoFE.isEmpty())
            out << ProblemaRiga{
                QStringLiteral("totali"), nome("cbMezzoPagFE", i),
                QStringLiteral("Deve essere selezionato il mezzo pagamento FE per i tutti i totali"), false};
        if (t.descrizione.trimmed().isEmpty()) {
            out << ProblemaRiga{QStringLiteral("totali"), nome("txDesTOT", i),
                                Traduci(QString::fromUtf8("La descrizione del totale non può essere vuota"))};
            return out;
        }
    }
    if (p.totaleBuoni < 0)
        out << ProblemaRiga{
            QStringLiteral("totali"), QStringLiteral("cbTotali_6"),
            Traduci(QStringLiteral(
                "Deve essere selezionato il totale del registratore di cassa per i buoni pasto"))};
    return out;
}

// Fills `p` in place: a row with no record keeps the values it came with. When one table cannot be
// opened the result is false, but the other table and the settings are still read.
bool leggiRepartiTotali(db::Connection& conn, PaginaRepartiTotali& p) {
    bool ok = true;
    db::Recordset rs;
    if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM RDC_REPARTI"), conn, db::cursortype::ForwardOnly,
                          db::locktype::ReadOnly)) {
        for (; !rs.eof(); rs.moveNext()) {
            const int id = Nz(rs.value(QStringLiteral("RP_ID"))).toInt();
            // The id is used as an array index, so records outside the page's eight rows are
            // passed over. The totals below do the same with their six.
            if (id < 0 || id > 7) continue;
            RigaReparto& r = p.reparti[static_cast<size_t>(id)];
            const QVariant iva = rs.value(QStringLiteral("RP_CODIVA"));
            // A null VAT code stays apart from code 0, since the check refuses a department only
            // when no code is set.
            r.codIva = iva.isNull() ? std::nullopt : std::optional<int>(iva.toInt());
            r.aliquota = QString::number(Nz(rs.value(QStringLiteral("RP_ALIVA"))).toDouble());
            r.repRDC = QString::number(Nz(rs.value(QStringLiteral("RP_REPRDC"))).toInt());
            r.descrizione = NzStr(rs.value(QStringLiteral("RP_DESCRIZIONE")), QString());
        }
        rs.close();
    } else {
        ok = false;
    }
    if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM RDC_TOTALI WHERE TOT_ID < 900 ORDER BY TOT_ID"),
                          conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly)) {
        for (; !rs.eof(); rs.moveNext()) {
            const int id = Nz(rs.value(QStringLiteral("TOT_ID"))).toInt();
            if (id < 0 || id > 5) continue;
            RigaTotale& t = p.totali[static_cast<size_t>(id)];
            t.totale = posizioneTotale(NzStr(rs.value(QStringLiteral("TOT_TOTALE")), QString()));
            t.inCassa = Nz(rs.value(QStringLiteral("TOT_IN_CASSA"))).toInt() != 0;
            t.descrizione = NzStr(rs.value(QStringLiteral("TOT_DESCRIZIONE")), QString());
            t.giorni = QString::number(Nz(rs.value(QStringLiteral("TOT_GIORNI"))).toInt());
            t.pagato = Nz(rs.value(QStringLiteral("TOT_PAGATO"))).toInt() != 0;
            t.mezzoFE = NzStr(rs.value(QStringLiteral("TOT_MPFE")), QString()).trimmed();
        }
        rs.close();
    } else {
        ok = false;
    }
    // Upper case first, because posizioneTotale compares named codes exactly.
    p.totaleBuoni = posizioneTotale(read(cfg::BUONIPASTO::TOTALE_Dialog).toUpper());
    for (int i = 0; i < 8; ++i)
        p.reparti[static_cast<size_t>(i)].monopolio = gMonopoliRep[static_cast<size_t>(i)];
    return ok;
}

void salvaRepartiTotali(db::Connection& conn, const PaginaRepartiTotali& p) {
    db::Transaction tr(conn);
    for (int i = 0; i < 8; ++i) {
        const RigaReparto& r = p.reparti[static_cast<size_t>(i)];
        // Each department is deleted and written again, so one whose register number is 0 or less
        // simply disappears from the table.
        conn.execute(QStringLiteral("DELETE FROM RDC_REPARTI WHERE RP_ID = ?"), {i});
        if (numeroAllInizio(r.repRDC) <= 0) continue;
        conn.execute(
            QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_CODIVA, RP_ALIVA, RP_REPRDC, RP_DESCRIZIONE) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {i, r.codIva ? QVariant(*r.codIva) : QVariant(), LeggiNumero(r.aliquota),
             static_cast<int>(numeroAllInizio(r.repRDC)), r.descrizione.trimmed()});
    }
    for (int i = 0; i < 6; ++i) {
        const RigaTotale& t = p.totali[static_cast<size_t>(i)];
        // A total without a register total loses its record, whatever else the row holds.
        if (t.totale < 0) {
            conn.execute(QStringLiteral("DELETE FROM RDC_TOTALI WHERE TOT_ID = ?"), {i});
            continue;
        }
        // One list serves both statements: the UPDATE's placeholders and the INSERT's columns
        // follow the same order, with TOT_ID last. Changing the order in one place means changing
        // it in all three.
        const QVariantList valori{t.descrizione.trimmed(),
                                  codiceTotale(t.totale),
                                  t.inCassa,
                                  t.pagato,
                                  static_cast<int>(LeggiNumero(t.giorni)),
                                  t.mezzoFE.right(4),
                                  i};
        // The INSERT runs only when the UPDATE touched no row, which is how a total gets its first
        // record.
        if (conn.execute(
                QStringLiteral("UPDATE RDC_TOTALI SET TOT_DESCRIZIONE = ?, TOT_TOTALE = ?, TOT_IN_CASSA = ?, "
                               "TOT_PAGATO = ?, TOT_GIORNI = ?, TOT_MPFE = ? WHERE TOT_ID = ?"),
                valori) == 0)
            conn.execute(QStringLiteral(
                             "INSERT INTO RDC_TOTALI (TOT_DESCRIZIONE, TOT_TOTALE, TOT_IN_CASSA, TOT_PAGATO, "
                             "TOT_GIORNI, TOT_MPFE, TOT_ID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         valori);
    }
    // The settings and the monopoly globals are written after the commit, as they are not part of
    // the transaction.
    tr.commit();
    write(cfg::BUONIPASTO::TOTALE_Dialog, codiceTotale(p.totaleBuoni));
    for (int i = 0; i < 8; ++i) {
        const bool m = p.reparti[static_cast<size_t>(i)].monopolio;
        write(cfg::MONOPOLI::REP(i), m ? QStringLiteral("1") : QStringLiteral("0"));
        gMonopoliRep[static_cast<size_t>(i)] = m;
    }
}

} // namespace bn
