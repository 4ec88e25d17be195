#pragma once

#include "import/arrivals/PresetArrivi.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace bn {

// Asks the user for the system's code of a source value: nullopt when the
// user gave up ("annulla"); otherwise the code as the entry holds it (a
// category code, "" for no category; a department id; a VAT code).
using ChiediAssociazione = std::function<std::optional<QString>(
    TipoAssociazione tipo, const QString& articolo, const QString& valore)>;

// The system's code for a cell: a category code or null for no category, a
// department id or a VAT code as a whole number. `annullato` ends the run.
struct Abbinamento {
    bool annullato = false;
    QVariant codice;
};

// The run's side of the associations: what the run asks for each article.
class Abbinatore {
public:
    virtual ~Abbinatore() = default;
    virtual Abbinamento abbina(TipoAssociazione tipo, const QString& articolo, const QVariant& valore) = 0;
    // Called before a question goes to the user: the run stores what it
    // holds, so no question waits inside a transaction.
    std::function<void()> primaDiChiedere;
};

// The look-up in the preset's lists, and for a value without association
// the question, remembered for the run and written at once into the
// preset's section of the file.
class AbbinaArrivi : public Abbinatore {
public:
    AbbinaArrivi(PresetArrivi& preset, QString fileIni, ChiediAssociazione chiedi)
        : m_preset(preset), m_fileIni(std::move(fileIni)), m_chiedi(std::move(chiedi)) {}
    Abbinamento abbina(TipoAssociazione tipo, const QString& articolo, const QVariant& valore) override;

private:
    PresetArrivi& m_preset;
    QString m_fileIni;
    ChiediAssociazione m_chiedi;
};

// The source value as a key: the cell as text, a null cell as "".
QString testoAssociazione(const QVariant& valore);
// The code an association holds, as the run stores it.
QVariant codiceAssociazione(TipoAssociazione tipo, const QString& valore);

} // namespace bn
