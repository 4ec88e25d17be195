#pragma once

#include "base/Currency.h"
#include "components/tabulix/ScreenField.h"
#include "db/DbError.h"

#include <QString>
#include <QList>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace bn::db {
class Connection;
}

namespace bn::tabulix {

// Reads a typed amount: the first "." or "," within the decimals that
// currencyFormat shows (counted from the right) is the decimal point, every
// other separator, blank or letter is dropped. Error 6 beyond the currency
// range.
Currency CurVal(const QString& testo, const QString& currencyFormat);

// The query that fills an editor's list: key and shown column of the table,
// within the filter when there is one, ordered by the shown column.
QString selezioneLista(const QString& chiave, const QString& campo, const QString& tabella, const QString& filtro);

// The empty text for a null, else the value unchanged.
QVariant EvitaNull(const QVariant& value);

// An amount as the value bound for a column: a whole number as an integer
// (integer columns refuse "5.0" on the server), else a double.
QVariant valoreNumerico(Currency value);

// What ReadTableFields gives a column of a provider data type: field kind,
// size, limits and default.
struct DescrizioneCampo {
    int32_t fieldType = 2;
    int32_t fieldSize = 0;
    QVariant minVal;
    QVariant maxVal;
    QVariant defaultVal;
    // The type can mark the first key numeric.
    bool numerico = false;
};
DescrizioneCampo descriviTipoAdo(int adoType, int definedSize, const QString& dateFormat);

// The provider data type code and defined size of each column of a table, in
// the table's column order, names as the engine reports them.
struct ColonnaAdo {
    QString name;
    int adoType = 202;
    int definedSize = 0;
};
QList<ColonnaAdo> colonneAdo(db::Connection& conn, const QString& table);

// The width (twips) of the box of a text field of fieldSize characters:
// "W" times the size up to 20, beyond that "MW" times half the size; never
// wider than the list. larghezza measures a text in twips. A memo's size
// (half a billion) times the width of "MW" does not fit an int.
int larghezzaCasellaTesto(int32_t fieldSize, int listWidth, const std::function<int(const QString&)>& larghezza);

// The palette member whose colour paints the face of a button of this name.
enum class ColoreBottone { OK, Cancel, New, Search, Buttons };
ColoreBottone coloreBottone(const QString& nomeControllo);

// How an editor window reports a failed save or deletion.
enum class Operazione { Salvataggio, SalvataggioDueChiavi, Eliminazione };
struct MessaggioErrore {
    QString testo;
    int pulsanti = 0;     // the system box's buttons and icon
    bool riprova = false; // Retry repeats the failed step
    bool pulisciErrori = false;
};
// number and description of the error; the last provider error of the
// connection (nullptr when its list is empty) and the provider's name.
MessaggioErrore messaggioErrore(Operazione op, int32_t numero, const QString& descrizione,
                                const db::ProviderError* ultimo, const QString& sorgente);

} // namespace bn::tabulix
