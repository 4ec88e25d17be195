// The article window's tools: the category editors, the special offers,
// the barcode list, the bulk price changes and the windows of other areas.
#include "masterdata/articles/frmArticoli.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "components/tabulix/ScreenField.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/ServiziFinestre.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "masterdata/articles/FinestreArticoli.h"
#include "masterdata/articles/frmAssociazioniBarcode.h"
#include "masterdata/articles/frmModificaPrezzi.h"
#include "masterdata/articles/frmGruppiOfferta.h"
#include "shell/frmLocked.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace bn {

namespace {

// Default action of both replaceable openers below. It ignores the parent it is given, and with no
// gMsg it returns silently.
void nonDisponibile(QWidget*) {
    if (gMsg) gMsg->MsgBox(QStringLiteral("Funzione non ancora disponibile"), 8, db::NomeEseguibile());
}

// The opener is a function-local static, built on the first call, so it holds the message action
// before anyone registers a window. It is returned by reference because the setter assigns through
// it and ApriBuoniSconto calls through it.
ApriFinestraArticoli& finestraBuoniSconto() {
    static ApriFinestraArticoli f = &nonDisponibile;
    return f;
}

ApriFinestraArticoli& finestraImportaArticoli() {
    static ApriFinestraArticoli f = &nonDisponibile;
    return f;
}

} // namespace

// An empty argument puts the message action back instead of storing nothing, so the opener can be
// called without a check.
void setFinestraBuoniSconto(ApriFinestraArticoli apri) {
    finestraBuoniSconto() = apri ? std::move(apri) : ApriFinestraArticoli(&nonDisponibile);
}

void setFinestraImportaArticoli(ApriFinestraArticoli apri) {
    finestraImportaArticoli() = apri ? std::move(apri) : ApriFinestraArticoli(&nonDisponibile);
}

// The opener is looked up at each call, so a window registered after the buttons were connected is
// still the one that opens.
void ApriBuoniSconto(QWidget* parent) { finestraBuoniSconto()(parent); }
void ApriImportaArticoli(QWidget* parent) { finestraImportaArticoli()(parent); }

// Builds the table and column names from the level: livello 1 gives CATMER1 with CM1_CODICE and
// CM1_DESCRIZIONE. The names are set before ReadTableFields, whose failure is the one case that
// returns false.
bool articoli::impostaEditorCategorie(tabulix::bnvTblMngNL& editor, int livello, const QIcon& icona) {
    const QString n = QString::number(livello);
    editor.setKeyFieldName(QStringLiteral("CM%1_CODICE").arg(n));
    editor.setTableName(QStringLiteral("CATMER") + n);
    editor.FormIcon = icona;
    editor.setDialogTitle(QStringLiteral("Gestione tabella ") + (livello == 1 ? gNomeCatMer1 : gNomeCatMer2));
    editor.setListField(QStringLiteral("CM%1_DESCRIZIONE").arg(n));
    if (!editor.ReadTableFields()) return false;
    tabulix::ScreenFields& campi = editor.getScreenFields();
    // The fields are addressed by position, counting from 1. With fewer than three there is
    // nothing to caption by position, yet the editor still counts as usable.
    if (campi.Count() < 3) return true;
    campi.Item(1).Description = QStringLiteral("codice");
    campi.Item(1).CannotBeEmpty = true;
    campi.Item(1).Nullable = false;
    campi.Item(2).Description = QStringLiteral("descrizione");
    campi.Item(2).CannotBeEmpty = true;
    // The default is the time at which the editor is set up, not the time at which a row is added.
    // The field is hidden, so the operator doesn't see it.
    campi.Item(3).DefaultVal = Clock::now();
    campi.Item(3).Visible = false;
    // Only level 1 uses a fourth field. With gRistorazione it becomes a mandatory combo filled
    // from PRINTERS; otherwise it is hidden.
    if (livello == 1 && campi.Count() >= 4) {
        tabulix::ScreenField& stampante = campi.Item(4);
        if (gRistorazione) {
            stampante.Visible = true;
            stampante.Description = QStringLiteral("stampante associata");
            stampante.ConnectTable = QStringLiteral("PRINTERS");
            stampante.CannotBeEmpty = true;
            stampante.ConnectKeyFieldName = QStringLiteral("PR_CODICE");
            stampante.ConnectDescriptionFieldName = QStringLiteral("PR_DESCRIZIONE");
            stampante.ConnectType = tabulix::ctCombo;
        } else {
            stampante.Visible = false;
        }
    }
    return true;
}

void frmArticoli::collegaStrumenti() {
    connect(cmdBrowse1, &stMultiButton::Click, this, [this] { cmdBrowse_Click(1); });
    connect(cmdBrowse2, &stMultiButton::Click, this, [this] { cmdBrowse_Click(2); });
    // A user's choice; the card's own loading and clearing leave it unchanged.
    connect(cbOfferteSpeciali, &QComboBox::activated, this, &frmArticoli::segnaModificato);
    connect(cmdOfferteSpeciali, &stMultiButton::Click, this, &frmArticoli::cmdOfferteSpeciali_Click);
    connect(cmdAssociazioniBarcode, &stMultiButton::Click, this, &frmArticoli::cmdAssociazioniBarcode_Click);
    connect(cmdModificaPrezzi, &stMultiButton::Click, this, &frmArticoli::cmdModificaPrezzi_Click);
    connect(cmdBuoniSconto, &stMultiButton::Click, this, [this] { ApriBuoniSconto(this); });
    connect(cmdImportaArticoli, &stMultiButton::Click, this, [this] { ApriImportaArticoli(this); });
}

// A chain client is turned away before any editor or lock exists, so its connection and combos
// stay untouched.
void frmArticoli::cmdBrowse_Click(int livello) {
    if (gClientCatena) {
        if (gMsg) gMsg->MsgBox(QStringLiteral("Funzione non abilitata localmente"), 8, db::NomeEseguibile());
        return;
    }
    {
        // The editor lives in this inner block so that it is gone, with its lock handlers, before
        // m_conn is closed and reopened below.
        tabulix::bnvTblMngNL editor;
        // The editor's writes hold the category table's lock.
        connect(&editor, &tabulix::bnvTblMngNL::QueryLockTable, this, [this](QString& nome, bool& annulla) {
            // annulla is the signal's by-reference answer: a lock that isn't obtained sets it to
            // true.
            annulla = !frmLocked::LockTables(m_conn, nome);
        });
        connect(&editor, &tabulix::bnvTblMngNL::QueryUnLockTable, this, [this](QString& nome) {
            // The error is shown here because an exception must not travel out of a slot through
            // Qt's signal code.
            try {
                db::SbloccaTabella(m_conn, nome);
            } catch (const RuntimeError& e) {
                MostraErrore(e, QStringLiteral("cmdBrowse"));
            }
        });
        if (articoli::impostaEditorCategorie(editor, livello, windowIcon())) editor.ShowTable(1);
    }
    m_conn.close();
    db::ApriConnessione(m_conn, gConnectionString);
    QComboBox* combo = livello == 1 ? cbCat1 : cbCat2;
    // The code is read before the refill, since row positions can change when categories are added
    // or removed. The choice is then restored by code; with nothing chosen it stays at -1.
    const QString codice = combo->currentIndex() >= 0 ? CodiceCombo(*combo, false).toString() : QString();
    const QString n = QString::number(livello);
    try {
        RiempiCombo(m_conn, *combo, QStringLiteral("CATMER") + n, QStringLiteral("CM%1_").arg(n));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("cmdBrowse"));
    }
    combo->setCurrentIndex(-1);
    if (!codice.isEmpty()) SelezionaCombo(*combo, codice);
    RinfrescaForm(*this);
}

void frmArticoli::cmdOfferteSpeciali_Click() {
    {
        // The inner block destroys the dialog before the card's connection is renewed.
        frmOfferteSpeciali offerte(this);
        offerte.exec();
    }
    m_conn.close();
    QApplication::processEvents();
    // The combo is cleared only after this check, so a failed reopening leaves its old entries in
    // place.
    if (!db::ApriConnessione(m_conn, gConnectionString)) return;
    // Index 0 is the "- nessuna -" entry and -1 means no choice; both become 0, which the loop
    // below doesn't try to match.
    const int scelta = cbOfferteSpeciali->currentIndex() > 0 ? cbOfferteSpeciali->currentData().toInt() : 0;
    cbOfferteSpeciali->clear();
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT OS_CODICE, OS_DESCRIZIONE FROM OFFERTESPECIALI"), m_conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return;
    int daScegliere = -1;
    for (; !rs.eof(); rs.moveNext()) {
        const int codice = static_cast<int>(rs.integer(QStringLiteral("OS_CODICE")));
        // The code goes into the text after 100 blanks and also into the entry's data, from which
        // the choice is read back.
        cbOfferteSpeciali->addItem(rs.text(QStringLiteral("OS_DESCRIZIONE")) + QString(100, QLatin1Char(' ')) +
                                       QString::number(codice),
                                   codice);
        if (codice == scelta && scelta != 0) daScegliere = cbOfferteSpeciali->count() - 1;
    }
    // Inserted after the loop, this entry moves each group down by one: a group found at position
    // 2 is now at 3, hence the + 1 when it is selected.
    cbOfferteSpeciali->insertItem(0, QStringLiteral(" ") + Traduci(QStringLiteral("- nessuna -")) +
                                         QString(8, QLatin1Char(' ')),
                                  0);
    // The article's group is chosen again (which marks the article
    // changed); a group no longer there leaves no entry chosen.
    cbOfferteSpeciali->setCurrentIndex(daScegliere < 0 ? -1 : daScegliere + 1);
    // Needed because QComboBox::activated, connected in collegaStrumenti, is emitted for a user's
    // choice and not for setCurrentIndex.
    if (daScegliere >= 0) segnaModificato();
    RinfrescaForm(*this);
}

void frmArticoli::cmdAssociazioniBarcode_Click() {
    frmAssociazioniBarcode elenco(this);
    // The list gets the code as it stands in the box at that moment, whether or not the card has
    // been saved.
    elenco.CaricaAssociazioni(txCodice->text());
}

void frmArticoli::cmdModificaPrezzi_Click() {
    frmModificaPrezzi prezzi(this);
    // exec returns once the dialog is closed. Nothing here reloads the card afterwards, so its
    // boxes keep the values they held.
    prezzi.exec();
}

} // namespace bn
