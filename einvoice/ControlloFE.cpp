/*
 * Validates an electronic invoice and collects one readable message for each refused field.
 * CheckErrors clears the state of the previous run, shares a new error list with the invoice, and
 * passes the control itself to the section checks, which report back through it. CheckValue judges
 * a single value by its kind, and besides the message it records the refused field and value,
 * which rifiutato looks up later. An exception inside either method becomes an error in the list,
 * so a failure counts as a refusal.
 */
#include "einvoice/ControlloFE.h"

#include "einvoice/RigheControllo.h"

#include "core/services/ServiceSupport.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"

#include <QDate>
#include <QDateTime>

#include <exception>

namespace bn::fe {

namespace {

const QString kFormato = QStringLiteral("formato non corretto");
const QString kFormatoData = QStringLiteral("formato data non corretto");
const QString kFormatoDataOra = QStringLiteral("formato data/ora non corretto");
const QString kDataNonValida = QStringLiteral("campo data non valido");
const QString kNonAmmesso = QStringLiteral("valore campo non ammesso");

using righe::kLunghezza;
using righe::kNonValido;
using righe::kVuoto;

QString senzaBlancoIniziale(QString s) {
    if (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    return s;
}

// The text form of a value, in its own kind: a Single keeps 7 digits.
QString testoDi(const ValoreFE& v) {
    return std::visit(
        [](const auto& x) -> QString {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, QString>)
                return x;
            else
                return CStr(x);
        },
        v);
}

// The number written plainly: a point, no grouping, no leading blank.
QString formaSemplice(const ValoreFE& v) {
    return std::visit(
        [](const auto& x) -> QString {
            using X = std::decay_t<decltype(x)>;
            // CDbl fails on text that is not a number, so callers test IsNumeric first.
            if constexpr (std::is_same_v<X, QString>)
                return senzaBlancoIniziale(Str(CDbl(x)));
            else if constexpr (std::is_same_v<X, Currency>)
                return x.toDecimalText();
            else if constexpr (std::is_same_v<X, int32_t>)
                return QString::number(x);
            else
                return senzaBlancoIniziale(Str(x));
        },
        v);
}

// The number with exactly two decimals, Italian separator.
QString formaDueDecimali(const ValoreFE& v) {
    // At least one integer digit and always two decimals: 5 becomes 5,00 and 0.5 becomes 0,50.
    const QString schema = QStringLiteral("#0.00");
    return std::visit(
        [&schema](const auto& x) -> QString {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, QString>)
                return Format(CDbl(x), schema);
            else
                return Format(x, schema);
        },
        v);
}

// The caller must already know that s holds da + n characters, since the index is not tested here.
bool cifre(const QString& s, qsizetype da, qsizetype n) {
    for (qsizetype i = da; i < da + n; ++i) {
        // isDigit also accepts decimal digits of other scripts; the bound at 127 leaves only 0 to
        // 9.
        if (!s[i].isDigit() || s[i].unicode() > 127)
            return false;
    }
    return true;
}

// A real calendar date (and time of day), read strictly from its fixed form.
bool dataValida(const QString& s, bool conOra) {
    // Year, month and day sit at 0, 5 and 8. The separators between them and the total length are
    // the caller's to check.
    if (!cifre(s, 0, 4) || !cifre(s, 5, 2) || !cifre(s, 8, 2))
        return false;
    // Digits alone are not enough: 2023-02-29 has the right form but QDate finds it invalid.
    const QDate d(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
    if (!d.isValid())
        return false;
    if (!conOra)
        return true;
    if (!cifre(s, 11, 2) || !cifre(s, 14, 2) || !cifre(s, 17, 2))
        return false;
    // QTime stops at 23:59:59, so 24:00:00 is refused.
    return QTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt()).isValid();
}

} // namespace

namespace righe {

// True only when business name, surname and first name are all blank; any one of them is enough to
// make it false.
bool mancaNome(const AnagraficaType& a) {
    return services::trimBlanks(a.Denominazione).isEmpty() && services::trimBlanks(a.Cognome.testo() + a.Nome.testo()).isEmpty();
}

bool nomeEDenominazione(const AnagraficaType& a) {
    return !services::trimBlanks(a.Denominazione).isEmpty() &&
           (!services::trimBlanks(a.Nome).isEmpty() || !services::trimBlanks(a.Cognome).isEmpty());
}

// Comparing the two tests for inequality gives an exclusive or: true when exactly one is filled,
// false when both or neither are.
bool soloCognomeONome(const AnagraficaType& a) {
    return services::trimBlanks(a.Cognome).isEmpty() != services::trimBlanks(a.Nome).isEmpty();
}

} // namespace righe

ControlloFE::ControlloFE(PaginaErroriFE* pagina) : m_pagina(pagina), m_errori(std::make_shared<DataErrors>()) {}

void ControlloFE::aggiungi(const QString& campo, const QString& descrizione) { m_errori->Add(0, campo, descrizione); }

namespace {
// The null character keeps the two parts apart, so field AB with value C cannot give the same key
// as field A with value BC.
QString chiaveRifiuto(const QString& campo, const ValoreFE& valore) {
    return campo + QChar(0) + testoDi(valore);
}
} // namespace

bool ControlloFE::rifiutato(const QString& campo, const ValoreFE& valore) const {
    return m_rifiutati.contains(chiaveRifiuto(campo, valore));
}

bool ControlloFE::CheckValue(const QString& Field, const ValoreFE& Value, bool Required, int32_t MinLength,
                             int32_t MaxLength, const TipoFE& Kind) {
    bool esito = true;
    auto errore = [&](const QString& messaggio) {
        aggiungi(Field, messaggio);
        m_rifiutati.insert(chiaveRifiuto(Field, Value));
        esito = false;
    };
    try {
        const QString valore = testoDi(Value);
        const bool vuoto = services::trimBlanks(valore).isEmpty();
        // A missing required value gets this one message, whatever its kind, and no further test.
        if (vuoto && Required) {
            errore(kVuoto);
            return esito;
        }
        // For a code list the two length limits play no part, and an optional blank value passes.
        if (const auto* lista = std::get_if<std::shared_ptr<StringEnumCollection>>(&Kind)) {
            if (!vuoto) {
                if (!*lista)
                    throw RuntimeError::standard(err::ObjectNotSet);
                // Item is used as a membership test: a RuntimeError from the lookup means the key
                // is not accepted. The inner catch keeps it from reaching the outer one, which
                // would show a message box.
                try {
                    (*lista)->Item(valore);
                } catch (const RuntimeError&) {
                    errore(kNonValido);
                }
            }
            return esito;
        }
        const QString& tipo = std::get<QString>(Kind);
        const qsizetype lunghezza = valore.size();
        if (tipo == QLatin1String("N")) {
            if (vuoto || (lunghezza >= MinLength && lunghezza <= MaxLength))
                return esito;
            if (!IsNumeric(valore)) {
                errore(kFormato);
                return esito;
            }
            // Reached when the value's own text is outside the limits. A minimum of 4 is the
            // length of 0,00, so it selects the two-decimal form: the integer 5 with limits 4 to
            // 15 is too short as 5, but passes as 5,00.
            const QString riscritto = MinLength < 4 ? formaSemplice(Value) : formaDueDecimali(Value);
            if (riscritto.size() < MinLength || riscritto.size() > MaxLength)
                errore(kLunghezza);
        } else if (tipo == QLatin1String("A")) {
            if (lunghezza != 0 && (lunghezza < MinLength || lunghezza > MaxLength))
                errore(kLunghezza);
        } else if (tipo == QLatin1String("D")) {
            // Only a truly empty text is skipped here; an optional value made of blanks goes on
            // and fails the form test.
            if (valore.isEmpty())
                return esito;
            // The minimum length chooses the form: below 11 a date such as 2024-01-31, otherwise a
            // date-time such as 2024-01-31T10:30:00.
            const bool conOra = MinLength >= 11;
            const QChar trattino = QLatin1Char('-');
            if (!conOra) {
                // The length is compared first, so the indexed characters are known to exist.
                if (lunghezza != 10 || valore[4] != trattino || valore[7] != trattino) {
                    errore(kFormatoData);
                    return esito;
                }
            } else if (lunghezza != 19 || valore[4] != trattino || valore[7] != trattino ||
                       valore[10] != QLatin1Char('T') || valore[13] != QLatin1Char(':') ||
                       valore[16] != QLatin1Char(':')) {
                errore(kFormatoDataOra);
                return esito;
            }
            if (!dataValida(valore, conOra))
                errore(kDataNonValida);
        } else if (!valore.isEmpty() && valore != tipo) {
            // The kind is itself the one accepted text, compared exactly, including case.
            errore(kNonAmmesso);
        }
    } catch (const std::exception& e) {
        // Only RuntimeError carries a number; other exceptions are reported as number 0.
        const RuntimeError* re = dynamic_cast<const RuntimeError*>(&e);
        const QString numero = QString::number(re ? re->number() : 0);
        const QString descrizione = re ? re->description() : QString::fromLocal8Bit(e.what());
        MsgBoxSistema(QStringLiteral("Errore ") + numero + QStringLiteral(": ") + descrizione +
                          QStringLiteral(") nella procedura CheckValue"),
                      mb::OKOnly, programTitle());
        // Never a pass: the field stays refused.
        errore(QStringLiteral("Errore ") + numero + QStringLiteral(": ") + descrizione);
    }
    return esito;
}

bool ControlloFE::CheckErrors(FatturaElettronicaXml& fattura) {
    // A new list instead of an emptied one: whoever still holds the list of an earlier run keeps
    // it unchanged.
    m_errori = std::make_shared<DataErrors>();
    m_rifiutati.clear();
    fattura.Errors = m_errori;
    if (m_pagina)
        m_pagina->svuotaRigheErrori();
    m_flag = false;
    m_prefisso.clear();
    try {
        FatturaElettronicaHeader& h = righe::rif(fattura.FatturaElettronicaHeader);
        FatturaElettronicaBody& b = righe::rif(fattura.FatturaElettronicaBody);
        // The exchange system's checks come last because they depend on the refusals recorded by
        // the field checks before them.
        controllaTrasmissioneCedente(*this, h);
        controllaCessionario(*this, h);
        controllaDatiGeneraliDocumento(*this, b);
        controllaDocumentiCollegati(*this, b);
        controllaTrasporto(*this, b);
        controllaLineeRiepilogoPagamenti(*this, b);
        controllaSistemaInterscambio(*this, h, b);
    } catch (const std::exception& e) {
        // An exception skips the remaining sections, but the errors already collected stay in the
        // list. The prefix tells how far the run had come.
        const RuntimeError* re = dynamic_cast<const RuntimeError*>(&e);
        const QString numero = QString::number(re ? re->number() : 0);
        const QString descrizione = re ? re->description() : QString::fromLocal8Bit(e.what());
        MsgBoxSistema(QStringLiteral("Errore ") + numero + QStringLiteral(": ") + descrizione +
                          QStringLiteral(") nella procedura CheckErrors - ") + m_prefisso,
                      mb::OKOnly, programTitle());
        // A model that cannot be read is refused, so no file leaves unchecked.
        aggiungi(m_prefisso, QStringLiteral("Errore ") + numero + QStringLiteral(": ") + descrizione);
    }
    // This can only raise the flag: segnala may already have set it during the run, even with no
    // entry in the list.
    if (m_errori->Count() > 0) {
        if (m_pagina) {
            for (const auto& e : *m_errori)
                m_pagina->aggiungiRigaErrore(e->Field, e->Description);
        }
        m_flag = true;
    }
    return m_flag;
}

} // namespace bn::fe
