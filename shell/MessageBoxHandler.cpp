/*
 * Shows system messages as modal Qt message boxes. Once installed as the handler, mostraMessageBox
 * has the box built from the message's flags, runs it and turns the pressed button into the answer
 * number. That number travels as a property of each button and the flags as a property of the box,
 * so rispostaMessageBox can work from the box alone.
 */
#include "shell/MessageBoxHandler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace bn {
namespace {

const char* const kRisposta = "risposta";
const char* const kPulsanti = "pulsanti";

struct Bottone {
    int risposta;
    const char* didascalia;
    QMessageBox::ButtonRole ruolo;
};

std::vector<Bottone> bottoni(int buttons) {
    const Bottone ok{mb::OK, "OK", QMessageBox::AcceptRole};
    const Bottone annulla{mb::Cancel, "Annulla", QMessageBox::RejectRole};
    const Bottone interrompi{mb::Abort, "Interrompi", QMessageBox::RejectRole};
    const Bottone riprova{mb::Retry, "Riprova", QMessageBox::AcceptRole};
    const Bottone ignora{mb::Ignore, "Ignora", QMessageBox::AcceptRole};
    const Bottone si{mb::Yes, "Sì", QMessageBox::YesRole};
    const Bottone no{mb::No, "No", QMessageBox::NoRole};
    // The low three bits choose the set of buttons and icona reads bits 4 to 6: flags of 36 split
    // into 4 here and 32 there. The order of each list is the one the default button is counted
    // in.
    switch (buttons & 7) {
    case mb::OKCancel:
        return {ok, annulla};
    case mb::AbortRetryIgnore:
        return {interrompi, riprova, ignora};
    case mb::YesNoCancel:
        return {si, no, annulla};
    case mb::YesNo:
        return {si, no};
    case mb::RetryCancel:
        return {riprova, annulla};
    default:
        return {ok};
    }
}

QMessageBox::Icon icona(int buttons) {
    switch (buttons & 0x70) {
    case mb::Critical:
        return QMessageBox::Critical;
    case mb::Question:
        return QMessageBox::Question;
    case mb::Exclamation:
        return QMessageBox::Warning;
    case mb::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

std::unique_ptr<QMessageBox> creaMessageBox(const SystemMessage& msg) {
    auto box = std::make_unique<QMessageBox>();
    box->setObjectName(QStringLiteral("MsgBoxSistema"));
    box->setWindowTitle(msg.title.isEmpty() ? programTitle() : msg.title);
    box->setText(msg.text);
    box->setIcon(icona(msg.buttons));
    const std::vector<Bottone> elenco = bottoni(msg.buttons);
    QList<QPushButton*> creati;
    for (const Bottone& b : elenco) {
        QPushButton* p = box->addButton(QString::fromUtf8(b.didascalia), b.ruolo);
        p->setProperty(kRisposta, b.risposta);
        creati << p;
        // Esc and the window's close control then give the same answer as giveUpAnswer.
        if (b.risposta == giveUpAnswer(msg.buttons)) box->setEscapeButton(p);
    }
    box->setProperty(kPulsanti, msg.buttons);
    // 256 makes the second button the default and 512 the third. A place the box does not have
    // falls back to the first: 256 with a lone OK gives 1, which is not below 1, so 0.
    const int predefinito = (msg.buttons & 512) ? 2 : (msg.buttons & 256) ? 1 : 0;
    box->setDefaultButton(creati.value(predefinito < creati.size() ? predefinito : 0));
    return box;
}

int rispostaMessageBox(const QMessageBox& box, const QAbstractButton* premuto) {
    if (premuto) {
        const QVariant r = premuto->property(kRisposta);
        if (r.isValid()) return r.toInt();
    }
    // Reached when no button was pressed or the one pressed carries no number.
    return giveUpAnswer(box.property(kPulsanti).toInt());
}

int mostraMessageBox(const SystemMessage& msg) {
    std::unique_ptr<QMessageBox> box = creaMessageBox(msg);
    box->setWindowIcon(QApplication::windowIcon());
    box->exec();
    return rispostaMessageBox(*box, box->clickedButton());
}

// The swap returns the handler it replaced, so calling this twice changes nothing.
void InstallaMessageBoxDiSistema() {
    // A handler already there (a test answering the boxes) stays.
    if (SystemMessageHandler precedente = setSystemMessageHandler(&mostraMessageBox))
        setSystemMessageHandler(std::move(precedente));
}

} // namespace bn
