// The arrival and load/unload pages of the warehouse window: row keys,
// picking a row back, totals with the VAT summary, the discount box and the
// two registrations.
#include "warehouse/frmMagazzino.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiziFinestre.h"
#include "shell/frmLocked.h"
#include "shell/frmOccupato.h"
#include "shell/frmPrintLV.h"
#include "warehouse/CausaliMagazzino.h"
#include "warehouse/FileRighe.h"
#include "warehouse/CaricaDocumenti.h"
#include "warehouse/ScritturaDocumenti.h"
#include "core/FileLookup.h"

#include <QFile>
#include <QFileInfo>
#include "warehouse/RegistraMovimento.h"
#include "base/RuntimeError.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "core/services/Numeratore.h"
#include "db/DbAccess.h"
#include "widgets/FieldExit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace bn {

namespace {

// Holds the function that prints a delivery note, created at the first call. It starts out as a
// plain message, so a registration that calls it before setStampaDDT has run still finds something
// to call.
frmMagazzino::StampaDDT& stampaDDT() {
    static frmMagazzino::StampaDDT s = [](db::Connection&, int64_t) {
        gMsg->MsgBox(Traduci(QStringLiteral("Stampa DDT non ancora disponibile")), 8);
    };
    return s;
}

// Reads the list back as text, column by column: code, description, two variant descriptions,
// quantity, amount, two variant codes. The totals, both registrations, the saved file and the
// assortment work on this copy, so the column order here must match the one confermaRigaDocumento
// and riempiLista write.
std::vector<RigaDocumento> righeLista(const QTreeWidget& lista) {
    std::vector<RigaDocumento> out;
    out.reserve(static_cast<size_t>(lista.topLevelItemCount()));
    for (int r = 0; r < lista.topLevelItemCount(); ++r) {
        const QTreeWidgetItem* it = lista.topLevelItem(r);
        out.push_back({it->text(0), it->text(1), it->text(2), it->text(3), it->text(4), it->text(5), it->text(6),
                       it->text(7)});
    }
    return out;
}

// The description of a variant item: what stands before its code.
QString descrizioneVariante(const QComboBox& cb) {
    // With no entry chosen the cell stays blank, whatever text the box may show.
    if (cb.currentIndex() < 0) return QString();
    // The first 50 characters hold the description and the code comes after them, so the padding
    // is trimmed away: "Rosso" followed by 45 spaces and a code gives "Rosso".
    return cb.currentText().left(50).trimmed();
}

// Tells what stopped a registration, with the focus on the field a check
// names and the empty row opened when there are no rows; true when it was
// registered.
bool registrata(QWidget& finestra, const RisultatoRegistrazione& r, const std::function<void()>& nuovaRiga) {
    // The result decides how much the user is told: a failed check and an error show their
    // message, a registration given up returns in silence, and a completed one goes on to the
    // caller's clearing of the page.
    switch (r.esito) {
    case EsitoRegistrazione::Controllo:
        // The field is looked up by its object name, so the names the checks return must be those
        // of the widgets. A name that matches nothing leaves the focus where it is.
        if (!r.campo.isEmpty())
            if (auto* w = finestra.findChild<QWidget*>(r.campo)) w->setFocus();
        gMsg->MsgBox(r.messaggio, 8);
        // The row strip opens after the message has been closed, so its own focus change comes
        // last.
        if (r.apriRiga) nuovaRiga();
        return false;
    case EsitoRegistrazione::Rinunciata:
        return false;
    case EsitoRegistrazione::Errore:
        gMsg->MsgBox(r.messaggio, 8);
        return false;
    case EsitoRegistrazione::Registrata:
        break;
    }
    return true;
}

} // namespace

// An empty function puts the message back instead of being stored. The holder therefore has a
// callable function at all times, and cmdRegistraMovimento_Click calls it without a check.
void frmMagazzino::setStampaDDT(StampaDDT stampa) {
    stampaDDT() = stampa ? std::move(stampa) : StampaDDT([](db::Connection&, int64_t) {
        gMsg->MsgBox(Traduci(QStringLiteral("Stampa DDT non ancora disponibile")), 8);
    });
}

// Ties the controls of both pages to their handlers. It is meant to run once for a window: a
// second run would connect the slots again, and one click would then be handled twice.
void frmMagazzino::collegaDocumenti() {
    txSconti->installEventFilter(this);
    onFieldCheck(txSconti, [this] { return CheckSconti(); });
    connect(cmdNuovaRiga, &QPushButton::clicked, this, &frmMagazzino::cmdNuovaRiga_Click);
    connect(cmdEliminaRiga, &QPushButton::clicked, this, &frmMagazzino::cmdEliminaRiga_Click);
    connect(cmdRegistraArrivo, &QPushButton::clicked, this, &frmMagazzino::cmdRegistraArrivo_Click);
    // itemClicked comes from the mouse alone. Rows selected or cleared by the code do not bring
    // themselves back into the strip.
    connect(LVArrivi, &QTreeWidget::itemClicked, this, [this] { LVArrivi_ItemClick(); });
    connect(cmdNuovaRigaMov, &QPushButton::clicked, this, &frmMagazzino::cmdNuovaRigaMov_Click);
    connect(cmdEliminaRigaMov, &QPushButton::clicked, this, &frmMagazzino::cmdEliminaRigaMov_Click);
    connect(cmdRegistraMovimento, &QPushButton::clicked, this, &frmMagazzino::cmdRegistraMovimento_Click);
    connect(LVDocumenti, &QTreeWidget::itemClicked, this, [this] { LVDocumenti_Click(); });
    connect(txNumDocMov, &QLineEdit::textChanged, this, [this] { txNumDocMov_Change(); });
    // textChanged also fires when the code sets the text, which is why CheckSconti blocks the
    // signals of the box while it rewrites it.
    connect(txSconti, &QLineEdit::textChanged, this, [this] { abilitaConferma(0); });
    // activated is sent for a choice made by the user and not for setCurrentIndex. Code that
    // selects a reason and wants the page to follow must call cbTipoMovimento_Click itself, as
    // CaricaMovimento and cmdTabellMovimenti_Click do.
    connect(cbTipoMovimento, &QComboBox::activated, this, [this] { cbTipoMovimento_Click(); });
    // The first function searches the counterparts for a typed text, the second runs once one has
    // been chosen.
    collegaAnagrafiche(
        *cbCliFor, *cbCodCliFor,
        [this] {
            // Until m_aperta is set the combos may change without starting a search on the
            // database.
            if (!m_aperta) return;
            // The reason of the movement decides who is searched: "F" goes to the suppliers, "C"
            // to the customers, and other values to the search that is tied to neither.
            const QString& k = m_stato.mCliForCausale;
            if (k == QLatin1String("F")) CercaFornitoreCombo(m_stato.mConn, *cbCliFor, *cbCodCliFor);
            else if (k == QLatin1String("C")) CercaClienteCombo(m_stato.mConn, *cbCliFor, *cbCodCliFor);
            else CercaAnagraficaCombo(m_stato.mConn, *cbCliFor, *cbCodCliFor);
        },
        [this] { cbCodCliFor_Click(); });
    connect(cmdSalvaRigheArrivo, &QPushButton::clicked, this, &frmMagazzino::cmdSalvaRigheArrivo_Click);
    connect(cmdSalvaRighe, &QPushButton::clicked, this, &frmMagazzino::cmdSalvaRighe_Click);
    connect(cmdCaricaRigheArrivo, &QPushButton::clicked, this, &frmMagazzino::cmdCaricaRigheArrivo_Click);
    connect(cmdCaricaRighe, &QPushButton::clicked, this, &frmMagazzino::cmdCaricaRighe_Click);
    connect(cmdCercaArrivi, &QPushButton::clicked, this, &frmMagazzino::cmdCercaArrivi_Click);
    connect(cmdCaricaDocumento, &QPushButton::clicked, this, &frmMagazzino::cmdCaricaDocumento_Click);
    connect(cmdCaricaTrasferimento, &QPushButton::clicked, this, &frmMagazzino::cmdCaricaTrasferimento_Click);
    connect(cmdCercaOrdine, &QPushButton::clicked, this, &frmMagazzino::cmdCercaOrdine_Click);
    connect(cmdCercaOrdineEsterno, &QPushButton::clicked, this, &frmMagazzino::cmdCercaOrdineEsterno_Click);
    connect(cmdRistampa, &QPushButton::clicked, this, &frmMagazzino::cmdRistampa_Click);
    connect(cmdAssortimento, &QPushButton::clicked, this, &frmMagazzino::cmdAssortimento_Click);
    connect(cmdAssortimentoDocumenti, &QPushButton::clicked, this, &frmMagazzino::cmdAssortimentoDocumenti_Click);
    connect(cmdImportaArrivo, &QPushButton::clicked, this, &frmMagazzino::cmdImportaArrivo_Click);
    connect(cmdListaDaPN, &QPushButton::clicked, this, &frmMagazzino::cmdListaDaPN_Click);
    connect(cmdTabellMovimenti, &QPushButton::clicked, this, &frmMagazzino::cmdTabellMovimenti_Click);
}

// Handles the key presses of the discount box. True means the key is used up here, false lets it
// take its usual way.
bool frmMagazzino::filtroSconti(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(event)->key();
        if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter) return false;
        // Confirms even while the confirm key is off: the box was the last step.
        if (CheckSconti()) confermaRigaDocumento(0);
        // Enter is used up even when the discount was refused, so it does not go on to the box
        // after the message.
        return true;
    }
    return false;
}

// Checks the discount through the free function of the same name, hence the bn:: in front: without
// it the method would call itself. The field check and the Enter key both come through here.
bool frmMagazzino::CheckSconti() {
    const EsitoSconti e = bn::CheckSconti(txSconti->text());
    if (!e.ok) {
        gMsg->MsgBox(e.messaggio, 8);
        return false;
    }
    // The checked text may be written differently from the typed one, and the box then takes the
    // checked form.
    if (txSconti->text() != e.testo) {
        // Without the blocker the rewrite would fire textChanged and run abilitaConferma, as if
        // the user had typed.
        const QSignalBlocker b(txSconti);
        txSconti->setText(e.testo);
    }
    return true;
}

// Copies the VAT slots into the state shared by the two pages, which therefore describes the page
// reckoned last. Each page also keeps its own totals, and the registrations read those. All
// kSlotIva slots are written, so nothing of the previous document remains.
void frmMagazzino::impostaTotali(const TotaliDocumento& t) {
    for (size_t i = 0; i < kSlotIva; ++i) {
        const SlotIva& s = t.iva[i];
        m_stato.mIvaCodice[i] = s.codice;
        m_stato.mIvaAliquota[i] = s.aliquota;
        m_stato.mIvaDescrizione[i] = s.descrizione;
        m_stato.mIvaImponibile[i] = s.imponibile;
        m_stato.mIvaImposta[i] = s.imposta;
    }
}

namespace {
// Wraps the VAT lookup so that the totals need not know the database. The function holds a
// reference to the connection and must not outlive it; here it is passed straight into a call and
// dropped.
CodiceIvaDi codiceIvaDi(db::Connection& conn) {
    return [&conn](const QString& codice, double& aliquota, QString& descrizione) {
        return CodIvaArticolo(conn, codice, aliquota, descrizione);
    };
}
} // namespace

// Reckons the arrival again from its rows, with the costs taken as net of VAT. It must follow each
// change of the list, since the labels and m_totaliArrivo are not kept up in any other way.
bool frmMagazzino::AggiornaTotaliArrivo() {
    TotaliDocumento t;
    // On a refusal it leaves before anything is written: labels, shared slots and m_totaliArrivo
    // still hold the previous result. The registration tests this return value and stops.
    if (!calcolaTotali(righeLista(*LVArrivi), codiceIvaDi(m_stato.mConn), Importi::Netti, t)) return false;
    impostaTotali(t);
    m_totaliArrivo = t;
    lbTotArr->setText(Format(t.totale, gFormatoValuta));
    lbTotQua->setText(CStr(t.quantita));
    lbIvaArr->setText(Format(t.imposta(), gFormatoValuta));
    lbTotaleArr->setText(Format(t.totaleDocumento(), gFormatoValuta));
    return true;
}

// The same for the load/unload document, except that the reason decides how the amounts are read.
// A change of mCliForCausale therefore calls for a new reckoning even when the rows are the same.
bool frmMagazzino::AggiornaTotaliMovimento() {
    TotaliDocumento t;
    // A customer's prices hold their VAT, as at the till; costs do not.
    const Importi importi = m_stato.mCliForCausale == QLatin1String("C") ? Importi::IvaInclusa : Importi::Netti;
    // As on the arrival page, a refusal leaves the earlier totals and labels untouched.
    if (!calcolaTotali(righeLista(*LVDocumenti), codiceIvaDi(m_stato.mConn), importi, t)) return false;
    impostaTotali(t);
    m_totaliMovimento = t;
    // The taxable amount, its VAT and the total, which add up as printed.
    lbTotDoc->setText(Format(t.totaleDocumento() - t.imposta(), gFormatoValuta));
    lbIvaMov->setText(Format(t.imposta(), gFormatoValuta));
    lbTotaleMov->setText(Format(t.totaleDocumento(), gFormatoValuta));
    return true;
}

namespace {

// A figure typed in a box: a mark standing once is the decimal one, as the
// row is then read ("1,250" kg is one and a quarter); nullopt for no number.
std::optional<double> numeroCasella(const QString& testo) {
    // The comma wins when both marks are present: in "1.250,5" it is the decimal one. With no
    // comma the dot is taken, so "1.5" is one and a half.
    return numeroDaTesto(testo, testo.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.'));
}

} // namespace

// Takes the strip into the list, as a new row or over the selected one. The checks come first and
// return early, so a refused row leaves both the list and the strip as they were. The index is 0
// for the arrival and 1 for the load/unload document.
void frmMagazzino::confermaRigaDocumento(int index) {
    const size_t k = static_cast<size_t>(index);
    QTreeWidget* lista = index == 0 ? LVArrivi : LVDocumenti;
    // A row needs an article code, on both pages.
    if (txCodArt[k]->text().trimmed().isEmpty()) return;
    // A quantity or price that is no number is refused, never stored as 0.
    const std::optional<double> quantita = numeroCasella(txQuantità[k]->text());
    if (!quantita) {
        gMsg->MsgBox(Traduci(QStringLiteral("Quantità non valida")), 48);
        // The focus goes back to the box, whose text is kept for correction.
        txQuantità[k]->setFocus();
        return;
    }
    // An empty price is let through; text that is there must be a number.
    if (!txPrezzo[k]->text().trimmed().isEmpty() && !numeroCasella(txPrezzo[k]->text())) {
        // Named as its column is: the cost of an arrival, the amount of a document.
        QString colonna = (index == 0 ? Label4[5] : Label4[6])->text().trimmed();
        // The label may be empty, and reading its first character would then be out of range.
        if (!colonna.isEmpty()) colonna[0] = colonna[0].toUpper();
        gMsg->MsgBox(colonna.isEmpty() ? Traduci(QStringLiteral("Prezzo non valido"))
                                       : colonna + QLatin1Char(' ') + Traduci(QStringLiteral("non valido")),
                     48);
        txPrezzo[k]->setFocus();
        return;
    }
    // Works on a copy of the rows, so the VAT check can be made before the list is touched.
    std::vector<RigaDocumento> altre = righeLista(*lista);
    // A tree can have a current item that is not selected, so both are asked for. Without a
    // selected row the confirmation adds one at the end.
    QTreeWidgetItem* bersaglio = lista->currentItem() && lista->currentItem()->isSelected() ? lista->currentItem()
                                                                                            : nullptr;
    // The row about to be replaced must not count. With eight codes in the list, one of them on
    // this row alone, changing its article to a ninth code still leaves eight; counted with its
    // old code it would be refused.
    if (bersaglio) altre.erase(altre.begin() + lista->indexOfTopLevelItem(bersaglio));
    if (!rigaAmmessa(altre, txCodArt[k]->text(), codiceIvaDi(m_stato.mConn))) {
        gMsg->MsgBox(Traduci(QStringLiteral("Il documento non può avere più di otto codici IVA")), 8);
        return;
    }
    // The discount goes into the stored cost of an arrival at this point, so the row keeps the net
    // figure and not the percentage. The amount of a document is kept as it was typed.
    const QString importo = index == 0 ? Format(costoNetto(Currency::fromDouble(LeggiNumero(txPrezzo[0]->text())),
                                                           txSconti->text()),
                                                gFormatoValuta)
                                       : txPrezzo[1]->text();
    // The cells in column order. The last two hold the variant codes, by which rigaDocumentoScelta
    // finds the entries again; the descriptions in columns 2 and 3 are there to be read.
    const QStringList c = {txCodArt[k]->text(),
                           index == 1 ? txDescrizione->text() : lbDesArt[k]->text(),
                           descrizioneVariante(*cbSpec1[k]),
                           descrizioneVariante(*cbSpec2[k]),
                           txQuantità[k]->text(),
                           importo,
                           CodiceCombo(*cbSpec1[k], false).toString(),
                           CodiceCombo(*cbSpec2[k], false).toString()};
    // An item built on the list is added at its end and belongs to it, so it is not deleted here.
    if (!bersaglio) bersaglio = new QTreeWidgetItem(lista);
    for (int i = 0; i < c.size(); ++i) bersaglio->setText(i, c[i]);
    // The number stays with the cell, whatever its text shows.
    bersaglio->setData(4, Qt::UserRole, *quantita);
    // With neither a selection nor a current row, the next confirmation adds a row instead of
    // writing over this one.
    lista->clearSelection();
    lista->setCurrentItem(nullptr);
    if (index == 0) AggiornaTotaliArrivo();
    else AggiornaTotaliMovimento();
    (index == 0 ? cmdRegistraArrivo : cmdRegistraMovimento)->setEnabled(true);
    // The strip opens empty again for the next row.
    if (index == 0) cmdNuovaRiga_Click();
    else cmdNuovaRigaMov_Click();
}

// The arrival's strip and list (index 0) and the load/unload document's (1)
// work alike: new row, delete row, a row picked back into the strip.
void frmMagazzino::nuovaRigaDocumento(int index) {
    // Opens the strip empty and drops the selection. That is what makes the following confirmation
    // an insertion, so clearing the boxes alone would not be enough.
    const size_t k = static_cast<size_t>(index);
    (index == 0 ? picDati : picDati1)->show();
    // The fourth box differs between the pages: the discount for an arrival, the description for a
    // document.
    for (QLineEdit* t : {txCodArt[k], txQuantità[k], txPrezzo[k], index == 0 ? txSconti : txDescrizione}) t->clear();
    // The arrival shows the description in a label, which the loop over the edit boxes does not
    // reach.
    if (index == 0) lbDesArt[0]->clear();
    cbSpec1[k]->setCurrentIndex(-1);
    cbSpec2[k]->setCurrentIndex(-1);
    QTreeWidget* lista = index == 0 ? LVArrivi : LVDocumenti;
    lista->clearSelection();
    lista->setCurrentItem(nullptr);
    (index == 0 ? cmdConfermaRiga : cmdConfermaRigaMov)->setEnabled(false);
    (index == 0 ? cmdEliminaRiga : cmdEliminaRigaMov)->setEnabled(false);
    // When the strip is on a page not in view, the focus is left alone.
    if (txCodArt[k]->isVisible()) txCodArt[k]->setFocus();
}

// Removes the selected row, reckons the rest again and closes the strip, which was showing the
// deleted row.
void frmMagazzino::eliminaRigaDocumento(int index) {
    QTreeWidgetItem* it = (index == 0 ? LVArrivi : LVDocumenti)->currentItem();
    // A current row that is not selected is not deleted, since the user does not see it marked.
    if (!it || !it->isSelected()) return;
    // Deleting the item also takes it out of the tree, so the totals below already see the list
    // without it.
    delete it;
    if (index == 0) AggiornaTotaliArrivo();
    else AggiornaTotaliMovimento();
    (index == 0 ? picDati : picDati1)->hide();
}

// Brings the clicked row back into the strip for changing. The row stays selected, and so
// confermaRigaDocumento writes over it.
void frmMagazzino::rigaDocumentoScelta(int index) {
    const size_t k = static_cast<size_t>(index);
    QTreeWidgetItem* it = (index == 0 ? LVArrivi : LVDocumenti)->currentItem();
    if (!it || !it->isSelected()) return;
    txCodArt[k]->setText(it->text(0));
    // The article's own handling runs before the other fields are filled. The stored description,
    // variants, quantity and amount are written after it, so the row's values are the ones that
    // remain.
    txCodArt_LostFocus(index);
    if (index == 0) lbDesArt[0]->setText(it->text(1));
    else txDescrizione->setText(it->text(1));
    // The variants are selected by the codes in columns 6 and 7, not by their descriptions.
    SelezionaCombo(*cbSpec1[k], it->text(6));
    SelezionaCombo(*cbSpec2[k], it->text(7));
    txQuantità[k]->setText(it->text(4));
    txPrezzo[k]->setText(it->text(5));
    // The stored cost is net already: no discount applies twice.
    if (index == 0) txSconti->clear();
    (index == 0 ? cmdConfermaRiga : cmdConfermaRigaMov)->setEnabled(false);
    (index == 0 ? cmdEliminaRiga : cmdEliminaRigaMov)->setEnabled(true);
    (index == 0 ? picDati : picDati1)->show();
}

void frmMagazzino::cmdNuovoArrivo_Click() {
    // The enabled registration key stands for unsaved rows. Callers that have already asked, or
    // have just registered, turn it off first so that the question is not put again.
    if (cmdRegistraArrivo->isEnabled() &&
        gMsg->MsgBox(Traduci(QStringLiteral("Ci sono dati non salvati che proseguendo saranno persi. Confermi?")), 4) !=
            6)
        return;
    LVArrivi->clear();
    // Every supplier again, none chosen: the list may hold what a typed
    // search left.
    if (m_aperta) CercaAnagrafica(m_stato.mConn, *cbFornitore[0], *cbCodFor[0], QStringLiteral("F"), QString());
    scegliAnagrafica(*cbFornitore[0], *cbCodFor[0], -1);
    cbFornitore[0]->setEditText(QString());
    cbTipoDoc->setCurrentIndex(-1);
    txNumDoc->clear();
    dpDataDoc->setDate(Clock::today());
    picDati->hide();
    cmdEliminaRiga->setEnabled(false);
    cmdConfermaRiga->setEnabled(false);
    // The links to an order and a transfer go with the rows; left in place, the next arrival would
    // be registered against them.
    m_stato.mIdOrdine = 0;
    m_stato.mIdTrasfArrivo.clear();
    // With the list empty this brings the labels and the stored totals back to those of a document
    // with no rows.
    AggiornaTotaliArrivo();
    m_stato.mDataOrdine = QDate();
    m_ordineEsterno = false;
    // Number 0 together with the hidden label marks a new arrival; cmdRegistraArrivo_Click reads
    // both.
    lbNArrivo->setText(QStringLiteral("0"));
    lbModifica->hide();
}

// Collects the page into an Arrivo, hands it to registraArrivo and, when it was registered, prints
// if asked and clears the page. On a check, a refusal or an error the page keeps its data, so the
// user can correct it and try again.
void frmMagazzino::cmdRegistraArrivo_Click() {
    // The stored VAT summary must describe the rows, whoever filled them.
    if (!AggiornaTotaliArrivo()) {
        gMsg->MsgBox(Traduci(QStringLiteral("Il documento non può avere più di otto codici IVA")), 8);
        return;
    }
    Arrivo a;
    // The key is taken from an actual choice in the list. Otherwise it stays empty, and so does
    // the document type below.
    if (cbCodFor[0]->currentIndex() >= 0) a.chiaveFornitore = cbCodFor[0]->currentText();
    if (cbTipoDoc->currentIndex() >= 0) a.tipoDoc = cbTipoDoc->currentText();
    a.numDoc = txNumDoc->text();
    a.dataDoc = dpDataDoc->date();
    a.righe = righeLista(*LVArrivi);
    // These are the totals reckoned at the start of this method, so they match the rows copied
    // just above.
    a.totali = m_totaliArrivo;
    // The id is passed on only while the label is shown; 0 means a new arrival. isHidden looks at
    // the label itself, whereas isVisible would also be false when the page around it is not in
    // view.
    a.idModifica = lbModifica->isHidden() ? 0 : lbNArrivo->text().toLongLong();
    a.idOrdine = m_stato.mIdOrdine;
    a.dataOrdine = m_stato.mDataOrdine;
    a.ordineEsterno = m_ordineEsterno;
    a.idTrasf = m_stato.mIdTrasfArrivo;
    // Asked for a row that arrived short of the ordered quantity; true means the order row is to
    // be taken as fulfilled. It is passed as a function so that the registration can put the
    // question without knowing the window.
    const auto domanda = [](const RigaDocumento& r) {
        const QString testo = Traduci(QStringLiteral("La quantità arrivata per l'articolo")) + QLatin1Char(' ') +
                              r.codice + QLatin1Char(' ') + r.descrizione + QLatin1Char(' ') + r.desSpec1 +
                              QLatin1Char(' ') + r.desSpec2 + QLatin1Char(' ') +
                              Traduci(QStringLiteral("è inferiore a quella ordinata. Considero evasa la riga ordine?"));
        return gMsg->MsgBox(testo, 4) == 6;
    };
    // The busy window covers the registration, including the questions and the locking done inside
    // it.
    MostraOccupato();
    const RisultatoRegistrazione r = registraArrivo(
        m_stato.mConn, a, domanda, [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); });
    // Taken away before registrata shows its messages or moves the focus.
    NascondiOccupato();
    if (!registrata(*this, r, [this] { cmdNuovaRiga_Click(); })) return;
    // The list prints after the locks are gone.
    if (ckStampaArrivo->isChecked())
        frmPrintLV::ShowPrint(*LVArrivi, QStringLiteral("Stampa arrivo da ") + cbFornitore[0]->currentText() +
                                             QStringLiteral(" - ") + cbTipoDoc->currentText() + QStringLiteral(" n.") +
                                             txNumDoc->text() + QStringLiteral(" del ") +
                                             Format(dpDataDoc->date(), QStringLiteral("dd/mm/yyyy")));
    // From here the page is cleared. The print above reads the list, the supplier and the document
    // fields, so it has to come first.
    picDati->hide();
    // Turned off before the clearing, or cmdNuovoArrivo_Click would warn about unsaved data that
    // has just been registered.
    cmdRegistraArrivo->setEnabled(false);
    cmdNuovoArrivo_Click();
    RinfrescaForm(*this);
}

// Follows the document number while it is typed: a new row is allowed once there is a number above
// zero, a document type and a counterpart.
void frmMagazzino::txNumDocMov_Change() {
    // With no counterpart in use the key is left as cbTipoMovimento_Click set it.
    if (cbCliFor->isHidden()) return;
    cmdNuovaRigaMov->setEnabled(Val(txNumDocMov->text()) > 0 && cbTipoDocMov->currentIndex() >= 0 &&
                                cbCliFor->currentIndex() >= 0);
}

// The counterpart of cmdRegistraArrivo_Click for the load/unload page. The totals are reckoned
// first, then the page is copied into a Movimento, registered and cleared; when it was not
// registered the page stays as it is.
void frmMagazzino::cmdRegistraMovimento_Click() {
    if (!AggiornaTotaliMovimento()) {
        gMsg->MsgBox(Traduci(QStringLiteral("Il documento non può avere più di otto codici IVA")), 8);
        return;
    }
    Movimento m;
    if (cbTipoMovimento->currentIndex() >= 0) {
        // The entry is split in two: its code comes from CodiceCombo, its description from the
        // first 50 characters.
        m.causale = CodiceCombo(*cbTipoMovimento, false).toString();
        m.desCausale = cbTipoMovimento->currentText().left(50).trimmed();
    }
    // The reason shows or hides the counterpart and the document fields. These two flags tell the
    // registration which of them count, since hidden fields may still hold old values and are
    // copied as well.
    m.conControparte = !cbCliFor->isHidden();
    if (cbCodCliFor->currentIndex() >= 0) m.chiaveCliFor = cbCodCliFor->currentText();
    m.conDocumento = !cbTipoDocMov->isHidden();
    if (cbTipoDocMov->currentIndex() >= 0) m.tipoDoc = cbTipoDocMov->currentText();
    m.numDoc = txNumDocMov->text();
    m.dataDoc = dpDatDocMov->date();
    m.righe = righeLista(*LVDocumenti);
    m.totali = m_totaliMovimento;
    m.udmAcquisto = m_stato.mUdmAcquisto;
    m.numeraDDT = m_stato.mDocumentoDDT;
    m.idTrasf = m_stato.mIdTrasfMovimento;
    // The label holds "0" for a new document and the id for a reopened one. Text that is no number
    // would also give 0.
    m.idModifica = lbNMov->text().toLongLong();
    MostraOccupato();
    const RisultatoMovimento r = registraMovimento(
        m_stato.mConn, m, [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); });
    NascondiOccupato();
    if (!registrata(*this, r, [this] { cmdNuovaRigaMov_Click(); })) return;
    // The number actually given replaces the proposed one in the box, where it stands while the
    // note prints; the box is cleared further down.
    if (r.numeroDDT > 0) txNumDocMov->setText(QString::number(r.numeroDDT));
    // The transfer has been registered with this document and must not be tied to the next one.
    m_stato.mIdTrasfMovimento.clear();
    // The delivery note prints after the locks are gone.
    if (r.stampaDDT) stampaDDT()(m_stato.mConn, r.id);
    picDati1->hide();
    scegliAnagrafica(*cbCliFor, *cbCodCliFor, -1);
    cbTipoDocMov->setCurrentIndex(-1);
    // This does not run cbTipoMovimento_Click, so the counterpart kind of the last reason stays in
    // the state until another is chosen.
    cbTipoMovimento->setCurrentIndex(-1);
    txNumDocMov->clear();
    dpDatDocMov->setDate(Clock::today());
    LVDocumenti->clear();
    // Comes after the list is cleared, so that the labels and the stored totals no longer describe
    // the registered document.
    AggiornaTotaliMovimento();
    cmdRegistraMovimento->setEnabled(false);
    lbNMov->setText(QStringLiteral("0"));
    RinfrescaForm(*this);
}

} // namespace bn

namespace bn {

// Fits the page to the chosen reason: who the counterpart is, how the amounts are labelled and
// reckoned, which document fields are shown and which number is proposed. sceltaCausale decides
// and this method applies the result. The order matters, because some assignments start other
// handlers.
void frmMagazzino::cbTipoMovimento_Click() {
    cmdCaricaTrasferimento->hide();
    // A change of reason cuts the link to a loaded transfer, even when the new reason is not
    // found. caricaTrasferimento sets it again.
    m_stato.mIdTrasfMovimento.clear();
    if (cbTipoMovimento->currentIndex() < 0) return;
    try {
        // The code stands in the last two characters of the entry; the trim takes away the padding
        // of a shorter one, so " V" gives "V".
        const Causale c = leggiCausale(m_stato.mConn, cbTipoMovimento->currentText().right(2).trimmed());
        if (!c.trovata) return;
        // Finds the first DDT entry and stops there; -1 means the list has none, and then no DDT
        // number is proposed.
        int ddt = -1;
        for (int i = 0; i < cbTipoDocMov->count() && ddt < 0; ++i)
            if (cbTipoDocMov->itemText(i).toUpper() == Traduci(QStringLiteral("DDT"))) ddt = i;
        // A number is proposed when four things hold together: the reason's esi is below zero, it
        // carries a document, the type of that document is not "A", and the list offers a DDT.
        const bool proporre = c.esi < 0 && c.documento && c.tipoDoc.trimmed().toUpper() != QLatin1String("A") && ddt >= 0;
        // The numerator is read only when a number is to be proposed; otherwise 0 goes in its
        // place.
        const SceltaCausale s = sceltaCausale(c, ddt >= 0, proporre ? Numeratore(m_stato.mConn, tiponumeratore::DDT, false) : 0);
        // Set before the totals, which read it to decide whether the amounts include VAT.
        m_stato.mCliForCausale = s.cliFor;
        // Costs or a customer's prices: the VAT is reckoned anew.
        AggiornaTotaliMovimento();
        // Kept so that caricaTrasferimento can fill the list with the same kind of counterpart
        // again.
        m_ricercaCliFor = s.ricerca;
        if (!s.ricerca.isEmpty()) CercaAnagrafica(m_stato.mConn, *cbCliFor, *cbCodCliFor, s.ricerca, QString());
        Label3[7]->setText(Traduci(s.didascalia));
        Label3[7]->setVisible(s.controparte);
        cbCliFor->setVisible(s.controparte);
        Label4[6]->setText(Traduci(s.etichettaImporto));
        if (QTreeWidgetItem* h = LVDocumenti->headerItem()) h->setText(5, Traduci(s.colonnaImporto));
        lbDsQua->setText(Traduci(s.notaUnita));
        m_stato.mUdmAcquisto = s.udmAcquisto;
        // Off while the fields are being set. If something fails before the final value is
        // assigned below, the page is not left marked as a DDT from the previous reason.
        m_stato.mDocumentoDDT = false;
        for (QWidget* w : std::initializer_list<QWidget*>{cbTipoDocMov, txNumDocMov, dpDatDocMov, Label3[4], Label3[5],
                                                          Label3[6]})
            w->setVisible(s.campiDocumento);
        if (!s.tipoDocumento.isEmpty()) {
            for (int i = 0; i < cbTipoDocMov->count(); ++i)
                if (cbTipoDocMov->itemText(i).toUpper() == Traduci(s.tipoDocumento)) {
                    cbTipoDocMov->setCurrentIndex(i);
                    break;
                }
        }
        // With no proposal the number in the box stays. Setting it fires txNumDocMov_Change, which
        // may switch the new row key.
        if (s.numeroProposto) txNumDocMov->setText(QString::number(*s.numeroProposto));
        m_stato.mDocumentoDDT = s.documentoDDT;
        // Comes after the number, so that a decision of the reason prevails over what
        // txNumDocMov_Change has just set. With no decision the key keeps that state.
        if (s.nuovaRiga) cmdNuovaRigaMov->setEnabled(*s.nuovaRiga);
        cmdCaricaTrasferimento->setVisible(s.caricaTrasferimento);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura cbTipoMovimento_Click di Form frmMagazzino"));
    }
}

// Runs when a counterpart has been chosen. Where the document fields are in use, the number and
// the type are needed as well; otherwise the counterpart alone opens the way to a new row.
void frmMagazzino::cbCodCliFor_Click() {
    const bool controparte = cbCliFor->currentIndex() >= 0;
    if (!cbTipoDocMov->isHidden())
        cmdNuovaRigaMov->setEnabled(controparte && Val(txNumDocMov->text()) > 0 && cbTipoDocMov->currentIndex() >= 0);
    else
        cmdNuovaRigaMov->setEnabled(controparte);
}

void frmMagazzino::cmdTabellMovimenti_Click() {
    try {
        // The editor belongs to the window and so outlives this method; opening the table again
        // replaces the previous one.
        m_editorCausali = std::make_unique<tabulix::bnvTblMngNL>();
        m_editorCausali->FormIcon = windowIcon();
        preparaEditorCausali(*m_editorCausali, m_stato.mConn);
        m_editorCausali->ShowTable(0);
        // The connection is closed and opened again in the same object, so the parts of the window
        // that use m_stato.mConn go on with the new one.
        m_stato.mConn.close();
        db::ApriConnessione(m_stato.mConn, gConnectionString);
        // The choice is remembered by its code, because filling the list again loses the selected
        // position.
        const QString scelta = CodiceCombo(*cbTipoMovimento, false).toString();
        CompilaComboTipiMov();
        // The reason is applied again, as its settings may have been changed in the table. When
        // its code is gone nothing is applied.
        if (!scelta.isEmpty() && SelezionaCombo(*cbTipoMovimento, scelta)) cbTipoMovimento_Click();
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Tabella causali magazzinO"));
    }
    RinfrescaForm(*this);
}

} // namespace bn

namespace bn {

// Writes the rows of one page to a file chosen by the user. An empty list ends here without a
// dialog.
void frmMagazzino::salvaRighe(int index) {
    const QTreeWidget& lista = index == 0 ? *LVArrivi : *LVDocumenti;
    if (lista.topLevelItemCount() == 0) return;
    QString percorso = scegliFile(QStringLiteral("Salva righe su file"), cartellaProgramma() + QStringLiteral("/righe.lst"),
                                  QStringLiteral("Liste righe (*.lst)"), true);
    if (percorso.isEmpty()) return;
    // A name typed without a suffix gets one: "righe" becomes "righe.lst", while "righe.txt" stays
    // as it is.
    if (QFileInfo(percorso).suffix().isEmpty()) percorso += QStringLiteral(".lst");
    // Asked after the suffix has been added, so the question concerns the file that will really be
    // written.
    if (QFile::exists(percorso) && gMsg->MsgBox(Traduci(QStringLiteral("Il file esiste già. Sovrascrivere?")), 260) != 6)
        return;
    QString errore;
    if (!salvaFileRighe(percorso, righeLista(lista), errore))
        MostraErrore(75, errore, QStringLiteral(" in Banconova2.frmMagazzino.cmdSalvaRighe_Click"));
}

// Replaces the rows of one page with those of a saved file. The questions and the choice of the
// file come first, and up to there leaving changes nothing.
void frmMagazzino::caricaRighe(int index) {
    QTreeWidget& lista = index == 0 ? *LVArrivi : *LVDocumenti;
    if (lista.topLevelItemCount() > 0 &&
        gMsg->MsgBox(Traduci(QStringLiteral("Nella lista sono presenti righe che proseguendo andranno perse. Proseguo?")),
                     260) != 6)
        return;
    const QString percorso = scegliFile(QStringLiteral("Carica righe da file"),
                                        cartellaProgramma() + QStringLiteral("/righe.lst"),
                                        QStringLiteral("Liste righe (*.lst)"), false);
    if (percorso.isEmpty()) return;
    // This answer does not stop the loading: 6 has the amounts reckoned anew, another answer keeps
    // those of the file.
    const bool ricalcola =
        gMsg->MsgBox(Traduci(index == 0 ? QStringLiteral("Scegliendo SI i costi delle righe saranno ricalcolati, "
                                                         "altrimenti caricati quelli nella lista salvata. Confermi?")
                                        : QStringLiteral("Scegliendo SI i prezzi/costi delle righe saranno ricalcolati, "
                                                         "altrimenti caricati quelli nella litsa salvata. Confermi?")),
                     4) == 6;
    std::vector<RigaFile> letti;
    QString errore;
    const bool ok = leggiFileRighe(percorso, letti, errore);
    // The old rows go even when the read reported an error. What letti holds is still loaded, and
    // the error is told at the end.
    lista.clear();
    try {
        // The rows are all prepared before the first one is added, so a RuntimeError from
        // righeDaFile leaves the list empty and not half filled.
        for (const RigaDocumento& r : righeDaFile(m_stato.mConn, letti, index == 0, ricalcola,
                                                  m_stato.mCliForCausale == QLatin1String("C"), gFormatoValuta)) {
            auto* it = new QTreeWidgetItem(&lista, QStringList{r.codice, r.descrizione, r.desSpec1, r.desSpec2,
                                                                r.quantita, r.importo, r.spec1, r.spec2});
            // The quantity is also kept as a number beside its text, as confermaRigaDocumento does
            // for a row typed by hand.
            it->setData(4, Qt::UserRole, LeggiNumero(r.quantita));
        }
    } catch (const RuntimeError& e) {
        // Kept for later instead of being shown at once, so the transfer link and the totals are
        // brought in line with the list first.
        errore = e.description();
    }
    // Rows from another source are not the loaded transfer's.
    (index == 0 ? m_stato.mIdTrasfArrivo : m_stato.mIdTrasfMovimento).clear();
    if (index == 0) AggiornaTotaliArrivo();
    else AggiornaTotaliMovimento();
    if (!ok || !errore.isEmpty()) {
        MostraErrore(75, errore,
                     index == 0 ? QStringLiteral(" in Banconova2.frmMagazzino.cmdCaricaRigheArrivo_Click")
                                : QStringLiteral(" in Banconova2.frmMagazzino.cmdCaricaRighe_Click"));
        // After an error the registration key is left in the state it had.
        return;
    }
    if (index == 0) cmdRegistraArrivo->setEnabled(true);
    else cmdRegistraMovimento->setEnabled(lista.topLevelItemCount() > 0);
}

} // namespace bn

namespace bn {

namespace {

// The search windows, set from outside through setRicerche and shared by the whole program. Each
// one is empty until then, so it is tested before it is called.
frmMagazzino::Ricerche& ricerche() {
    static frmMagazzino::Ricerche r;
    return r;
}

void nonDisponibile(const char* cosa) {
    gMsg->MsgBox(Traduci(QString::fromUtf8(cosa)) + QLatin1Char(' ') + Traduci(QStringLiteral("non ancora disponibile")),
                 8);
}

// Runs a search and returns the tag of what was chosen. An empty tag stands both for nothing
// chosen and for a search not available, so the callers have one case to handle.
QString cerca(const std::function<QString()>& f, const char* cosa) {
    if (f) return f();
    nonDisponibile(cosa);
    return QString();
}

// The last kind entry whose first letter is the stored one.
void selezionaTipo(QComboBox& cb, const QString& lettera) {
    // An empty letter leaves the current choice, where it would otherwise match blank entries.
    if (lettera.isEmpty()) return;
    for (int i = 0; i < cb.count(); ++i)
        if (cb.itemText(i).left(1) == lettera) cb.setCurrentIndex(i);
}

// Gives the first entry the test accepts, or -1, which the callers treat as not found.
int indiceVoce(const QComboBox& cb, const std::function<bool(const QString&)>& uguale) {
    for (int i = 0; i < cb.count(); ++i)
        if (uguale(cb.itemText(i))) return i;
    return -1;
}

} // namespace

// Replaces the whole set at once: a search left empty in the new set is no longer available, even
// if the earlier one had it.
void frmMagazzino::setRicerche(Ricerche r) {
    ricerche() = std::move(r);
}

// Puts prepared rows in place of those in the list, in the columns righeLista reads. It leaves the
// totals and the registration key alone, so the callers must see to both afterwards.
void frmMagazzino::riempiLista(QTreeWidget& lista, const std::vector<RigaDocumento>& righe) {
    lista.clear();
    for (const RigaDocumento& r : righe) {
        auto* it = new QTreeWidgetItem(&lista, QStringList{r.codice, r.descrizione, r.desSpec1, r.desSpec2, r.quantita,
                                                            r.importo, r.spec1, r.spec2});
        it->setData(4, Qt::UserRole, LeggiNumero(r.quantita));
    }
    // No row stays selected, so a confirmation that follows adds a row and does not change a
    // loaded one.
    lista.clearSelection();
    lista.setCurrentItem(nullptr);
}

void frmMagazzino::cmdCercaArrivi_Click() {
    if (cmdRegistraArrivo->isEnabled() &&
        gMsg->MsgBox(Traduci(QStringLiteral("Ci sono dati non salvati che proseguendo saranno persi. Confermi?")), 4) !=
            6)
        return;
    // The unsaved rows are still there while the search is open, and stay if nothing is chosen.
    const QString tag = cerca(ricerche().arrivo, "Ricerca arrivi");
    if (!tag.isEmpty()) CaricaArrivo(tag.toLongLong());
    RinfrescaForm(*this);
}

void frmMagazzino::CaricaArrivo(int64_t id) {
    // The caller has already asked about unsaved rows; with the key off cmdNuovoArrivo_Click
    // clears without asking again.
    cmdRegistraArrivo->setEnabled(false);
    // The page is cleared before the document is read, so when it is missing or the read fails an
    // empty new arrival is left.
    cmdNuovoArrivo_Click();
    try {
        const DocumentoRiaperto d = leggiDocumento(m_stato.mConn, id, true, gFormatoValuta);
        // Thrown so that a missing document is reported by the same handler as a failed read.
        if (!d.trovato) throw RuntimeError(3021, Traduci(QStringLiteral("Documento non trovato")));
        lbNArrivo->setText(QString::number(d.id));
        // The label and the number together turn the next registration into a change of this
        // arrival.
        lbModifica->show();
        m_stato.mIdOrdine = 0;
        m_stato.mDataOrdine = QDate();
        // The supplier the arrival was registered under; by name when that
        // code is no longer a supplier.
        scegliFornitoreArrivo(d.chiave, d.nome);
        // The stored type is matched by its first letter, as the list entries are.
        selezionaTipo(*cbTipoDoc, d.tipoDoc);
        txNumDoc->setText(d.numDoc);
        dpDataDoc->setDate(d.dataDoc);
        riempiLista(*LVArrivi, d.righe);
        AggiornaTotaliArrivo();
        cmdRegistraArrivo->setEnabled(true);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura CaricaArrivo di Form frmMagazzino"));
    }
}

// Loads a transfer into the arrival page, or into the load/unload page when documento is true. The
// sender must be found among the counterparts before the rows are replaced; its header fields, the
// transfer id and then the rows follow.
void frmMagazzino::caricaTrasferimento(bool documento) {
    SceltaTrasferimento s;
    if (ricerche().trasferimento) s = ricerche().trasferimento(documento);
    else nonDisponibile("Ricerca documenti");
    // Nothing chosen, or no search available: the page is left as it is.
    if (s.tag.isEmpty()) return;
    QTreeWidget& lista = documento ? *LVDocumenti : *LVArrivi;
    if (lista.topLevelItemCount() > 0 &&
        gMsg->MsgBox(Traduci(QStringLiteral("Le righe presenti nella lista saranno eliminate. Confermi?")), 260) != 6)
        return;
    const QString rifiuto = Traduci(QStringLiteral("Il fornitore del trasferimento selezionato (")) + s.codFor +
                            Traduci(QStringLiteral(") non esiste in anagrafica. Impossibile caricare."));
    const int64_t id = idIntero(s.tag);
    try {
        // A tag that gives a negative id is refused here, inside the try, so that it is reported
        // like the other errors.
        if (id < 0) throw RuntimeError(13, Traduci(QStringLiteral("Tipo non corrispondente")));
        if (!documento) {
            // The sender is the first supplier of the same name; a sender
            // that is none leaves the header as it was.
            const QList<VoceAnagrafica> fornitori = TrovaAnagrafiche(m_stato.mConn, QStringLiteral("F"), QString());
            const auto mittente = std::find_if(fornitori.begin(), fornitori.end(),
                                               [&](const VoceAnagrafica& v) { return v.nome == s.nome; });
            if (mittente == fornitori.end()) {
                gMsg->MsgBox(rifiuto, 8);
                return;
            }
            scegliFornitoreArrivo(mittente->chiave, QString());
            selezionaTipo(*cbTipoDoc, s.tipoDoc);
            txNumDoc->setText(s.numDoc);
            dpDataDoc->setDate(s.dataDoc);
            // The id goes along with the next registration, and is cleared when the rows are
            // replaced from another source.
            m_stato.mIdTrasfArrivo = QString::number(id);
        } else {
            // Every counterpart of the reason's kind again, none chosen.
            if (!m_ricercaCliFor.isEmpty())
                CercaAnagrafica(m_stato.mConn, *cbCliFor, *cbCodCliFor, m_ricercaCliFor, QString());
            scegliAnagrafica(*cbCliFor, *cbCodCliFor, -1);
            // The sender's code after the store's bar, whole.
            const int i = indiceVoce(*cbCodCliFor, [&](const QString& t) { return t.section(QLatin1Char('|'), 1) == s.codFor; });
            // The comparison takes what follows the first bar, so "1|F|7" is matched by "F|7" and
            // not by "7". On a refusal no counterpart is chosen any more, but the rows are still
            // the old ones.
            if (i < 0) {
                gMsg->MsgBox(rifiuto, 8);
                return;
            }
            scegliAnagrafica(*cbCliFor, *cbCodCliFor, i);
            selezionaTipo(*cbTipoDocMov, s.tipoDoc);
            txNumDocMov->setText(s.numDoc);
            dpDatDocMov->setDate(s.dataDoc);
            m_stato.mIdTrasfMovimento = QString::number(id);
        }
        // Rows of a transfer belong to no order, so an order loaded earlier is let go.
        m_stato.mIdOrdine = 0;
        m_stato.mDataOrdine = QDate();
        // The rows are read completely before riempiLista clears the list, so an error while
        // reading leaves the old rows standing. The header has been changed by then.
        riempiLista(lista, righeTrasferimento(m_stato.mConn, s.codFor, id, documento, gFormatoValuta));
        if (!documento) {
            AggiornaTotaliArrivo();
            cmdRegistraArrivo->setEnabled(true);
        } else {
            AggiornaTotaliMovimento();
            cmdRegistraMovimento->setEnabled(lista.topLevelItemCount() > 0);
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, documento ? QStringLiteral("Procedura cmdCaricaTrasferimento_Click di Form frmMagazzino")
                                  : QStringLiteral("Procedura cmdCaricaDocumento_Click di Form frmMagazzino"));
    }
    RinfrescaForm(*this);
}

// Lets the user choose an order, from this database or from another archive, and loads it into the
// arrival page.
void frmMagazzino::cercaOrdine(bool esterno) {
    if (cmdRegistraArrivo->isEnabled() &&
        gMsg->MsgBox(Traduci(QStringLiteral("Ci sono dati non salvati che proseguendo saranno persi. Confermi?")), 4) !=
            6)
        return;
    const QString luogo = esterno ? QStringLiteral("Procedura cmdCercaOrdineEsterno_Click di Form frmMagazzino")
                                  : QStringLiteral("Procedura cmdCercaOrdine_Click di Form frmMagazzino");
    try {
        if (!esterno) {
            const QString tag = cerca(ricerche().ordine, "Ricerca ordini");
            if (!tag.isEmpty()) LoadOrdine(idIntero(tag));
        } else {
            std::pair<QString, QString> scelta;
            if (ricerche().ordineEsterno) scelta = ricerche().ordineEsterno();
            else nonDisponibile("Ricerca ordini esterni");
            if (!scelta.first.isEmpty()) {
                QString errore;
                // The archive stays open while LoadOrdineEsterno reads from it, and is released at
                // the end of this block, also when an error is thrown.
                const std::unique_ptr<db::Connection> archivio = apriArchivioEsterno(scelta.second, errore);
                // A failed opening is turned into an error, so that it is shown by the handler
                // below with the name of the command.
                if (!archivio) throw RuntimeError(3024, errore);
                LoadOrdineEsterno(*archivio, idIntero(scelta.first));
            }
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, luogo);
    }
    RinfrescaForm(*this);
}

// Puts an order into the arrival page. A fully delivered one ("E") stops before anything is
// changed, a partly delivered one ("P") gives a notice and goes on.
void frmMagazzino::caricaOrdine(const OrdineCaricato& o, bool esterno) {
    if (o.stato == QLatin1String("E")) {
        gMsg->MsgBox(Traduci(QStringLiteral("L'ordine risulta totalmente evaso")), 8);
        return;
    }
    if (o.stato == QLatin1String("P"))
        gMsg->MsgBox(Traduci(esterno ? QStringLiteral("L'ordine risulta parzialmente evaso. Eliminare le righe già "
                                                      "consegnate.")
                                     : QStringLiteral("L'ordine risulta parzialmente evaso. Saranno caricate solo le "
                                                      "righe non totalmente evase.")),
                     8);
    // The rows are replaced: the arrival is a new one from here on.
    lbNArrivo->setText(QStringLiteral("0"));
    lbModifica->hide();
    m_stato.mIdOrdine = static_cast<int32_t>(o.id);
    m_stato.mDataOrdine = o.data;
    // Passed on with the arrival, so the registration knows which kind of order the id belongs to.
    m_ordineEsterno = esterno;
    m_stato.mIdTrasfArrivo.clear();
    // An order of this database names its supplier by code; another
    // archive's codes are not this one's, so its supplier is found by name.
    if (!esterno) scegliFornitoreArrivo(o.chiaveFornitore, QString());
    else scegliFornitoreArrivo(QString(), o.nomeFornitore);
    // After the supplier, so the list is replaced once the header is in place; the totals then
    // follow from these rows.
    riempiLista(*LVArrivi, o.righe);
    AggiornaTotaliArrivo();
    cmdRegistraArrivo->setEnabled(true);
}

// Chooses the supplier of the arrival by its key and, failing that, by its name. With neither a
// matching key nor a name, no supplier is chosen.
void frmMagazzino::scegliFornitoreArrivo(const QString& chiave, const QString& nome) {
    // The whole list is loaded again first: a typed search may have narrowed it, and the key would
    // then be missing from it.
    CercaAnagrafica(m_stato.mConn, *cbFornitore[0], *cbCodFor[0], QStringLiteral("F"), QString());
    const int i = chiave.isEmpty() ? -1 : indiceVoce(*cbCodFor[0], [&](const QString& t) { return t == chiave; });
    if (i >= 0 || nome.isEmpty()) {
        scegliAnagrafica(*cbFornitore[0], *cbCodFor[0], i);
        return;
    }
    // The name is put in the box as if typed, because the search takes its text from there.
    cbFornitore[0]->setEditText(nome);
    CercaFornitoreCombo(m_stato.mConn, *cbFornitore[0], *cbCodFor[0]);
}

// An order that is not found leaves the page untouched, without a message.
void frmMagazzino::LoadOrdine(int64_t id) {
    const OrdineCaricato o = leggiOrdine(m_stato.mConn, id, false, gFormatoValuta);
    if (o.trovato) caricaOrdine(o, false);
}

// The other archive serves to read the order. The supplier is then looked up in this window's own
// database by caricaOrdine.
void frmMagazzino::LoadOrdineEsterno(db::Connection& archivio, int64_t id) {
    const OrdineCaricato o = leggiOrdine(archivio, id, true, gFormatoValuta);
    if (o.trovato) caricaOrdine(o, true);
}

void frmMagazzino::cmdRistampa_Click() {
    if (cmdRegistraMovimento->isEnabled() &&
        gMsg->MsgBox(Traduci(QStringLiteral("Ci sono dati non salvati che proseguendo saranno persi. Confermi?")), 4) !=
            6)
        return;
    // Reset before the search, so if nothing is chosen the rows still on the page count as a new
    // document.
    lbNMov->setText(QStringLiteral("0"));
    lbModificaDocumento->hide();
    const QString tag = cerca(ricerche().documento, "Ricerca documenti");
    if (!tag.isEmpty()) CaricaMovimento(tag.toLongLong());
    RinfrescaForm(*this);
}

// Reopens a registered document on the load/unload page. The list is cleared before the read, so a
// failure leaves it empty with the registration key off.
void frmMagazzino::CaricaMovimento(int64_t id) {
    cmdRegistraMovimento->setEnabled(false);
    LVDocumenti->clear();
    try {
        const DocumentoRiaperto d = leggiDocumento(m_stato.mConn, id, false, gFormatoValuta);
        if (!d.trovato) throw RuntimeError(3021, Traduci(QStringLiteral("Documento non trovato")));
        lbNMov->setText(QString::number(d.id));
        // The reason comes first, because it fills the counterparts, may propose a number and sets
        // how the amounts are reckoned. The stored counterpart, type, number and date are then
        // written over what it set.
        if (SelezionaCombo(*cbTipoMovimento, d.causale)) cbTipoMovimento_Click();
        lbModificaDocumento->show();
        const int i = indiceVoce(*cbCodCliFor, [&](const QString& t) { return t == d.chiave; });
        // A counterpart no longer in the list is not replaced by another; the choice is left as it
        // was.
        if (i >= 0) scegliAnagrafica(*cbCliFor, *cbCodCliFor, i);
        selezionaTipo(*cbTipoDocMov, d.tipoDoc);
        txNumDocMov->setText(d.numDoc);
        dpDatDocMov->setDate(d.dataDoc);
        riempiLista(*LVDocumenti, d.righe);
        AggiornaTotaliMovimento();
        cmdRegistraMovimento->setEnabled(true);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura CaricaMovimento di Form frmMagazzino"));
    }
}

} // namespace bn

namespace bn {

namespace {

// The assortment grid, set from outside like the searches. It is empty until
// setFinestraAssortimento is called, and is tested before use.
FinestraAssortimento& finestraAssortimento() {
    static FinestraAssortimento f;
    return f;
}
FinestraImporta& finestraImporta() {
    static FinestraImporta f;
    return f;
}
FinestraTerminale& finestraTerminale() {
    static FinestraTerminale f;
    return f;
}

} // namespace

// An empty function makes the window unavailable again; the command then shows its message.
void frmMagazzino::setFinestraAssortimento(FinestraAssortimento f) {
    finestraAssortimento() = std::move(f);
}
void frmMagazzino::setFinestraImporta(FinestraImporta f) {
    finestraImporta() = std::move(f);
}
void frmMagazzino::setFinestraTerminale(FinestraTerminale f) {
    finestraTerminale() = std::move(f);
}

// Opens the assortment grid for either page and merges its answer into the list. With the strip
// open on an article, the grid starts from that article and the quantities already entered for it;
// otherwise it gets an empty request.
void frmMagazzino::assortimento(int index) {
    const size_t k = static_cast<size_t>(index);
    QTreeWidget& lista = index == 0 ? *LVArrivi : *LVDocumenti;
    QWidget* pannello = index == 0 ? picDati : picDati1;
    RichiestaAssortimento richiesta;
    if (!pannello->isHidden() && !txCodArt[k]->text().trimmed().isEmpty()) {
        // Trimmed and in capitals, so the search for the article's cells does not depend on how
        // the code was typed.
        richiesta.articolo = txCodArt[k]->text().trimmed().toUpper();
        richiesta.quantita = celleAssortimento(righeLista(lista), richiesta.articolo);
    }
    if (!finestraAssortimento()) {
        nonDisponibile("Griglia assortimento");
        return;
    }
    try {
        const RispostaAssortimento r = finestraAssortimento()(m_stato.mConn, richiesta);
        // The new rows are worked out from the present ones before the list is cleared, so an
        // error at this point loses none of them.
        riempiLista(lista, applicaAssortimento(righeLista(lista), r));
        if (index == 0) AggiornaTotaliArrivo();
        else AggiornaTotaliMovimento();
        // The key is turned on when there are rows, but not off when there are none.
        if (lista.topLevelItemCount() > 0) (index == 0 ? cmdRegistraArrivo : cmdRegistraMovimento)->setEnabled(true);
        // The strip opens empty for the next article, since the one it was showing has already
        // been dealt with by the grid.
        if (index == 0) cmdNuovaRiga_Click();
        else cmdNuovaRigaMov_Click();
    } catch (const RuntimeError& e) {
        if (index == 0) MostraErrore(e, QStringLiteral("Procedura cmdAssortimento_Click di Form frmMagazzino"));
        else
            gMsg->MsgBox(Traduci(QStringLiteral("Errore")) + QStringLiteral(" %1: %2) in cmdAssortimentoDocumenti_Click")
                                                               .arg(e.number())
                                                               .arg(e.description()),
                         0);
    }
}

void frmMagazzino::cmdImportaArrivo_Click() {
    if (LVArrivi->topLevelItemCount() > 0 &&
        gMsg->MsgBox(Traduci(QStringLiteral("L'importazione sostituirà gli articoli presenti in lista. Proseguo?")),
                     260) != 6)
        return;
    if (!finestraImporta()) {
        nonDisponibile("Importazione arrivi");
        return;
    }
    try {
        const auto righe = finestraImporta()(m_stato.mConn);
        // No value means the import was given up, and the list stays as it was. An empty set of
        // rows is a value, and replaces the list.
        if (!righe) return;
        // The conversion ends before the list is cleared, so an error in it keeps the old rows.
        riempiLista(*LVArrivi, righeImportate(m_stato.mConn, *righe));
        // Rows from another source are not the loaded transfer's.
        m_stato.mIdTrasfArrivo.clear();
        AggiornaTotaliArrivo();
        cmdRegistraArrivo->setEnabled(true);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura cmdImportaArrivo_Click di Form frmMagazzino"));
    }
}

// Takes rows from a terminal into the arrival. Two kinds are handled; with another one no rows are
// read, and the totals are simply reckoned again.
void frmMagazzino::cmdListaDaPN_Click() {
    if (cmdRegistraArrivo->isEnabled() &&
        gMsg->MsgBox(Traduci(QStringLiteral("Ci sono dati non salvati che proseguendo saranno persi. Confermi?")), 4) !=
            6)
        return;
    try {
        // From here on the arrival counts as a new one, even if the terminal then gives no rows.
        lbNArrivo->setText(QStringLiteral("0"));
        lbModifica->hide();
        const QString tipo = TipoTerminale();
        if (tipo == QLatin1String("PN") || tipo == QLatin1String("ANDROID")) {
            if (!finestraTerminale()) {
                nonDisponibile("Terminale");
            } else if (const auto righe = finestraTerminale()(m_stato.mConn, tipo)) {
                // "PN" adds to the rows already there, "ANDROID" replaces them. With three rows in
                // the list and two read, the first gives five and the second two.
                std::vector<RigaDocumento> lista = tipo == QLatin1String("PN") ? righeLista(*LVArrivi)
                                                                               : std::vector<RigaDocumento>{};
                lista.insert(lista.end(), righe->begin(), righe->end());
                riempiLista(*LVArrivi, lista);
                // The link to a transfer is dropped once rows have really come in; when the
                // terminal returns none it is kept with the old rows.
                m_stato.mIdTrasfArrivo.clear();
            }
        }
        AggiornaTotaliArrivo();
        cmdRegistraArrivo->setEnabled(true);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura cmdListaDaPN_Click di Form frmMagazzino"));
    }
}

} // namespace bn
