#pragma once

#include "base/CiMap.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bn {

// One field mapping of an arrivals preset: "op,name,value[,value2[,value3]]".
// A missing value2 or value3 is nullopt; a part present but empty is "".
struct PresetField {
    QString FieldName;
    QString FieldOp;
    QString FieldValue;
    std::optional<QString> FieldValue2;
    std::optional<QString> FieldValue3;
};

// The mappings of a preset, keyed by FieldName without regard to case, in
// the order of their keys; items are numbered from 1.
class PresetFields {
public:
    // Refuses (run-time error 457) a name already there.
    const PresetField& Add(const QString& FieldName, const QString& FieldOp, const QString& FieldValue,
                           const std::optional<QString>& FieldValue2,
                           const std::optional<QString>& FieldValue3);
    int Count() const { return m_items.count(); }
    const PresetField& Item(int position) const;
    const PresetField& Item(const QString& name) const { return m_items.item(name); }
    const PresetField* find(const QString& name) const;
    bool Remove(const QString& name) { return m_items.remove(name); }
    // In the order of adding.
    std::vector<const PresetField*> items() const;

private:
    CiMap<PresetField> m_items;
};

// The system's code for a source value; an empty Value means "no code".
struct CatMerAssociation {
    QString Key;
    QString Value;
};

// One kind of association, keyed by the source value without regard to case.
class CatMerAssociations {
public:
    const CatMerAssociation& Add(const QString& Key, const QString& Value);
    int Count() const { return m_items.count(); }
    const CatMerAssociation& Item(int position) const;
    const CatMerAssociation* find(const QString& key) const;

private:
    CiMap<CatMerAssociation> m_items;
};

// The association kinds and the prefix of their keys in a preset's section.
enum class TipoAssociazione { CatMer1, CatMer2, Reparti, Iva };
QString prefissoAssociazione(TipoAssociazione tipo);

// A preset of importer.ini as the arrivals window loads it.
struct PresetArrivi {
    int numero = 0;
    QString sezione;
    QString fileType = QStringLiteral("XLS");
    QString fileTable = QStringLiteral("Sheet1$");
    QString fileSeparator;
    int32_t fileHasHeading = 0;
    QString fileFilter = QStringLiteral("*.*");
    PresetFields fields;
    CatMerAssociations CatMer1Associations;
    CatMerAssociations CatMer2Associations;
    CatMerAssociations RepartiAssociations;
    CatMerAssociations IvaAssociations;
    // Per kind, the number of the last entry read or written: a new answer is
    // written under the next one, so no entry already there is overwritten.
    std::array<int, 4> letti{};

    CatMerAssociations& associazioni(TipoAssociazione tipo);
    const CatMerAssociations& associazioni(TipoAssociazione tipo) const;
};

// The presets the list offers: name and number, for PRESET1..PRESET20 that
// are not empty.
struct VocePreset {
    QString nome;
    int numero = 0;
};
std::vector<VocePreset> elencoPreset(const QString& fileIni);

// Preset n read from the file by its full path. Mappings with fewer than
// three parts are skipped; a repeated mapping name or association key, or an
// association without a comma, keeps the first entry and is logged.
PresetArrivi caricaPreset(const QString& fileIni, int numero);

// The file's full path in the data folder.
QString fileImporter();

} // namespace bn
