#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace bn::importa {

// A value read from a source keeps its kind. The convention, for every reader:
//   Null   - a null QVariant (an empty cell, a database Null);
//   Numero - a double, or a qlonglong for whole numbers of a database column;
//   Data   - a QDateTime (a date alone at midnight);
//   Testo  - a QString.
// Text files give only Testo, never Null.
enum class TipoValore { Null, Numero, Data, Testo };
TipoValore tipoValore(const QVariant& valore);

// The kinds of file a source is read from. An Excel file is read as a
// 97-2003 workbook or as a 2007 one by the end of its name (".xlsx" in any
// letter case), never by its contents' claims.
enum class TipoFile { Access, Excel, Testo };

// A field of a fixed-width text line: `Lunghezza` characters from `Inizio`
// (counted from 1), shorter or empty where the line ends first.
struct CampoFisso {
    int Inizio = 1;
    int Lunghezza = 0;
    QString Nome;
};

// How a text file is cut. With `fisso` false the fields are divided by
// `separatore` at every occurrence (quotes protect nothing; a NUL separator
// makes the whole line one field); with `fisso` true they are `campi`.
// With `intestazioni` the first line is the column names (a separated file
// only) or is dropped (a fixed-width file). Empty lines are skipped.
struct FormatoTesto {
    bool fisso = false;
    QChar separatore = QLatin1Char(';');
    bool intestazioni = false;
    std::vector<CampoFisso> campi;
};

// Bounds every reader keeps, so a malformed or hostile file is refused
// with a message, never a crash or a hang.
struct LimitiOrigine {
    qint64 cella = 64 * 1024;         // characters of one cell or text line
    qint64 colonne = 4096;            // columns of a table or sheet
    qint64 uscitaComando = 512 << 20; // bytes a helper program may write
    int secondiComando = 60;          // seconds a helper program may run
    qint64 xml = qint64(4) << 30;     // bytes of one unpacked part of a workbook
};
const LimitiOrigine& limitiOrigine();
// Tests narrow the bounds; a default-constructed value restores them.
void impostaLimitiOrigine(const LimitiOrigine& limiti);

// The rows of one table or sheet, read one after another; the file is never
// held whole in memory.
class TabellaOrigine {
public:
    virtual ~TabellaOrigine() = default;
    // Column names in source order. For a text file without names they are
    // "Col.#1", "Col.#2" ... (as many as the first line has fields); for a
    // fixed-width file the fields' `Nome`.
    virtual const QStringList& colonne() const = 0;
    // The next row: false at the end or on a failure (errore() then says
    // what). A row has one value per column; a text line keeps its own
    // number of fields, which may be more or fewer than the columns.
    virtual bool prossima(QVariantList& riga) = 0;
    // Empty unless a failure ended the reading.
    virtual QString errore() const = 0;
    // The line of the file the last row came from, counting every line (the
    // names and empty lines too), as a text editor numbers them; 0 for a
    // source without lines.
    virtual qint64 numeroRiga() const { return 0; }
};

// An opened source: an Access database, a workbook or a text file.
class Origine {
public:
    virtual ~Origine() = default;
    // Tables or sheets in catalogue order, as the original catalogues name
    // them: an Access database lists every table, system ones included; a
    // workbook lists its sheets, by name, each ending in "$" and enclosed in
    // apostrophes when the name holds anything but letters, digits and "_"
    // ("Foglio1$", "'Nuovo foglio$'"); a text file lists its file name.
    virtual QStringList tabelle() = 0;
    // Opens a table or sheet for reading. A sheet is found by its catalogue
    // name with or without the apostrophes ("Nuovo foglio$"), a name without
    // the final "$" is not a sheet. A text file opens whatever the name.
    // Null with errore() set when it cannot be read.
    virtual std::unique_ptr<TabellaOrigine> apri(const QString& tabella) = 0;
    // The same for a sheet whose first row is data, not names: its columns
    // are "F1", "F2" ... and its first row is the first record. Other
    // sources open as apri() does (a text file's first line is its format's).
    virtual std::unique_ptr<TabellaOrigine> apriSenzaNomi(const QString& tabella) { return apri(tabella); }
    virtual QString errore() const = 0;
};

// The kind a file's name suggests: .mdb/.accdb Access, .xls/.xlsx Excel,
// anything else text.
TipoFile tipoDaNome(const QString& percorso);

// Chooses the reader by the file's kind. `formato` is used by text files
// only. Null with `errore` set (in Italian, naming the file) when the file
// cannot be opened or is not of its kind.
std::unique_ptr<Origine> apriOrigine(const QString& percorso, TipoFile tipo, const FormatoTesto& formato = {},
                                     QString* errore = nullptr);

} // namespace bn::importa
