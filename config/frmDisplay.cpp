/*
 * Builds the dialogs that show and store the serial line of a pole display and of an ESC/POS
 * printer. PannelloSeriale is the shared part: carica fills its boxes from one section of the
 * settings store and valori gathers them for salvaImpostazioniSeriali. bnvSerDisplay adds keys to
 * that panel and reports through Saved and Cancelled, which frmDisplay turns into closing the
 * dialog. frmConfiguraESCPOS holds a plain panel, adds a delay box and uses a section named after
 * the printer.
 */
#include "config/frmDisplay.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/SerialPorts.h"
#include "core/SettingsStore.h"
#include "core/Translation.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace bn {
namespace {

const QString kApp = QStringLiteral("Banconova");

stMultiButton* tasto(const char* nome, const char* didascalia) {
    auto* b = new stMultiButton;
    b->setObjectName(QString::fromLatin1(nome));
    b->setCaption(Traduci(QString::fromUtf8(didascalia)));
    b->setMinimumSize(90, 28);
    return b;
}

// Adding entries to an empty combo box selects the first one, so the selection is cleared at the
// end; otherwise the box would show a value nobody stored or chose.
QComboBox* casella(const char* nome, const QStringList& voci, bool modificabile) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromUtf8(nome));
    c->addItems(voci);
    c->setEditable(modificabile);
    c->setCurrentIndex(-1);
    return c;
}

double valore(const QString& t) {
    return Val(t);
}

// Compares numbers, not texts, so a stored "08" selects an entry "8". The first equal entry wins;
// with none the box stays unselected.
void selezionaNumero(QComboBox* c, const QString& v) {
    c->setCurrentIndex(-1);
    for (int i = 0; i < c->count(); ++i)
        if (valore(c->itemText(i)) == valore(v)) {
            c->setCurrentIndex(i);
            return;
        }
}

QString testo(const QComboBox* c) {
    return c->isEditable() ? c->currentText() : (c->currentIndex() < 0 ? QString() : c->currentText());
}

} // namespace

// Labels go in row 0 and boxes in row 1, columns 0 to 4. bnvSerDisplay adds its keys in row 2 and
// frmConfiguraESCPOS its delay in column 5, so a change to this grid touches both.
PannelloSeriale::PannelloSeriale(const QString& nomePorta, QWidget* parent) : QWidget(parent) {
    cbPorta = casella(nomePorta.toUtf8().constData(), EnumSerialPorts(), false);
    cbVelocita = casella("cbVelocità", velocitaSeriali(), true);
    cbParita = casella("cbParità", paritaSeriali(), true);
    cbBit = casella("cbBit", bitSeriali(), true);
    cbStop = casella("cbStop", stopSeriali(), true);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    const char* etichette[] = {"porta seriale", "velocità", "parità", "bit", "stop"};
    QComboBox* caselle[] = {cbPorta, cbVelocita, cbParita, cbBit, cbStop};
    for (int i = 0; i < 5; ++i) {
        g->addWidget(new QLabel(Traduci(QString::fromUtf8(etichette[i]))), 0, i);
        g->addWidget(caselle[i], 1, i);
    }
}

// The store keeps the port as a bare number while the list shows names, so the first three
// characters are skipped: a stored "3" selects "COM3". Zero, a text that is not a whole number or
// a port no longer present leaves no port selected.
void PannelloSeriale::carica(const QString& sezione) {
    const QString porta = GetSetting(kApp, sezione, QStringLiteral("Port"), QStringLiteral("0"));
    bool ok = false;
    const int n = porta.trimmed().toInt(&ok);
    cbPorta->setCurrentIndex(-1);
    if (ok && n > 0)
        for (int i = 0; i < cbPorta->count(); ++i)
            if (static_cast<int>(valore(cbPorta->itemText(i).mid(3))) == n) {
                cbPorta->setCurrentIndex(i);
                break;
            }
    selezionaNumero(cbVelocita, GetSetting(kApp, sezione, QStringLiteral("Speed"), QStringLiteral("9600")));
    // Parity is matched as text with its case, so a stored "N" does not select an entry "n".
    cbParita->setCurrentIndex(
        cbParita->findText(GetSetting(kApp, sezione, QStringLiteral("Parity"), QStringLiteral("n")),
                           Qt::MatchExactly | Qt::MatchCaseSensitive));
    selezionaNumero(cbBit, GetSetting(kApp, sezione, QStringLiteral("Bit"), QStringLiteral("8")));
    selezionaNumero(cbStop, GetSetting(kApp, sezione, QStringLiteral("Stop"), QStringLiteral("1")));
    // An editable box shows the entry chosen, or nothing.
    for (QComboBox* c : {cbVelocita, cbParita, cbBit, cbStop})
        if (c->currentIndex() < 0) c->setEditText(QString());
}

ImpostazioniSeriali PannelloSeriale::valori() const {
    ImpostazioniSeriali s;
    // Drops the three-character prefix so that carica can read the port back: "COM4" gives "4".
    s.porta = cbPorta->currentIndex() < 0 ? QString() : cbPorta->currentText().mid(3);
    s.velocita = testo(cbVelocita);
    s.parita = testo(cbParita);
    s.bit = testo(cbBit);
    s.stop = testo(cbStop);
    return s;
}

bnvSerDisplay::bnvSerDisplay(QWidget* parent) : PannelloSeriale(QStringLiteral("cbComPort"), parent) {
    setObjectName(QStringLiteral("Display"));
    cmdSalva = tasto("cmdSalva", "salva");
    cmdAnnulla = tasto("cmdAnnulla", "annulla");
    // The cast holds because the constructor of PannelloSeriale installs a QGridLayout;
    // frmConfiguraESCPOS relies on the same.
    auto* g = static_cast<QGridLayout*>(layout());
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdSalva);
    tasti->addWidget(cmdAnnulla);
    g->addLayout(tasti, 2, 0, 1, 5);
    carica(kSezioneDisplay);
    // Storing comes before the signal, so whoever receives Saved finds the new settings in place.
    connect(cmdSalva, &stMultiButton::Click, this, [this] {
        salvaImpostazioniSeriali(kSezioneDisplay, valori());
        emit Saved();
    });
    connect(cmdAnnulla, &stMultiButton::Click, this, [this] { emit Cancelled(); });
}

frmDisplay::frmDisplay(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDisplay"));
    setWindowTitle(Traduci(QStringLiteral("Impostazione display seriale")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Display = new bnvSerDisplay;
    cmdTest = tasto("cmdTest", "Test display");
    auto* l = new QVBoxLayout(this);
    l->addWidget(Display);
    auto* basso = new QHBoxLayout;
    basso->addWidget(cmdTest);
    basso->addStretch();
    l->addLayout(basso);
    ImpostaStileForm(*this);
    connect(Display, &bnvSerDisplay::Saved, this, &QDialog::accept);
    connect(Display, &bnvSerDisplay::Cancelled, this, &QDialog::reject);
    // InitDisplay takes no values from the boxes, so changes typed but not saved have no part in
    // the test.
    connect(cmdTest, &stMultiButton::Click, this, [this] {
        Display->InitDisplay();
        Display->DisplayEscPos(QStringLiteral("PROVA PROVA PROVA"), QStringLiteral("TEST TEST TEST"));
    });
}

frmConfiguraESCPOS::frmConfiguraESCPOS(const QString& nome, QWidget* parent)
    : QDialog(parent), PrinterName(nome) {
    setObjectName(QStringLiteral("frmConfiguraESCPOS"));
    setWindowTitle(Traduci(QStringLiteral("Impostazione stampante ESC / POS")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    pannello = new PannelloSeriale(QStringLiteral("cbPorta"));
    txDelay = new QLineEdit;
    txDelay->setObjectName(QStringLiteral("txDelay"));
    auto* g = static_cast<QGridLayout*>(pannello->layout());
    g->addWidget(new QLabel(Traduci(QStringLiteral("ritardo (c)"))), 0, 5);
    g->addWidget(txDelay, 1, 5);
    cmdSalva = tasto("cmdSalva", "salva");
    cmdAnnulla = tasto("cmdAnnulla", "annulla");
    auto* l = new QVBoxLayout(this);
    l->addWidget(pannello);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdSalva);
    tasti->addWidget(cmdAnnulla);
    l->addLayout(tasti);
    ImpostaStileForm(*this);
    // The section must be built as in cmdSalva_Click: a printer named "Cucina" reads and writes
    // "ESP-Cucina".
    const QString sezione = QStringLiteral("ESP-") + PrinterName;
    pannello->carica(sezione);
    // The printing waits 40 hundredths when the key is missing: the box
    // shows what is in force, so opening and saving changes nothing.
    txDelay->setText(GetSetting(kApp, sezione, QStringLiteral("Delay"), QStringLiteral("40")));
    connect(cmdSalva, &stMultiButton::Click, this, [this] { cmdSalva_Click(); });
    connect(cmdAnnulla, &stMultiButton::Click, this, &QDialog::reject);
}

// Writes the line settings, then the delay in the same section, and closes with accept.
// QString::number uses a decimal point whatever the system language, so 2.5 is stored as "2.5".
void frmConfiguraESCPOS::cmdSalva_Click() {
    const QString sezione = QStringLiteral("ESP-") + PrinterName;
    salvaImpostazioniSeriali(sezione, pannello->valori());
    const double ritardo = LeggiNumero(txDelay->text());
    SaveSetting(kApp, sezione, QStringLiteral("Delay"), QString::number(ritardo));
    accept();
}

} // namespace bn
