/*
 * Turns the raw cells of an arrivals file into grid rows, as the preset's mappings direct.
 * segniArrivi goes through the records once to learn the decimal marks of the figure columns;
 * leggiRigheArrivo then builds the rows with those marks, so using both takes two passes over the
 * source. Each row finds a field's mapping by name and fetches its cell by column. Empty cells
 * have results of their own, while a missing mapping or a column beyond the record raises a
 * RuntimeError.
 */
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
QString importo(const QVariant& cella, QChar decimale) {
    const importa::NumeroCella n = importa::numeroCella(cella, decimale);
    if (n.vuota()) return {};
    return n.numero() ? Format(n.valore, gFormatoValuta) : testo(cella);
}

// A cost or discount that is no number shows the cost cell's own text, without the discount. Other
// errors, such as a column beyond the record, go on to the caller.
QString costo(const QVariantList& record, const PresetField& campo, const importa::SegniDecimali* segni) {
    if (campo.FieldOp != kV) return Format(Val(campo.FieldValue), gFormatoValuta);
    try {
        const std::optional<double> c = costoRecord(record, campo, segni);
        return c ? Format(*c, gFormatoValuta) : QString();
    } catch (const RuntimeError& e) {
        if (e.number() != err::TypeMismatch) throw;
        return testo(cellaMappatura(record, campo));
    }
}

} // namespace

int colonnaMappatura(const PresetField& campo) {
    const double n = Val(campo.FieldValue);
    // The bounds keep the cast within int, and -1 is then refused by cellaMappatura. "3" gives
    // column 3, "-2" gives -1, and a text with no leading number gives 0, the first column.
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

std::optional<double> numeroCella(const QVariant& cella, QChar decimale) {
    const importa::NumeroCella n = importa::numeroCella(cella, decimale);
    if (n.vuota()) return std::nullopt;
    if (!n.numero()) throw RuntimeError::standard(err::TypeMismatch);
    return n.valore;
}

QChar segnoMappatura(const importa::SegniDecimali* segni, const PresetField& campo) {
    return segni ? segni->segno(colonnaMappatura(campo)) : QChar();
}

importa::SegniDecimali segniArrivi(const LeggiRecord& leggi, const PresetArrivi& preset) {
    importa::SegniDecimali segni;
    QList<int> figure;
    for (const char* nome : {"AR_COSTO", "AR_PREZZO", "AR_PREZZONETTO", "QUANTITA"}) {
        const PresetField* f = preset.fields.find(QString::fromLatin1(nome));
        // The quantity is a column whatever its op; the run reads the op
        // without regard to case.
        if (!f || (f->FieldOp.compare(kV, Qt::CaseInsensitive) != 0 && qstrcmp(nome, "QUANTITA") != 0)) continue;
        figure << colonnaMappatura(*f);
        if (f->FieldValue2) {
            // A copy with the second column as its value lets the same column rule serve the
            // discount; costoRecord does likewise.
            PresetField sconto = *f;
            sconto.FieldValue = *f->FieldValue2;
            figure << colonnaMappatura(sconto);
        }
    }
    QVariantList record;
    for (int i = 1; leggi(record); ++i) {
        // With fileHasHeading at 2, record 1 is skipped and record 2 is the first one used; 0 or 1
        // skips nothing. leggiRigheArrivo applies the same rule, so both passes see the same
        // records.
        if (i < preset.fileHasHeading) continue;
        // A record too short for a column is passed over here, whereas cellaMappatura would raise
        // for it.
        for (const int c : figure)
            if (c >= 0 && c < record.size()) segni.osserva(c, record[c]);
    }
    return segni;
}

std::optional<double> costoRecord(const QVariantList& record, const PresetField& campo,
                                  const importa::SegniDecimali* segni) {
    std::optional<double> a = numeroCella(cellaMappatura(record, campo), segnoMappatura(segni, campo));
    if (!a || !campo.FieldValue2) return a;
    PresetField sconto = campo;
    sconto.FieldValue = *campo.FieldValue2;
    const std::optional<double> d = numeroCella(cellaMappatura(record, sconto), segnoMappatura(segni, sconto));
    // When a discount column is named, its empty cell leaves the whole cost absent; it does not
    // count as a discount of 0.
    if (!d) return std::nullopt;
    // A cost of 200 with a discount of 15 gives 200 - 30 = 170.
    return *a - *a * *d / 100;
}

QString codiceArticolo(const QVariant& cella) {
    return testo(cella).trimmed().remove(QLatin1Char('\''));
}

// Both mappings must be in the preset, or mappatura raises. The description is not trimmed, so one
// made of blanks counts as present.
bool recordConArticolo(const QVariantList& record, const PresetFields& campi) {
    const QVariant codice = cellaMappatura(record, mappatura(campi, QStringLiteral("AR_CODICE")));
    const QString descrizione =
        testo(cellaMappatura(record, mappatura(campi, QStringLiteral("AR_DESCRIZIONE"))));
    return !descrizione.isEmpty() && !codiceArticolo(codice).isEmpty();
}

std::optional<RigaArrivo> rigaArrivo(const QVariantList& record, const PresetFields& campi,
                                     const importa::SegniDecimali* segni) {
    if (!recordConArticolo(record, campi)) return std::nullopt;
    const auto campo = [&](const char* nome) -> const PresetField& {
        return mappatura(campi, QString::fromLatin1(nome));
    };
    RigaArrivo r;
    r.CODICE = codiceArticolo(cellaMappatura(record, campo("AR_CODICE")));
    r.BARCODE = testoOValore(record, campo("AR_BARCODE"));
    // BC_BARCODE is looked up only when the first barcode is empty, so a preset without that
    // mapping fails only on such records.
    if (r.BARCODE.isEmpty()) r.BARCODE = testoOValore(record, campo("BC_BARCODE"));
    r.DESCRIZIONE = testo(cellaMappatura(record, campo("AR_DESCRIZIONE")));
    r.CODIVA = testoOValore(record, campo("AR_CODIVA"));
    r.REPARTO = testoOValore(record, campo("AR_REPARTO"));
    r.SP1 = testoOValore(record, campo("SP1_DESCRIZIONE"));
    r.SP2 = testoOValore(record, campo("SP2_DESCRIZIONE"));
    r.CM1 = testoOValore(record, campo("AR_CATMER1"));
    r.CM2 = testoOValore(record, campo("AR_CATMER2"));
    r.COSTO = costo(record, campo("AR_COSTO"), segni);
    const PresetField& prezzo = campo("AR_PREZZO");
    r.PREZZO = prezzo.FieldOp == kV ? importo(cellaMappatura(record, prezzo), segnoMappatura(segni, prezzo))
                                    : Format(Val(prezzo.FieldValue), gFormatoValuta);
    // A quantity that reads as a number is that number, whatever its mark.
    const PresetField& quantita = campo("QUANTITA");
    const QVariant q = cellaMappatura(record, quantita);
    const importa::NumeroCella n = importa::numeroCella(q, segnoMappatura(segni, quantita));
    // An empty cell becomes 0, a number its value, and anything else stays as the source cell, so
    // that the row still shows what the file holds.
    r.QUANTITA = n.vuota() ? QVariant(0) : n.numero() ? QVariant(n.valore) : q;
    return r;
}

// Records without an article are dropped silently. The row passed to riga lives only for that
// call, so a receiver that keeps it must copy it.
void leggiRigheArrivo(const LeggiRecord& leggi, const PresetArrivi& preset,
                      const std::function<void(const RigaArrivo&)>& riga, const importa::SegniDecimali* segni) {
    QVariantList record;
    for (int i = 1; leggi(record); ++i) {
        if (i < preset.fileHasHeading) continue;
        if (const std::optional<RigaArrivo> r = rigaArrivo(record, preset.fields, segni)) riga(*r);
    }
}

} // namespace bn
