/*
 * Turns raw input into what the editor windows work with: typed amounts into Currency, column
 * types into field descriptions, control names into palette choices and error numbers into message
 * texts. Columns take the longest path: colonneAdo reduces what the catalog and the driver report
 * to one set of ADO type codes, and descriviTipoAdo turns such a code into a kind, size, limits
 * and default. The functions keep no state between calls.
 */
#include "components/tabulix/TabulixHelpers.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/schema/SchemaCatalog.h"

#include <QDate>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace bn::tabulix {

Currency CurVal(const QString& testo, const QString& currencyFormat) {
    const qsizetype dot = currencyFormat.indexOf(QLatin1Char('.'));
    // Counts the point itself as well as the decimals: "#,###.00" has 8 characters with the point
    // at index 5, which gives 3.
    const qsizetype decimali = dot < 0 ? currencyFormat.size() + 1 : currencyFormat.size() - dot;
    QString tenuto;
    bool virgolaTrovata = false;
    // Runs from the right, so the separator nearest the end is tried first as the decimal point.
    // With a limit of 3, "1.234,5" meets the comma at place 2 and keeps it as a point, then drops
    // the dot at place 6, giving "1234.5"; in "1.234" the dot is at place 4, so the result is
    // "1234".
    for (qsizetype i = testo.size() - 1; i >= 0; --i) {
        const QChar c = testo.at(i);
        const qsizetype posto = testo.size() - i;
        // isDigit also accepts the digits of other scripts, so the second test keeps only 0 to 9.
        if (c.isDigit() && c.unicode() < 128) {
            tenuto.prepend(c);
        } else if (c == QLatin1Char('-')) {
            tenuto.prepend(c);
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !virgolaTrovata && posto <= decimali) {
            tenuto.prepend(QLatin1Char('.'));
            virgolaTrovata = true;
        }
    }
    const double v = Val(tenuto);
    // The limit is the largest 64-bit integer divided by 10000, the scale of a currency amount.
    // The test comes before the conversion, and isfinite is needed because a NaN compares false
    // with the limit and would pass.
    if (!std::isfinite(v) || std::fabs(v) > 922337203685477.5807)
        throw RuntimeError::standard(err::Overflow);
    return Currency::fromDouble(v);
}

// The key comes first in the selection and the shown column second. For COD, DESCR and table T
// without a filter the result is "Select COD,DESCR from T order by DESCR".
QString selezioneLista(const QString& chiave, const QString& campo, const QString& tabella, const QString& filtro) {
    QString sql = QStringLiteral("Select ") + chiave + QLatin1Char(',') + campo + QStringLiteral(" from ") + tabella;
    if (!filtro.isEmpty())
        sql += QStringLiteral(" WHERE ") + filtro;
    return sql + QStringLiteral(" order by ") + campo;
}

QVariant EvitaNull(const QVariant& value) { return value.isNull() ? QVariant(QString()) : value; }

QVariant valoreNumerico(Currency value) {
    // A tick is one ten-thousandth: 50000 ticks leave no remainder and give the integer 5, while
    // 12500 give the double 1.25.
    if (value.ticks() % 10000 == 0)
        return QVariant(static_cast<qlonglong>(value.ticks() / 10000));
    return QVariant(value.toDouble());
}

DescrizioneCampo descriviTipoAdo(int adoType, int definedSize, const QString& dateFormat) {
    DescrizioneCampo d;
    const QVariant vuoto{QString()};
    // Shared by the numeric cases. It sets every member of the description, so a case that wants
    // something different must change it after the call.
    auto numero = [&](int size, QVariant max) {
        d.fieldType = tipocampo::Numero;
        d.fieldSize = size;
        d.minVal = QVariant(static_cast<int16_t>(0));
        d.maxVal = std::move(max);
        d.defaultVal = vuoto;
        d.numerico = true;
    };
    switch (adoType) {
    case 2: // small integer
        numero(5, QVariant(static_cast<int16_t>(32767)));
        break;
    case 16: // tiny integer
        numero(3, QVariant(static_cast<int16_t>(127)));
        break;
    case 17: // unsigned tiny integer
        numero(3, QVariant(static_cast<int16_t>(255)));
        break;
    case 18: // unsigned small integer
        numero(5, QVariant(static_cast<int32_t>(65535)));
        break;
    case 3: case 4: case 5: case 19: case 20: case 21: case 131:
        // The limit is a double because ten nines do not fit a 32-bit integer.
        numero(10, QVariant(9999999999.0));
        break;
    case 6: // currency
        numero(12, QVariant(static_cast<int32_t>(999999999)));
        // Replaces the Numero just set by the helper but leaves numerico true, so an amount column
        // can still mark the first key numeric in ReadTableFields.
        d.fieldType = tipocampo::Valuta;
        break;
    case 7: case 134: // date, time
        d.fieldType = tipocampo::Data;
        d.fieldSize = 16;
        d.minVal = QStringLiteral("1/1/2000");
        d.maxVal = QStringLiteral("31/12/2999");
        // Worked out at each call, so the default is the day on which the fields are read, written
        // in the caller's date format. The two limits above are fixed texts that ignore that
        // format.
        d.defaultVal = Format(Clock::today(), dateFormat);
        break;
    case 11: // Boolean
        d.fieldType = tipocampo::SiNo;
        d.fieldSize = 1;
        d.minVal = d.maxVal = d.defaultVal = vuoto;
        break;
    // Takes the text codes 130, 202 and 203 along with any code not listed above. Only here does
    // definedSize count; the other cases set a size of their own.
    default:
        d.fieldType = tipocampo::Testo;
        d.fieldSize = definedSize;
        d.minVal = d.maxVal = d.defaultVal = vuoto;
        break;
    }
    return d;
}

namespace {

// Width the provider gives a text without a declared length.
constexpr int kMemoSize = 536870910;

// Reduces a catalog kind to a code that descriviTipoAdo understands. Money becomes 6 and so ends
// as Valuta, and an Identity column is treated as a plain integer.
ColonnaAdo daSchema(const db::schema::ColumnDef& c) {
    using db::schema::Kind;
    ColonnaAdo a;
    a.name = c.name;
    switch (c.kind) {
    case Kind::VarChar: a.adoType = 202; a.definedSize = c.width; break;
    case Kind::Char: a.adoType = 130; a.definedSize = c.width; break;
    case Kind::Memo: a.adoType = 203; a.definedSize = kMemoSize; break;
    case Kind::Integer: case Kind::Identity: a.adoType = 3; a.definedSize = 4; break;
    case Kind::Real: a.adoType = 4; a.definedSize = 4; break;
    case Kind::Money: a.adoType = 6; a.definedSize = 8; break;
    case Kind::Bit: a.adoType = 11; a.definedSize = 2; break;
    case Kind::DateTime: a.adoType = 7; a.definedSize = 8; break;
    case Kind::Other: a.adoType = -1; break;
    }
    return a;
}

// The fallback for columns the catalog cannot classify. Only text gets a defined size, since
// descriviTipoAdo ignores it for the other codes given here; a length that is not positive counts
// as undeclared and becomes kMemoSize.
ColonnaAdo daCampoQt(const QSqlField& f) {
    ColonnaAdo a;
    a.name = f.name();
    switch (f.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: a.adoType = 3; break;
    case QMetaType::LongLong: case QMetaType::ULongLong: a.adoType = 20; break;
    case QMetaType::Short: case QMetaType::UShort: a.adoType = 2; break;
    case QMetaType::Double: case QMetaType::Float: a.adoType = 5; break;
    case QMetaType::Bool: a.adoType = 11; break;
    case QMetaType::QDate: case QMetaType::QDateTime: a.adoType = 7; break;
    case QMetaType::QTime: a.adoType = 134; break;
    default: a.adoType = 202; a.definedSize = f.length() > 0 ? f.length() : kMemoSize; break;
    }
    return a;
}

} // namespace

QList<ColonnaAdo> colonneAdo(db::Connection& conn, const QString& table) {
    // The field list comes from a selection that reads no row; the types
    // from the engine's catalog, which knows amounts, flags and dates apart.
    QSqlQuery q(conn.database());
    // The condition is false for every row, yet the result still carries the full list of columns,
    // so an empty table works as well as a full one.
    conn.run(q, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table), {});
    const QSqlRecord rec = q.record();
    const db::schema::TableShape shape = db::schema::describeTable(conn, table);
    QList<ColonnaAdo> out;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        ColonnaAdo a;
        // The catalog wins when it knows the column; a column it lacks, or lists as Other, is
        // judged by the type the driver gives.
        if (const db::schema::ColumnDef* c = shape.column(f.name()); c && c->kind != db::schema::Kind::Other)
            a = daSchema(*c);
        else
            a = daCampoQt(f);
        a.name = f.name();
        out << a;
    }
    return out;
}

int larghezzaCasellaTesto(int32_t fieldSize, int listWidth, const std::function<int(const QString&)>& larghezza) {
    // Worked in 64 bits and cut to listWidth before the cast, so a huge size cannot overflow. If
    // "MW" measures 300, a size of 30 gives 300 * 30 / 2 + 50 = 4550. A negative size measures an
    // empty text.
    const qint64 w = fieldSize <= 20
                         ? qint64{larghezza(QString(std::max(fieldSize, 0), QLatin1Char('W')))} + 100
                         : qint64{larghezza(QStringLiteral("MW"))} * fieldSize / 2 + 50;
    return static_cast<int>(std::min<qint64>(w, listWidth));
}

ColoreBottone coloreBottone(const QString& nomeControllo) {
    const QString n = nomeControllo.toLower();
    auto ha = [&](std::initializer_list<const char*> parole) {
        for (const char* p : parole)
            if (n.contains(QLatin1String(p)))
                return true;
        return false;
    };
    // The first group that matches wins, and a match anywhere in the name counts, so the order of
    // these tests matters: "cmdNuovaRicerca" contains both "nuov" and "cerca" and is painted as
    // New. A name that matches no group, such as "cmdElimina", takes the general button colour.
    if (ha({"salv", "conf", "ok"})) return ColoreBottone::OK;
    if (ha({"canc", "annul", "fine", "esci"})) return ColoreBottone::Cancel;
    if (ha({"nuov", "new"})) return ColoreBottone::New;
    if (ha({"cerca", "search"})) return ColoreBottone::Search;
    return ColoreBottone::Buttons;
}

// Sorts the error by its number first. Only the provider failure, multiple step and record changed
// numbers go on to the SQL state, which then picks the text.
MessaggioErrore messaggioErrore(Operazione op, int32_t numero, const QString& descrizione,
                                const db::ProviderError* ultimo, const QString& sorgente) {
    const QString crlf = QStringLiteral("\r\n");
    const bool elimina = op == Operazione::Eliminazione;
    const QString impossibile =
        elimina ? QStringLiteral("Impossibile eliminare il record.") : QStringLiteral("Impossibile salvare:");
    const QString impossibileProvider =
        elimina ? QStringLiteral("Impossibile cancellare il record.") : QStringLiteral("Impossibile salvare:");
    MessaggioErrore m;
    auto generico = [&](int32_t n, const QString& d) {
        return QStringLiteral("Errore: ") + QString::number(n) + QStringLiteral(" - ") + d;
    };
    // The change another workstation made meanwhile is met by the write itself.
    const bool cambiato = numero == db::adoerr::RecordChanged;
    if (numero == db::adoerr::NoCurrentRecord) {
        m.testo = QStringLiteral("Nessun record corrente.");
    } else if (numero == db::adoerr::ObjectClosed) {
        m.testo = QStringLiteral("Oggetto chiuso. Nessuna operazione possibile.");
    } else if (numero == db::adoerr::ReferentialIntegrity) {
        m.testo = impossibile + crlf + QStringLiteral("Violazione dell'integrità referrenziale.");
    } else if (numero == db::adoerr::RecordLocked) {
        m.testo = QStringLiteral("Un'altro utente ha bloccato il record. Attendere e ritentare oppure annullare.");
        m.pulsanti = mb::RetryCancel;
        m.riprova = true;
    } else if (numero == db::adoerr::ProviderFailure || numero == db::adoerr::MultipleStep || cambiato) {
        // What the provider said: its last error, or the error itself when
        // the list is empty.
        const int32_t pn = ultimo ? ultimo->number : numero;
        const QString pd = ultimo ? ultimo->description : descrizione;
        // A changed record forces its own state, whatever the last provider error holds, because
        // that entry may be absent or speak of something else.
        const QString stato = cambiato ? db::sqlstate::ChangedByOther : ultimo ? ultimo->sqlState : QString();
        // True for a changed record as well as for a multiple step error, so both get the longer
        // wording below.
        const bool multiplo = numero != db::adoerr::ProviderFailure;
        m.pulisciErrori = true;
        if (stato == db::sqlstate::RelatedRequired) {
            m.testo = impossibileProvider + crlf +
                      QStringLiteral("Violazione dell'integrità referrenziale. E' necessario un record correlato.");
        } else if (stato == db::sqlstate::RelatedExist) {
            m.testo = impossibileProvider + crlf +
                      QStringLiteral("Violazione dell'integrità referrenziale. Vi sono dei record correlati.");
        } else if (stato == db::sqlstate::DuplicateKey) {
            m.testo = elimina ? QStringLiteral("Tentativo di duplicare la chiave")
                              : QStringLiteral("Impossibile salvare: il codice inserito è già esistente");
        } else if (stato == db::sqlstate::ChangedByOther) {
            m.testo = (op == Operazione::Salvataggio && !multiplo)
                          ? QStringLiteral("Un'altro utente ha già modificato i dati. Annullare l'operazione e "
                                           "rileggere il record.")
                          : QStringLiteral("Un'altro utente ha già modificato i dati del record. Annullare "
                                           "l'operazione e rileggere il record.");
        } else if (stato == db::sqlstate::Locked || stato == db::sqlstate::UpdateLocked) {
            m.testo = QStringLiteral("Record bloccato da un'altro utente. Attendere e ritentare oppure annullare "
                                     "le modifiche ed uscire.");
            m.pulsanti = mb::RetryCancel + mb::Question;
            // Set together with the Retry button, so the caller knows that Retry means repeating
            // the step.
            m.riprova = true;
        } else if (multiplo) {
            // Reached only for a multiple step error, since a changed record has already matched
            // ChangedByOther.
            m.testo = generico(pn, pd) + crlf + QStringLiteral("SQLState: ") + stato + crlf +
                      QStringLiteral("Source: ") + sorgente;
        } else {
            m.testo = generico(pn, pd);
        }
    } else {
        m.testo = generico(numero, descrizione);
    }
    return m;
}

} // namespace bn::tabulix
