/*
 * Edits the quantity offers in a dialog, with the list on the left and a panel for one offer on
 * the right. A click on a row reads that offer through ArchivioOfferte and fills the panel; saving
 * and deleting go through the same class and then adjust the list to match. Each row keeps its
 * offer's code in Qt::UserRole, the link between row and stored record. m_nuova tells
 * cmdSalva_Click to add a row instead of updating the current one, and picDati stays hidden until
 * an offer is opened or begun.
 */
#include "masterdata/articles/frmGruppiOfferta.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "masterdata/articles/GruppiOfferta.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace bn {

frmOfferteSpeciali::frmOfferteSpeciali(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOfferteSpeciali"));
    setWindowTitle(Traduci(QStringLiteral("Offerte speciali")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(720, 420);
    auto* principale = new QHBoxLayout(this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    principale->addWidget(List1, 1);
    auto* destra = new QVBoxLayout;
    principale->addLayout(destra, 1);

    picDati = new QWidget(this);
    picDati->setObjectName(QStringLiteral("picDati"));
    auto* griglia = new QGridLayout(picDati);
    const char* didascalie[5] = {"codice offerta", "descrizione", "tipo offerta", "quantità", "quantità pagata"};
    for (int i = 0; i < 5; ++i) {
        Label1[i] = new QLabel(Traduci(QString::fromUtf8(didascalie[i])), picDati);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        griglia->addWidget(Label1[i], i, 0);
    }
    lbCodice = new QLabel(picDati);
    lbCodice->setObjectName(QStringLiteral("lbCodice"));
    lbCodice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    griglia->addWidget(lbCodice, 0, 1);
    // textEdited is raised by typing and not by setText, so filling these boxes from code leaves
    // cmdSalva as it is.
    auto casella = [&](QLineEdit*& t, const QString& nome) {
        t = new QLineEdit(picDati);
        t->setObjectName(nome);
        t->setMaxLength(25);
        connect(t, &QLineEdit::textEdited, this, &frmOfferteSpeciali::modificato);
    };
    casella(txDescrizione, QStringLiteral("txDescrizione"));
    griglia->addWidget(txDescrizione, 1, 1);
    cbTipo = new QComboBox(picDati);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->addItem(Traduci(QStringLiteral("M x N")));
    cbTipo->addItem(Traduci(QStringLiteral("sc.% quant.")));
    griglia->addWidget(cbTipo, 2, 1);
    casella(txQuantita, QStringLiteral("txQuantità"));
    griglia->addWidget(txQuantita, 3, 1);
    // The paid quantity and the discount share one place.
    casella(txQuantitaPagata, QStringLiteral("txQuantitàPagata"));
    casella(txSconto, QStringLiteral("txSconto"));
    griglia->addWidget(txQuantitaPagata, 4, 1);
    griglia->addWidget(txSconto, 4, 1);
    destra->addWidget(picDati);
    destra->addStretch(1);

    auto bottone = [&](stMultiButton*& b, const QString& nome, const QString& didascalia) {
        b = new stMultiButton(this);
        b->setObjectName(nome);
        b->setCaption(Traduci(didascalia));
        b->setMinimumSize(200, 36);
        destra->addWidget(b);
    };
    bottone(cmdNuovo, QStringLiteral("cmdNuovo"), QStringLiteral("nuova offerta speciale"));
    bottone(cmdSalva, QStringLiteral("cmdSalva"), QStringLiteral("salva offerta speciale"));
    bottone(cmdElimina, QStringLiteral("cmdElimina"), QStringLiteral("elimina offerta speciale"));
    bottone(cmdFine, QStringLiteral("cmdFine"), QStringLiteral("esci"));
    // Decides which of the two boxes in cell 4,1 is visible at the start. It touches Label1[4] and
    // cmdSalva, so both must exist by now, and it enables cmdSalva, so the disabling has to come
    // after it.
    cbTipo_Click();
    cmdSalva->setEnabled(false);
    cmdElimina->setEnabled(false);
    picDati->hide();

    connect(List1, &QListWidget::itemClicked, this, &frmOfferteSpeciali::List1_Click);
    // activated answers the user's choice and not setCurrentIndex, so code that sets the index
    // calls cbTipo_Click itself.
    connect(cbTipo, &QComboBox::activated, this, &frmOfferteSpeciali::cbTipo_Click);
    connect(cmdNuovo, &stMultiButton::Click, this, &frmOfferteSpeciali::cmdNuovo_Click);
    connect(cmdSalva, &stMultiButton::Click, this, &frmOfferteSpeciali::cmdSalva_Click);
    connect(cmdElimina, &stMultiButton::Click, this, &frmOfferteSpeciali::cmdElimina_Click);
    connect(cmdFine, &stMultiButton::Click, this, &frmOfferteSpeciali::cmdFine_Click);

    if (!db::ApriConnessione(m_conn, gConnectionString)) {
        // Without a connection every child widget is disabled, the exit button included.
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
    } else {
        try {
            for (const articoli::VoceOfferta& v : articoli::ArchivioOfferte(m_conn).elenco()) {
                // Giving List1 as the parent appends the row and makes the list its owner.
                auto* voce = new QListWidgetItem(v.descrizione, List1);
                voce->setData(Qt::UserRole, v.codice);
            }
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("frmOfferteSpeciali.Form_Load"));
        }
    }
    ImpostaStileForm(*this);
}

frmOfferteSpeciali::~frmOfferteSpeciali() { m_conn.close(); }

void frmOfferteSpeciali::modificato() { cmdSalva->setEnabled(true); }

// Loads the clicked offer into the panel. The record is read before any widget changes, so a
// failed read or a code with no record leaves the panel as it was.
void frmOfferteSpeciali::List1_Click() {
    QListWidgetItem* voce = List1->currentItem();
    if (!voce) return;
    std::optional<articoli::OffertaSpeciale> o;
    try {
        o = articoli::ArchivioOfferte(m_conn).leggi(voce->data(Qt::UserRole).toInt());
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOfferteSpeciali.List1_Click"));
        return;
    }
    if (!o) return;
    m_nuova = false;
    lbCodice->setText(QString::number(o->codice));
    // Type "Q" selects entry 0; whatever else is stored selects entry 1. cmdSalva_Click maps the
    // entries back to "Q" and "S", so the order of the two entries must not change.
    cbTipo->setCurrentIndex(o->tipo == QLatin1String("Q") ? 0 : 1);
    cbTipo_Click();
    txDescrizione->setText(o->descrizione);
    txQuantita->setText(CStr(o->quantita));
    txQuantitaPagata->setText(CStr(o->quantitaPagata));
    txSconto->setText(CStr(o->sconto));
    picDati->show();
    // Must follow cbTipo_Click, which has just enabled the button although nothing was edited yet.
    cmdSalva->setEnabled(false);
    cmdElimina->setEnabled(true);
}

// Swaps the paid quantity for the discount, and the caption with it. The hidden box keeps its
// text, so going back to the former type shows the earlier value again.
void frmOfferteSpeciali::cbTipo_Click() {
    const bool sconto = cbTipo->currentIndex() == 1;
    txSconto->setVisible(sconto);
    txQuantitaPagata->setVisible(!sconto);
    Label1[4]->setText(Traduci(sconto ? QStringLiteral("sconto") : QStringLiteral("quantità pagata")));
    cmdSalva->setEnabled(true);
}

// Empties the panel for an offer not yet stored. The list selection is left alone, so m_nuova is
// what keeps cmdSalva_Click from writing over the selected row.
void frmOfferteSpeciali::cmdNuovo_Click() {
    m_nuova = true;
    lbCodice->clear();
    cbTipo->setCurrentIndex(0);
    cbTipo_Click();
    txDescrizione->clear();
    txQuantita->clear();
    txQuantitaPagata->clear();
    txSconto->clear();
    cmdSalva->setEnabled(false);
    cmdElimina->setEnabled(false);
    picDati->show();
}

void frmOfferteSpeciali::cmdSalva_Click() {
    articoli::OffertaSpeciale o;
    o.descrizione = txDescrizione->text();
    o.tipo = cbTipo->currentIndex() == 0 ? QStringLiteral("Q") : QStringLiteral("S");
    o.quantita = LeggiNumero(txQuantita->text());
    o.quantitaPagata = LeggiNumero(txQuantitaPagata->text());
    o.sconto = LeggiNumero(txSconto->text());
    // A refused offer stops here, before the archive is called. The refusal names the field at
    // fault, and the focus goes there while the panel keeps what was typed.
    if (const auto rifiuto = articoli::controllaOfferta(o)) {
        if (gMsg) gMsg->MsgBox(Traduci(rifiuto->messaggio));
        switch (rifiuto->campo) {
        case articoli::CampoOfferta::Descrizione: txDescrizione->setFocus(); break;
        case articoli::CampoOfferta::Quantita: txQuantita->setFocus(); break;
        case articoli::CampoOfferta::QuantitaPagata: txQuantitaPagata->setFocus(); break;
        }
        return;
    }
    // A null voce stands for an offer without a row: the code is then not set here, and a row is
    // appended once salva has returned one. An existing offer passes on the code held by its row.
    QListWidgetItem* voce = m_nuova ? nullptr : List1->currentItem();
    if (voce) o.codice = voce->data(Qt::UserRole).toInt();
    int32_t codice = 0;
    try {
        codice = articoli::ArchivioOfferte(m_conn).salva(o);
    } catch (const RuntimeError& e) {
        // Nothing was stored: the list and the panel stay as they were.
        MostraErrore(e, QStringLiteral("frmOfferteSpeciali.cmdSalva_Click"));
        return;
    }
    if (codice == 0) return; // the wait for the lock was given up
    if (!voce) {
        voce = new QListWidgetItem(List1);
        m_nuova = false;
    }
    // The row is updated only after a successful save. It takes the trimmed description and the
    // code returned by salva, which later clicks and deletions use to find the record.
    voce->setText(o.descrizione.trimmed());
    voce->setData(Qt::UserRole, codice);
    picDati->hide();
    cmdElimina->setEnabled(false);
    cmdSalva->setEnabled(false);
}

void frmOfferteSpeciali::cmdElimina_Click() {
    QListWidgetItem* voce = List1->currentItem();
    if (!voce) return;
    // Only the answer 6 goes on to the deletion. Without gMsg the question cannot be asked, so
    // nothing is deleted.
    if (!gMsg || gMsg->MsgBox(Traduci(QStringLiteral("Confermi eliminazione offerta speciale?")), 4 + 256) != 6)
        return;
    try {
        // When elimina returns false, the row and the panel stay as they are.
        if (!articoli::ArchivioOfferte(m_conn).elimina(voce->data(Qt::UserRole).toInt())) return;
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmOfferteSpeciali.cmdElimina_Click"));
        return;
    }
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    delete voce;
    picDati->hide();
    cmdElimina->setEnabled(false);
    cmdSalva->setEnabled(false);
}

void frmOfferteSpeciali::cmdFine_Click() { close(); }

} // namespace bn
