#pragma once

#include "import/arrivals/AssociazioniArrivi.h"
#include "import/arrivals/CelleArrivi.h"
#include "import/arrivals/PresetArrivi.h"
#include "tests/support/ServicesFixture.h"

#include <map>
#include <memory>
#include <optional>

namespace bn::test {

// Answers from a table; a value mapped to nullopt is "annulla".
class AbbinaScritto : public Abbinatore {
public:
    std::map<QString, std::optional<QVariant>> risposte;
    QStringList chieste;
    Abbinamento abbina(TipoAssociazione, const QString& articolo, const QVariant& valore) override {
        chieste << articolo + "/" + valore.toString();
        const auto it = risposte.find(valore.toString());
        if (it == risposte.end()) return {false, QVariant()};
        if (!it->second) return {true, {}};
        return {false, *it->second};
    }
};

// The preset of these records: at least 22 mappings, the last ones fixed
// values of columns no article has, which the run passes over.
// Columns: 0 code, 1 description, 2 size, 3 colour, 4 barcode, 5 cost,
// 6 discount, 7 net price, 8 VAT, 9 category.
struct Riga {
    QVariant codice, descrizione = "Maglia", sp1 = "", sp2 = "", barcode = "", costo = 80.0, sconto = 25.0,
                     netto = 10.0, iva = "22%", cat = "frutta";
    QVariantList record() const {
        return {codice, descrizione, sp1, sp2, barcode, costo, sconto, netto, iva, cat};
    }
};

inline PresetFields campiArrivo(bool conIva, bool conNetto, int riempitivi = 22) {
    PresetFields f;
    f.Add("AR_CODICE", "V", "0", {}, {});
    f.Add("AR_DESCRIZIONE", "V", "1", {}, {});
    f.Add("SP1_DESCRIZIONE", "V", "2", {}, {});
    f.Add("SP2_DESCRIZIONE", "V", "3", {}, {});
    f.Add("BC_BARCODE", "V", "4", {}, {});
    f.Add("AR_COSTO", "v", "5", QStringLiteral("6"), {});
    if (conNetto) f.Add("AR_PREZZONETTO", "V", "7", {}, {});
    if (conIva) f.Add("AR_CODIVA", "V", "8", {}, {});
    f.Add("AR_CATMER1", "V", "9", {}, {});
    f.Add("AR_UDM_VEN", "F", "pz", {}, {});
    f.Add("AR_DESBREVE", "V", "1", {}, {});
    for (int i = f.Count() + 1; i <= riempitivi; ++i)
        f.Add(QStringLiteral("NOTA%1").arg(i), "F", "x", {}, {});
    return f;
}

// The records one after another, as a source gives them.
inline LeggiRecord lettoreDi(const std::vector<Riga>& righe) {
    auto i = std::make_shared<size_t>(0);
    return [righe, i](QVariantList& r) {
        return *i < righe.size() ? (r = righe[(*i)++].record(), true) : false;
    };
}

} // namespace bn::test
