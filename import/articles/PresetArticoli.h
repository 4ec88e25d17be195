#pragma once

#include "import/articles/Trascodifica.h"
#include "import/sources/Origine.h"

#include <QByteArray>
#include <Qt>
#include <QString>

#include <array>
#include <vector>

namespace bn::importa {

// What a preset keeps of the import window.
struct StatoPreset {
    QString nomeFile;
    int tipoFile = -1;          // 0 Access, 1 Excel, 2 text, -1 none chosen
    QString tabella;
    QString foglio;
    int intestazioni = 0;       // the check box: 0, 1 or 2
    int tipo = -1;              // layout option: 0 separated, 1 fixed, -1 neither
    int indiceSeparatore = -1;  // entry of the separator list, -1 typed
    QString testoSeparatore = QStringLiteral("ascii");
    std::vector<CampoFisso> campi;
    std::array<QString, 15> origini;
    int scorporaIva = 0;
    int aggiungiIva = 0;
    Trascodifiche trascodifiche;
};

// A check box as the format writes it: 0 clear, 1 ticked, 2 greyed (Qt
// numbers them 0, 2, 1). A value out of range reads as clear.
int valoreCasella(Qt::CheckState stato);
Qt::CheckState statoCasella(int valore);

// The preset file's bytes: Windows-1252, every line ended by CR LF.
QByteArray testoPreset(const StatoPreset& stato);

// The key of a preset line: the text before the first "=" upper-cased, a
// header line upper-cased whole, else the empty text.
QString GetNomeVar(const QString& riga);

// Receives a preset's lines in file order, each already checked against the
// format's limits (lines out of range never arrive).
class LettorePreset {
public:
    virtual ~LettorePreset() = default;
    virtual void nomeFile(const QString& valore) = 0;
    virtual void tipoFile(int tipo) = 0;
    virtual void intestazioni(bool spuntata) = 0;
    virtual void tipo(int tipo) = 0;
    // 44, 59 and 9 choose their entries; any other code is typed as written.
    virtual void separatore(int indice, const QString& testo) = 0;
    virtual void tabella(const QString& nome) = 0;
    virtual void foglio(const QString& nome) = 0;
    virtual void campo(int n, int inizio, int lunghezza, const QString& nome) = 0;
    virtual void origine(int indice, const QString& testo) = 0;
    virtual void scorporaIva(int valore) = 0;
    virtual void aggiungiIva(int valore) = 0;
    virtual void trascodifica(Trascodifica tabella, bool origine, int n, const QString& valore) = 0;
};
void leggiPreset(const QByteArray& testo, LettorePreset& lettore);
// What a translation line does: the table cut or extended to n entries, then
// the value or the code of entry n set (n 0 empties the table).
void applicaTrascodifica(Trascodifiche& tabelle, Trascodifica tabella, bool origine, int n, const QString& valore);

// Applies a preset to a plain state (what the window does, without its
// sources): the tests' and the headless reader's view.
class StatoDaPreset final : public LettorePreset {
public:
    explicit StatoDaPreset(StatoPreset& s) : s_(s) {}
    void nomeFile(const QString& v) override { s_.nomeFile = v; }
    void tipoFile(int t) override;
    void intestazioni(bool v) override { s_.intestazioni = v ? 1 : 0; }
    void tipo(int t) override { s_.tipo = t; }
    void separatore(int indice, const QString& testo) override;
    void tabella(const QString& v) override { s_.tabella = v; }
    void foglio(const QString& v) override;
    void campo(int n, int inizio, int lunghezza, const QString& nome) override;
    void origine(int indice, const QString& testo) override { s_.origini[static_cast<size_t>(indice)] = testo; }
    void scorporaIva(int v) override { s_.scorporaIva = v; }
    void aggiungiIva(int v) override { s_.aggiungiIva = v; }
    void trascodifica(Trascodifica t, bool origine, int n, const QString& valore) override;

private:
    StatoPreset& s_;
};

// Preset files live in the program folder as "<name>.prs".
// The name's problem, or the empty text when it can be a file name.
QString nomePresetNonValido(const QString& nome);
QString percorsoPreset(const QString& cartella, const QString& nome);
// Writes the file whole under a temporary name and renames it; the empty
// text on success, else what went wrong (the old file is then untouched).
QString salvaPreset(const QString& percorso, const StatoPreset& stato);
// The names of the presets of a folder.
QStringList elencoPreset(const QString& cartella);

} // namespace bn::importa
