/*
 * Reads the arrival presets kept in an ini file and holds them in memory. elencoPreset() lists the
 * names on offer with their numbers; caricaPreset() takes such a number, finds the section it
 * points to and reads from there the file settings, the field mappings and the four kinds of
 * association. Mappings and associations sit in collections that look up by name or by a position
 * from 1. Damaged or repeated entries are passed over, so one bad line does not stop the load.
 */
#include "import/arrivals/PresetArrivi.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"

#include <QLoggingCategory>

namespace bn {

namespace {

Q_LOGGING_CATEGORY(lcPreset, "bn.import.arrivi")

const QString kSezionePreset = QStringLiteral("PRESET");
constexpr int kPresetMassimi = 20;
constexpr int kCampiMassimi = 24;

// Text that cannot be converted counts as 0, the same as no heading, instead of ending the load
// with an error.
int32_t interoIntestazione(const QString& testo) {
    try {
        return CLng(Val(testo));
    } catch (const RuntimeError&) {
        return 0;
    }
}

} // namespace

const PresetField& PresetFields::Add(const QString& FieldName, const QString& FieldOp,
                                     const QString& FieldValue, const std::optional<QString>& FieldValue2,
                                     const std::optional<QString>& FieldValue3) {
    m_items.add(FieldName, PresetField{FieldName, FieldOp, FieldValue, FieldValue2, FieldValue3});
    return m_items.item(FieldName);
}

const PresetField& PresetFields::Item(int position) const {
    // Positions run from 1 to Count(): Item(1) is entries()[0], while 0 or Count() + 1 raises the
    // error before the vector is indexed.
    if (position < 1 || position > Count()) throw RuntimeError::standard(err::InvalidCall);
    return m_items.entries()[static_cast<size_t>(position - 1)].second;
}

// Gives nullptr for an unknown name, so callers can test for one without catching an error. The
// entry stays owned by the collection.
const PresetField* PresetFields::find(const QString& name) const {
    if (!m_items.contains(name)) return nullptr;
    return &m_items.item(name);
}

std::vector<const PresetField*> PresetFields::items() const {
    std::vector<const PresetField*> out;
    // Taken by reference because the pointers handed out must lead to the stored entries, not to a
    // loop copy.
    for (const auto& e : m_items.entries())
        out.push_back(&e.second);
    return out;
}

const CatMerAssociation& CatMerAssociations::Add(const QString& Key, const QString& Value) {
    m_items.add(Key, CatMerAssociation{Key, Value});
    return m_items.item(Key);
}

const CatMerAssociation& CatMerAssociations::Item(int position) const {
    if (position < 1 || position > Count()) throw RuntimeError::standard(err::InvalidCall);
    return m_items.entries()[static_cast<size_t>(position - 1)].second;
}

const CatMerAssociation* CatMerAssociations::find(const QString& key) const {
    if (!m_items.contains(key)) return nullptr;
    return &m_items.item(key);
}

QString prefissoAssociazione(TipoAssociazione tipo) {
    switch (tipo) {
    case TipoAssociazione::CatMer1:
        return QStringLiteral("CATMER1_");
    case TipoAssociazione::CatMer2:
        return QStringLiteral("CATMER2_");
    case TipoAssociazione::Reparti:
        return QStringLiteral("REPARTI_");
    case TipoAssociazione::Iva:
        return QStringLiteral("IVA_");
    }
    return {};
}

// A new kind needs a case here and in prefissoAssociazione(), a place in the loop of
// caricaPreset() and a larger letti array; without a case it would fall through to the IVA list.
CatMerAssociations& PresetArrivi::associazioni(TipoAssociazione tipo) {
    switch (tipo) {
    case TipoAssociazione::CatMer1:
        return CatMer1Associations;
    case TipoAssociazione::CatMer2:
        return CatMer2Associations;
    case TipoAssociazione::Reparti:
        return RepartiAssociations;
    case TipoAssociazione::Iva:
        break;
    }
    return IvaAssociations;
}

const CatMerAssociations& PresetArrivi::associazioni(TipoAssociazione tipo) const {
    // The cast is only used to pick a member, and the result goes back as const.
    return const_cast<PresetArrivi*>(this)->associazioni(tipo);
}

std::vector<VocePreset> elencoPreset(const QString& fileIni) {
    std::vector<VocePreset> out;
    for (int n = 1; n <= kPresetMassimi; ++n) {
        const QString nome =
            LeggiIniFile(QStringLiteral("PRESET%1").arg(n), QString(), fileIni, kSezionePreset);
        // Gaps are allowed and the number is kept: with only PRESET1 and PRESET3 filled, the
        // second entry carries 3, so its place in the list is not its number.
        if (!nome.isEmpty()) out.push_back({nome, n});
    }
    return out;
}

PresetArrivi caricaPreset(const QString& fileIni, int numero) {
    PresetArrivi p;
    p.numero = numero;
    // Must be read before leggi is used, as each later key is looked up in this section.
    p.sezione = LeggiIniFile(QStringLiteral("NAME%1").arg(numero), QString(), fileIni, kSezionePreset);
    const auto leggi = [&](const QString& chiave, const QString& predefinito) {
        return LeggiIniFile(chiave, predefinito, fileIni, p.sezione);
    };
    p.fileType = leggi(QStringLiteral("FILETYPE"), QStringLiteral("XLS"));
    p.fileTable = leggi(QStringLiteral("FILETABLE"), QStringLiteral("Sheet1$"));
    p.fileSeparator = leggi(QStringLiteral("FILESEPARATOR"), QString());
    // The import skips records numbered below this value: 3 drops the first two, while 0 and 1
    // drop none.
    p.fileHasHeading = interoIntestazione(leggi(QStringLiteral("FILEHASHEADING"), QStringLiteral("0")));
    p.fileFilter = leggi(QStringLiteral("FILEFILTER"), QStringLiteral("*.*"));

    for (int k = 1; k <= kCampiMassimi; ++k) {
        const QStringList parti = leggi(QStringLiteral("FIELD%1").arg(k), QString()).split(QLatin1Char(','));
        // "V,AR_COSTO,3,4" gives op "V", name "AR_COSTO", value "3", second value "4" and no
        // third. A missing key splits into one empty part and is skipped, without ending the loop.
        if (parti.size() < 3) continue;
        const std::optional<QString> v2 = parti.size() >= 4 ? std::optional<QString>(parti[3]) : std::nullopt;
        const std::optional<QString> v3 = parti.size() >= 5 ? std::optional<QString>(parti[4]) : std::nullopt;
        // Tested first because Add() refuses a repeated name with an error, which would abandon
        // the whole preset.
        if (p.fields.find(parti[1])) {
            qCWarning(lcPreset) << "importer.ini:" << p.sezione << "FIELD" << k << "repeats" << parti[1];
            continue;
        }
        p.fields.Add(parti[1], parti[0], parti[2], v2, v3);
    }

    // Each kind as far as it was written: the program numbers its entries on
    // without a limit, so an answer given once is found again.
    for (TipoAssociazione tipo : {TipoAssociazione::CatMer1, TipoAssociazione::CatMer2,
                                  TipoAssociazione::Reparti, TipoAssociazione::Iva}) {
        const QString prefisso = prefissoAssociazione(tipo);
        for (int k = 1;; ++k) {
            const QString voce = leggi(prefisso + QString::number(k), QString());
            // Unlike the fields, the first gap ends the kind: with entries 1, 2 and 4, the fourth
            // is not read and letti stays at 2.
            if (voce.isEmpty()) break;
            // Set before the checks below, so a malformed or repeated entry still keeps its number
            // and is not written over. The enum's order is the array's index.
            p.letti[static_cast<size_t>(tipo)] = k;
            // A source value may hold commas; the code cannot.
            const qsizetype virgola = voce.lastIndexOf(QLatin1Char(','));
            if (virgola < 0) {
                qCWarning(lcPreset) << "importer.ini:" << p.sezione << prefisso + QString::number(k)
                                    << "has no comma";
                continue;
            }
            // "Shoes, boots,12" splits into the key "Shoes, boots" and the code "12"; "Shoes,"
            // gives an empty code, which is a valid answer.
            const QString chiave = voce.left(virgola);
            CatMerAssociations& lista = p.associazioni(tipo);
            if (lista.find(chiave)) {
                qCWarning(lcPreset) << "importer.ini:" << p.sezione << prefisso + QString::number(k)
                                    << "repeats" << chiave;
                continue;
            }
            lista.Add(chiave, voce.mid(virgola + 1));
        }
    }
    return p;
}

QString fileImporter() {
    // No separator is added, so gDataPath has to end with one.
    return gDataPath + QStringLiteral("importer.ini");
}

} // namespace bn
