#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace bn {

namespace db {
class Connection;
}

// What start-up asks of the subsystems that stand beside it: the table
// editor library, the e-invoice code lists, the update check, the serial
// customer display, the configuration dialog and the year-start numbering
// check. Each is a replaceable function here; where a subsystem is not in
// the program yet, a small stand-in answers for it (StartupServices.cpp
// says what each does). When a subsystem lands, the program's start-up code
// puts its real function in place (serviziAvvio().x = ...); Main does not
// change.

// The colours start-up gives the table-editor library (Long colours).
struct ColoriEditorTabelle {
    int32_t buttons = 0;
    int32_t cancelButton = 0;
    int32_t delButton = 0;
    int32_t newButton = 0;
    int32_t okButton = 0;
    int32_t textBack = 0;
    int32_t textFore = 0;
    int32_t textOnWindow = 0;
    int32_t window = 0;
    int32_t windowEvid = 0;
};

// The table-editor library as start-up sees it: its settings are held once
// for the whole library.
class EditorTabelle {
public:
    virtual ~EditorTabelle();
    virtual void impostaColori(const ColoriEditorTabelle& colori) = 0;
    virtual ColoriEditorTabelle colori() const = 0;
    virtual void setConnectionString(const QString& connectionString) = 0;
    virtual QString connectionString() const = 0;
};

// The table-editor object of the program, created by start-up (nullptr before).
extern EditorTabelle* gTblManager;

// What the update check is given.
struct RichiestaAggiornamento {
    QString prodotto;
    QString cartellaProgramma;
    QString fileVersione;
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString titolo;
};

struct ServiziAvvio {
    // A new table-editor object.
    std::function<std::unique_ptr<EditorTabelle>()> creaEditorTabelle;
    // Builds the e-invoice code lists (after gDataPath is set).
    std::function<void()> caricaTabelleFE;
    // Once the database opened: puts the e-invoice list files the program
    // ships into the data folder where they are missing (and builds the
    // lists again when it did), so a start that fails leaves the folder as
    // it found it.
    std::function<void()> installaTabelleFE;
    // Resets the serial customer display; false on any failure.
    std::function<bool()> initDisplay;
    // Whether a newer program version exists; then the update window.
    std::function<bool(const RichiestaAggiornamento&)> aggiornamentoDisponibile;
    std::function<void()> mostraAggiornamento;
    // The database part of the configuration dialog, shown modally when the
    // database settings are missing or do not open: true when the user saved
    // settings that open (the DBConfig keys and the database globals are
    // then the new ones), false when the user gave up.
    std::function<bool(QWidget* parent)> configuraDatabase;
    // Warns when the year-start reset of the invoice counters was not done.
    std::function<void(db::Connection&)> checkChiusureAnnuali;
};

// The functions start-up calls; stand-ins and real ones as they stand now.
ServiziAvvio& serviziAvvio();
// Puts the functions of this program back (tests change them).
void ripristinaServiziAvvio();

// Registers the area windows the program has with the main window's area
// registry (shell/AreaRegistry.h); start-up calls it first. An area whose
// subsystem is not in the program opens as its empty window.
void registraAreeDelProgramma();

} // namespace bn
