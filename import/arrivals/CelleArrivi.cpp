#include "import/arrivals/CelleArrivi.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "import/sources/LetturaCelle.h"

namespace bn {

namespace {

const QString kV = QStringLiteral("V");

QString testo(const QVariant& cella) {
    return NzStr(cella, QString());
}

// A column, or the mapping's own value for any op but "V".
QString testoOValore(const QVariantList& record, const PresetField& campo) {
    return campo.FieldOp == kV ? testo(cellaMappatura(record, campo)) : campo.FieldValue;
}

// A figure as the grid shows it: formatted when it reads as a number, its
// text unchanged when it does not (the run refuses that record).
QString importo(const QVariant& cella) {
    const importa::NumeroCella n = importa::numeroCella(cella);
    if (n.vuota()) return {};
    return n.numero() ? Format(n.valore, gFormatoValuta) : testo(cella);
}

QString costo(const QVariantList& record, const PresetField& campo) {
    if (campo.FieldOp != kV) return Format(Val(campo.FieldValue), gFormatoValuta);
    try {
        const std::optional<double> c = costoRecord(record, campo);
        return c ? Format(*c, gFormatoValuta) : QString();
    } catch (const RuntimeError& e) {
        if (e.number() != err::TypeMismatch) throw;
        return testo(cellaMappatura(record, campo));
    }
}

} // namespace

int colonnaMappatura(const PresetField& campo) {
    const double n = Val(campo.FieldValue);
    return n < 0 || n > 1e6 ? -1 : static_cast<int>(n);
}

QVariant cellaMappatura(const QVariantList& record, const PresetField& campo) {
    const int c = colonnaMappatura(campo);
    if (c < 0 || c >= record.size()) throw RuntimeError::standard(err::SubscriptOutOfRange);
    return record[c];
}

const PresetField& mappatura(const PresetFields& campi, const QString& nome) {
    if (const PresetField* f = campi.find(nome)) return *f;
    throw RuntimeError::standard(err::InvalidCall);
}

std::optional<double> numeroCella(const QVariant& cella) {
    const importa::NumeroCella n = importa::numeroCella(cella);
    if (n.vuota()) return std::nullopt;
    if (!n.numero()) throw RuntimeError::standard(err::TypeMismatch);
    return n.valore;
}

std::optional<double> costoRecord(const QVariantList& record, const PresetField& campo) {
    std::optional<double> a = numeroCella(cellaMappatura(record, campo));
    if (!a || !campo.FieldValue2) return a;
    PresetField sconto = campo;
    sconto.FieldValue = *campo.FieldValue2;
    const std::optional<double> d = numeroCella(cellaMappatura(record, sconto));
    if (!d) return std::nullopt;
    return *a - *a * *d / 100;
}

QString codiceArticolo(const QVariant& cella) {
    return testo(cella).trimmed().remove(QLatin1Char('\''));
}

bool recordConArticolo(const QVariantList& record, const PresetFields& campi) {
    const QVariant codice = cellaMappatura(record, mappatura(campi, QStringLiteral("AR_CODICE")));
    const QString descrizione =
        testo(cellaMappatura(record, mappatura(campi, QStringLiteral("AR_DESCRIZIONE"))));
    return !descrizione.isEmpty() && !codiceArticolo(codice).isEmpty();
}

std::optional<RigaArrivo> rigaArrivo(const QVariantList& record, const PresetFields& campi) {
    if (!recordConArticolo(record, campi)) return std::nullopt;
    const auto campo = [&](const char* nome) -> const PresetField& {
        return mappatura(campi, QString::fromLatin1(nome));
    };
    RigaArrivo r;
    r.CODICE = codiceArticolo(cellaMappatura(record, campo("AR_CODICE")));
    r.BARCODE = testoOValore(record, campo("AR_BARCODE"));
    if (r.BARCODE.isEmpty()) r.BARCODE = testoOValore(record, campo("BC_BARCODE"));
    r.DESCRIZIONE = testo(cellaMappatura(record, campo("AR_DESCRIZIONE")));
    r.CODIVA = testoOValore(record, campo("AR_CODIVA"));
    r.REPARTO = testoOValore(record, campo("AR_REPARTO"));
    r.SP1 = testoOValore(record, campo("SP1_DESCRIZIONE"));
    r.SP2 = testoOValore(record, campo("SP2_DESCRIZIONE"));
    r.CM1 = testoOValore(record, campo("AR_CATMER1"));
    r.CM2 = testoOValore(record, campo("AR_CATMER2"));
    r.COSTO = costo(record, campo("AR_COSTO"));
    const PresetField& prezzo = campo("AR_PREZZO");
    r.PREZZO = prezzo.FieldOp == kV ? importo(cellaMappatura(record, prezzo))
                                    : Format(Val(prezzo.FieldValue), gFormatoValuta);
    // A quantity that reads as a number is that number, whatever its mark.
    const QVariant q = cellaMappatura(record, campo("QUANTITA"));
    const importa::NumeroCella n = importa::numeroCella(q);
    r.QUANTITA = n.vuota() ? QVariant(0) : n.numero() ? QVariant(n.valore) : q;
    return r;
}

void leggiRigheArrivo(const LeggiRecord& leggi, const PresetArrivi& preset,
                      const std::function<void(const RigaArrivo&)>& riga) {
    QVariantList record;
    for (int i = 1; leggi(record); ++i) {
        if (i < preset.fileHasHeading) continue;
        if (const std::optional<RigaArrivo> r = rigaArrivo(record, preset.fields)) riga(*r);
    }
}

} // namespace bn
