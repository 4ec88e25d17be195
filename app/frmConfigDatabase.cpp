/*
 * Lets the user choose between a local database file and a PostgreSQL server, and stores the
 * choice only once a trial connection has opened. The constructor fills the fields from the
 * current settings, and aggiornaCampi greys out those that don't apply. Saving collects the fields
 * through impostazioni, tests them, writes them and then refreshes the program-wide settings and
 * connection string. ConfiguraDatabase wraps the dialog and reports whether it ended in a
 * successful save.
 */
#include "app/frmConfigDatabase.h"

#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StartupSettings.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "shell/ShellWidgets.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace bn {
namespace {

QLineEdit* casella(QWidget* parent, const char* name) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setFont(shellFont(QStringLiteral("Arial"), 10));
    return t;
}

// The caption is shown as given, so callers translate it first.
stMultiButton* bottone(QWidget* parent, const char* name, const QString& caption, int width) {
    auto* b = new stMultiButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(width, 32);
    impostaBottone(*b, 7, 2, shellFont(QStringLiteral("Arial"), 10), gColButtons, gColTextOnWindow);
    b->setCaption(caption);
    return b;
}

} // namespace

frmConfigDatabase::frmConfigDatabase(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfigDatabase"));
    setWindowTitle(Traduci(QStringLiteral("tipo e dislocazione archivi")));
    setModal(true);

    opFile = new QRadioButton(Traduci(QStringLiteral("archivio locale (file nella cartella dati)")), this);
    opFile->setObjectName(QStringLiteral("opFile"));
    opServer = new QRadioButton(Traduci(QStringLiteral("server PostgreSQL")), this);
    opServer->setObjectName(QStringLiteral("opServer"));

    txDataPath = casella(this, "txDataPath");
    cmdSfoglia = bottone(this, "cmdSfoglia", QStringLiteral("..."), 40);
    txDBName = casella(this, "txDBName");
    txServer = casella(this, "txServer");
    txUser = casella(this, "txUser");
    txPassword = casella(this, "txPassword");
    txPassword->setEchoMode(QLineEdit::Password);
    ckTrusted = new QCheckBox(Traduci(QStringLiteral("accesso con l'utente del sistema")), this);
    ckTrusted->setObjectName(QStringLiteral("ckTrusted"));
    ckCrea = new QCheckBox(Traduci(QStringLiteral("crea un nuovo database")), this);
    ckCrea->setObjectName(QStringLiteral("ckCrea"));
    cmdSalva = bottone(this, "cmdSalva", Traduci(QStringLiteral("salva")), 120);
    cmdAnnulla = bottone(this, "cmdAnnulla", Traduci(QStringLiteral("annulla")), 120);

    auto* cartella = new QHBoxLayout;
    cartella->addWidget(txDataPath);
    cartella->addWidget(cmdSfoglia);
    auto* campi = new QFormLayout;
    campi->addRow(Traduci(QStringLiteral("cartella dati")), cartella);
    campi->addRow(Traduci(QStringLiteral("nome database")), txDBName);
    campi->addRow(QString(), ckCrea);
    // Kept as a member, unlike the other row labels, because aggiornaCampi greys it together with
    // its field.
    lblServer = new QLabel(Traduci(QStringLiteral("server (indirizzo:porta)")), this);
    campi->addRow(lblServer, txServer);
    campi->addRow(Traduci(QStringLiteral("utente")), txUser);
    campi->addRow(Traduci(QStringLiteral("password")), txPassword);
    campi->addRow(QString(), ckTrusted);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdSalva);
    tasti->addWidget(cmdAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(opFile);
    layout->addWidget(opServer);
    layout->addLayout(campi);
    layout->addLayout(tasti);
    setMinimumWidth(480);

    // Type 2 selects the server; any other value falls back to the local file. The fields are
    // filled before the signals are connected, so aggiornaCampi first runs at the end of the
    // constructor, with everything in place.
    const ImpostazioniDatabase attuali = impostazioniDatabaseCorrenti();
    (attuali.tipo == 2 ? opServer : opFile)->setChecked(true);
    txDataPath->setText(attuali.dataPath);
    txDBName->setText(attuali.nome);
    txServer->setText(attuali.server);
    txUser->setText(attuali.utente);
    txPassword->setText(attuali.password);
    ckTrusted->setChecked(attuali.trusted);

    // The two radio buttons share a parent and so exclude each other: choosing either one toggles
    // opFile, and one connection covers both.
    connect(opFile, &QRadioButton::toggled, this, &frmConfigDatabase::aggiornaCampi);
    connect(ckTrusted, &QCheckBox::toggled, this, &frmConfigDatabase::aggiornaCampi);
    connect(cmdSfoglia, &stMultiButton::Click, this, &frmConfigDatabase::cmdSfoglia_Click);
    // A failed save leaves the dialog open with what was typed, ready to be corrected.
    connect(cmdSalva, &stMultiButton::Click, this, [this] {
        if (salva()) accept();
    });
    connect(cmdAnnulla, &stMultiButton::Click, this, &QDialog::reject);
    ImpostaStileForm(*this);
    aggiornaCampi();
}

// Text is trimmed, so " negozio " becomes "negozio", except the password, where a space may be
// part of it. Greyed fields are read as well.
ImpostazioniDatabase frmConfigDatabase::impostazioni() const {
    ImpostazioniDatabase i;
    i.tipo = opServer->isChecked() ? 2 : 1;
    i.dataPath = conSeparatoreFinale(txDataPath->text().trimmed());
    i.nome = txDBName->text().trimmed();
    i.server = txServer->text().trimmed();
    i.utente = txUser->text().trimmed();
    i.password = txPassword->text();
    i.trusted = ckTrusted->isChecked();
    return i;
}

// Disabling a field keeps its content, so switching type and back loses nothing. With the server
// chosen and ckTrusted ticked, for example, the address stays editable while user and password are
// greyed.
void frmConfigDatabase::aggiornaCampi() {
    const bool server = opServer->isChecked();
    txServer->setEnabled(server);
    lblServer->setEnabled(server);
    ckTrusted->setEnabled(server);
    ckCrea->setEnabled(!server);
    txUser->setEnabled(server && !ckTrusted->isChecked());
    txPassword->setEnabled(server && !ckTrusted->isChecked());
}

void frmConfigDatabase::cmdSfoglia_Click() {
    const QString scelta =
        QFileDialog::getExistingDirectory(this, Traduci(QStringLiteral("cartella dati")), txDataPath->text());
    // A cancelled choice returns an empty string and leaves the field as it was.
    if (!scelta.isEmpty()) txDataPath->setText(scelta + QLatin1Char('/'));
}

// Returns true only after the settings have opened a connection; every earlier exit shows a
// message and leaves the stored settings alone.
bool frmConfigDatabase::salva() {
    const ImpostazioniDatabase nuove = impostazioni();
    // Without a connection string, or with an empty name or one holding a double quote, the trial
    // is skipped and apre stays false, which leads to the general message below.
    const std::optional<QString> cs = stringaConnessione(nuove);
    bool apre = false;
    if (cs && !nuove.nome.isEmpty() && !nuove.nome.contains(QLatin1Char('"'))) {
        QString creato;
        if (nuove.tipo == 1) {
            const QString file = percorsoDatabase(nuove);
            if (!QFileInfo::exists(file)) {
                if (!ckCrea->isChecked()) {
                    avviso(QStringLiteral("database non trovato: ") + file);
                    return false;
                }
                // Set only when this call made the file, so the removal after a failed trial can't
                // touch a database that was already there.
                if (creaDatabase(file)) creato = file;
            }
        }
        // A separate connection used just for the trial, closed before the file may be removed so
        // that it no longer holds it open.
        db::Connection prova;
        apre = db::ApriConnessione(prova, *cs, true);
        prova.close();
        // A file made for settings that do not work is not left behind.
        if (!apre && !creato.isEmpty()) QFile::remove(creato);
    }
    if (!apre) {
        avviso(Traduci(
            QStringLiteral("Impossibile connettersi al database. Rivedere i dati di configurazione")));
        return false;
    }
    // The stored values are written first, then read back into the program's globals; the
    // connection string is rebuilt last, from the settings then current.
    salvaImpostazioniDatabase(nuove);
    LeggiConfigDB();
    LeggiVariabiliDB();
    gConnectionString = stringaConnessione(impostazioniDatabaseCorrenti()).value_or(QString());
    return true;
}

// Cancelling or closing the window gives false.
bool ConfiguraDatabase(QWidget* parent) {
    frmConfigDatabase dlg(parent);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace bn
