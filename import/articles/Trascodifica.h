#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace bn::importa {

// One code translation table: entries numbered from 1 in the order they were
// added, each a source value and the shop's code (empty until chosen).
// Values compare exactly; where two entries hold one value the first counts.
class TabellaTrascodifica {
public:
    struct Voce {
        QString origine;
        QString destinazione;
    };

    bool vuota() const { return voci_.empty(); }
    const std::vector<Voce>& voci() const { return voci_; }
    void svuota() { voci_.clear(); }
    // Cuts or extends the table to n entries (new ones empty), as a preset
    // line numbered n does.
    void ridimensiona(int n);
    Voce& voce(int numero) { return voci_[static_cast<size_t>(numero - 1)]; }

    // The code of the first entry holding the value; false when none does.
    bool cerca(const QString& valore, QString& codice) const;
    // Adds, in order, the values no entry holds yet, with an empty code.
    void aggiungiValori(const QStringList& valori);
    // The current code of each value (empty for a value without entry).
    QStringList destinazioni(const QStringList& valori) const;
    // Sets the code of the first entry of each value to its confirmed code.
    void conferma(const QStringList& valori, const QStringList& codici);

private:
    std::vector<Voce> voci_;
};

// The six tables of the article import, in the preset's section order.
enum class Trascodifica { Reparti, Iva, Fornitori, Cat1, Cat2, Udm };
struct Trascodifiche {
    std::array<TabellaTrascodifica, 6> tabelle;
    TabellaTrascodifica& operator[](Trascodifica t) { return tabelle[static_cast<size_t>(t)]; }
    const TabellaTrascodifica& operator[](Trascodifica t) const { return tabelle[static_cast<size_t>(t)]; }
    void svuota() {
        for (auto& t : tabelle)
            t.svuota();
    }
};

} // namespace bn::importa
