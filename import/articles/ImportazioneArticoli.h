#pragma once

#include "import/articles/Trascodifica.h"
#include "import/sources/LetturaCelle.h"
#include "import/sources/Origine.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace bn::db {
class Connection;
}

namespace bn::importa {

// The fifteen destination columns, in the order the window's rows hold them.
extern const std::array<QString, 15> kColonneDestinazione;

// Where the rules of a run differ by source: a table or sheet, a separated
// text file, a fixed-width text file.
enum class GenereSorgente { Tabella, Separato, Fisso };

// The origin of one destination row, from its list.
struct OrigineCampo {
    enum class Modo { Ignora, Campo, Fisso };
    Modo modo = Modo::Ignora;
    int indice = 0;  // the chosen entry (from 1) when a field
    QString testo;   // the list's text: a column's name or the fixed value
};
// The list's chosen entry (-1 none) and its text. The hint means ignore.
OrigineCampo origineDaLista(int indiceScelto, const QString& testo);

struct ImpostazioniImportazione {
    GenereSorgente genere = GenereSorgente::Tabella;
    std::array<OrigineCampo, 15> origini;
    Trascodifiche trascodifiche;
    std::vector<CampoFisso> campi; // the layout of a fixed-width file
    QString codPV;                 // this store
    // The destinations as the window names them, for the report of a text
    // file's run (the column's name where empty).
    std::array<QString, 15> nomi;
};

struct EsitoImportazione {
    int record = 0; // the records taken, which the final message counts
    int creati = 0;
    int aggiornati = 0;
    // Records not taken (nothing of them is written), `saltati` for want of
    // a key or of a barcode to make a table's article, `rifiutati` for a
    // value that cannot be stored (a text that is no number, a department or
    // VAT code the shop lacks, a code longer than its column, a key taken by
    // an earlier record, a refusal of the database).
    int saltati = 0;
    int rifiutati = 0;
    int nonPresi = 0;
    // What the run reports, in the source's order with its line numbers (a
    // sheet's rows, a table's records): the records not taken and why, and
    // of those taken what the owner should check (a new article without a
    // price or VAT code, an EAN-13 barcode with a wrong check digit). At
    // most kSegnalazioni; `segnalazioniOltre` counts the rest.
    static constexpr int kSegnalazioni = 200;
    QStringList segnalazioni;
    int segnalazioniOltre = 0;
    // A stop through the error path: the number and description to show
    // with the place "importazione articoli".
    bool errore = false;
    int numeroErrore = 0;
    QString descrizione;
};

// The closing message of a run that ended: the count taken, the count not
// taken and the first of the reported lines.
QString messaggioFineImportazione(const EsitoImportazione& esito);

// The checks before a run; the first failing one's message, else empty.
// `controllo` tells which control gets the focus: 0 path, 1 table, 2 sheet,
// 3 code origin.
QString controlloAvvio(const QString& percorso, int tipoFile, bool tabellaScelta, bool foglioScelta,
                       const OrigineCampo& codice, const OrigineCampo& barcode, int& controllo);

// Sets the average cost of the article's stock rows of this store in one
// warehouse. Throws DbError.
void ForzaCostoMedio(db::Connection& conn, const QString& codPV, const QString& codice, double costo, int magazzino);

// One run over the rows of a source. Each record's writes (the article and,
// for its cost, this store's average cost) land together or not at all.
// Records go in batches: one lookup for the batch's keys, its writes in one
// round trip and one commit, so neither the server's latency nor a durable
// commit is paid per record, and a till waiting on the database never waits
// long. A batch the database refuses is taken again record by record, so a
// refused record rolls back alone. The caller holds the ARTICOLI lock around
// the run.
class ImportazioneArticoli {
public:
    ImportazioneArticoli(db::Connection& conn, ImpostazioniImportazione impostazioni);

    // After each record read (the window shows "record: n" and yields).
    // Every source's values are read alike and checked before anything is
    // written: a record holding a text that is no number for a number
    // column, a department or VAT code the shop lacks (read through the
    // translation table, else as the code's number or the department's
    // name), a code or barcode longer than its column, or the key of a
    // record taken before, is not taken and is reported; so is one the
    // database refuses. An empty cell leaves a stored article's value as it
    // is. A new article without a VAT code takes its department's.
    std::function<void(int record)> progresso;
    // How long records taken one by one may stay uncommitted.
    double secondiLotto = 0.2;
    // The most records one batch takes.
    int recordLotto = 500;

    // Reads a first opening of the source for the decimal mark its numbers
    // are written with, column by column, so that a figure that reads two
    // ways ("1.250": 1,25 or 1250) is read as the file's other figures are.
    // Without it, or where the file does not settle it, such a figure keeps
    // its record out and is listed.
    void esamina(TabellaOrigine& righe);

    EsitoImportazione esegui(TabellaOrigine& righe);

private:
    struct Impl;
    struct Piano;
    struct Motore;
    db::Connection& conn_;
    ImpostazioniImportazione imp_;
    SegniDecimali segni_;
};

// The distinct values of a column of a table or sheet, text of each value
// (Null as the empty text) in order of first appearance; nothing when the
// source cannot be read (`errore` says why).
std::optional<QStringList> valoriDistinti(Origine& origine, const QString& tabella, const QString& colonna,
                                          QString& errore);
// The same for a fixed-width file's field, every line counting, each value
// upper-cased and trimmed; no field of that name gives no value.
std::optional<QStringList> valoriDistintiFissi(const QString& percorso, const std::vector<CampoFisso>& campi,
                                               const QString& nome, QString& errore);

} // namespace bn::importa
