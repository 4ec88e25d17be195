// The inventory page of the warehouse window: the count list and its
// filters, the entry of one row, a new count, the replacement of stock by
// the count and the terminal key.
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/ServiziFinestre.h"
#include "db/DbAccess.h"
#include "shell/frmLocked.h"
#include "shell/frmOccupato.h"
#include "warehouse/ModelloPagine.h"
#include "warehouse/SostituisciInventario.h"
#include "warehouse/frmMagazzino.h"
#include "widgets/ModelloTesti.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QItemSelectionModel>
#include <QTreeView>

namespace bn {

namespace {

frmMagazzino::ApriTerminale& apriTerminale() {
    static frmMagazzino::ApriTerminale hook;
    return hook;
}

// The description part of a variant entry (description, 100 blanks, code).
QString descrizioneVariante(const QComboBox& cb) {
    if (cb.currentIndex() < 0) return QString();
    return cb.currentText().left(50).trimmed();
}

} // namespace

void frmMagazzino::setApriTerminaleHook(ApriTerminale hook) {
    apriTerminale() = std::move(hook);
}

void frmMagazzino::collegaInventario() {
    for (int i = 0; i < 3; ++i)
        connect(opFiltro[static_cast<size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { opFiltro_Click(i); });
    connect(txFiltro, &QLineEdit::textChanged, this, [this] { AggiornaInventario(); });
    connect(LVInventario, &QTreeView::clicked, this, [this] { LVInventario_ItemClick(); });
    if (auto* pagine = dynamic_cast<ModelloPagine*>(modelloInventario())) {
        pagine->altre = [this] { return !m_inventario.completa() && !m_pagineGuaste; };
        pagine->leggi = [this] { paginaInventario(); };
    }
    LVInventario->header()->setSectionsClickable(true);
    connect(LVInventario->header(), &QHeaderView::sectionClicked, this, [this](int colonna) {
        QHeaderView* h = LVInventario->header();
        const bool stessa = h->isSortIndicatorShown() && h->sortIndicatorSection() == colonna;
        const Qt::SortOrder ordine =
            stessa && h->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        // A column's order is the whole list's: the pages left are read first.
        if (!m_inventario.completa()) {
            bool letta = false;
            {
                LavoroLungo lavoro;
                try {
                    letta = completaListaInventario(m_stato.mConn, m_inventario, lavoro.avanzamento());
                } catch (const RuntimeError& e) {
                    NascondiOccupato();
                    MostraErrore(e, QStringLiteral("Procedura AggiornaInventario di Form frmMagazzino"));
                    m_pagineGuaste = true;
                }
            }
            if (!letta) {
                mostraInventario(-1);
                return;
            }
        }
        m_inventario.ordina(colonna, ordine == Qt::AscendingOrder);
        h->setSortIndicatorShown(true);
        h->setSortIndicator(colonna, ordine);
        mostraInventario(-1);
    });
    connect(cmdNuovaRigaInv, &QPushButton::clicked, this, &frmMagazzino::cmdNuovaRigaInv_Click);
    connect(cmdEliminaRigaInv, &QPushButton::clicked, this, &frmMagazzino::cmdEliminaRigaInv_Click);
    connect(cmdNuovoInventario, &QPushButton::clicked, this, &frmMagazzino::cmdNuovoInventario_Click);
    connect(cmdSostituisciInventario, &QPushButton::clicked, this,
            &frmMagazzino::cmdSostituisciInventario_Click);
    connect(cmdPalmoScan, &QPushButton::clicked, this, &frmMagazzino::cmdPalmoScan_Click);
}

ModelloTesti* frmMagazzino::modelloInventario() const {
    return modelloTesti(LVInventario);
}

void frmMagazzino::paginaInventario() {
    ModelloTesti* m = modelloInventario();
    const int dove = static_cast<int>(m_inventario.righeDaPagine());
    int lette = 0;
    try {
        lette = static_cast<int>(leggiPaginaInventario(m_stato.mConn, m_inventario));
    } catch (const RuntimeError& e) {
        // Asked again at every scroll, a failing page would show its error
        // without end.
        m_pagineGuaste = true;
        MostraErrore(e, QStringLiteral("Procedura AggiornaInventario di Form frmMagazzino"));
        return;
    }
    if (lette == 0) return;
    // The page goes before the rows confirmations added at the end.
    const int dopo = m->rowCount();
    m->righeAggiunte(lette);
    if (dopo > dove) m->righeCambiate(dove, m->rowCount() - 1);
}

void frmMagazzino::mostraInventario(int scelta) {
    ModelloTesti* m = modelloInventario();
    const int righe = static_cast<int>(m_inventario.size());
    if (scelta < 0 || m->rowCount() == 0 || scelta > m->rowCount()) {
        m->imposta(righe, [this](int r, int c) { return m_inventario.testo(static_cast<size_t>(r), c); });
    } else if (scelta >= m->rowCount()) {
        // The confirmed row was added at the end.
        m->righeAggiunte(righe - m->rowCount());
    } else {
        // Only the confirmed row changed: a million-row list is not built again.
        m->righeCambiate(scelta, scelta);
    }
    if (scelta >= 0 && scelta < righe) LVInventario->scrollTo(m->index(scelta, 0));
}

int frmMagazzino::rigaInventarioScelta() const {
    const QModelIndexList scelte = LVInventario->selectionModel()->selectedRows();
    return scelte.isEmpty() ? -1 : scelte.front().row();
}

void frmMagazzino::AggiornaInventario() {
    modelloInventario()->svuota();
    m_inventario.clear();
    LavoroLungo lavoro;
    try {
        const auto filtro = opFiltro[1]->isChecked()   ? FiltroInventario::Codice
                            : opFiltro[2]->isChecked() ? FiltroInventario::Descrizione
                                                       : FiltroInventario::Tutti;
        // Stopped, the list stays empty: the next choice of the tab reads it.
        // The whole list opens on its first page, the rest read as it scrolls.
        m_pagineGuaste = false;
        m_inventario = filtro == FiltroInventario::Tutti
                           ? apriListaInventario(m_stato.mConn, lavoro.avanzamento())
                           : leggiListaInventario(m_stato.mConn, filtro, txFiltro->text(), lavoro.avanzamento());
        LVInventario->header()->setSortIndicatorShown(false);
        mostraInventario(-1);
    } catch (const RuntimeError& e) {
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("Procedura AggiornaInventario di Form frmMagazzino"));
    }
}

void frmMagazzino::opFiltro_Click(int index) {
    txFiltro->setVisible(index != 0);
    cmdNuovaRigaInv->setVisible(index == 0);
    AggiornaInventario();
}

void frmMagazzino::LVInventario_ItemClick() {
    const int riga = rigaInventarioScelta();
    if (riga < 0) return;
    const ModelloTesti* m = modelloInventario();
    txCodArt[2]->setText(m->testo(riga, 0));
    txCodArt_LostFocus(2);
    lbDesArt[2]->setText(m->testo(riga, 1));
    SelezionaCombo(*cbSpec1[2], m->testo(riga, 6));
    SelezionaCombo(*cbSpec2[2], m->testo(riga, 7));
    txQuantità[2]->setText(m->testo(riga, 5));
    picDatiInv->show();
    cmdEliminaRigaInv->setEnabled(true);
    Timer.start();
}

void frmMagazzino::cmdNuovaRigaInv_Click() {
    picDatiInv->show();
    txCodArt[2]->clear();
    lbDesArt[2]->clear();
    txQuantità[2]->clear();
    cbSpec1[2]->setCurrentIndex(-1);
    cbSpec2[2]->setCurrentIndex(-1);
    LVInventario->clearSelection();
    LVInventario->setCurrentIndex({});
    cmdConfermaRigaInv->setEnabled(false);
    cmdEliminaRigaInv->setEnabled(false);
    if (txCodArt[2]->isVisible()) txCodArt[2]->setFocus();
}

void frmMagazzino::confermaRigaInv() {
    // An entry without an article code is not a row.
    if (txCodArt[2]->text().trimmed().isEmpty()) return;
    const int scelta = rigaInventarioScelta();
    VoceInventario v;
    v.codice = txCodArt[2]->text();
    v.descrizione = lbDesArt[2]->text();
    v.spec1 = CodiceCombo(*cbSpec1[2], false).toString();
    v.spec2 = CodiceCombo(*cbSpec2[2], false).toString();
    v.desSpec1 = descrizioneVariante(*cbSpec1[2]);
    v.desSpec2 = descrizioneVariante(*cbSpec2[2]);
    v.quantita = txQuantità[2]->text();
    // A quantity that is no number would count 0: say so and let it be corrected.
    if (!quantitaInventarioValida(v.quantita)) {
        gMsg->MsgBox(Traduci(QStringLiteral("Quantità non valida")), 48);
        txQuantità[2]->setFocus();
        txQuantità[2]->selectAll();
        return;
    }
    const EsitoConferma e = confermaRigaInventario(m_stato.mConn, m_inventario, scelta, v);
    if (e.varianteMancante > 0) {
        gMsg->MsgBox(e.errore, 48);
        (e.varianteMancante == 1 ? cbSpec1[2] : cbSpec2[2])->setFocus();
        return;
    }
    if (!e.salvata) {
        MostraErrore(e.numeroErrore, e.errore,
                     QStringLiteral("Procedura cmdConfermaRigaInv_Click di Form frmMagazzino"));
        return;
    }
    // A row on a page not read yet shows the count when its page comes.
    if (e.riga >= 0) mostraInventario(e.riga);
    picDatiInv->hide();
    cmdConfermaRigaInv->setEnabled(false);
    cmdNuovaRigaInv_Click();
}

void frmMagazzino::cmdEliminaRigaInv_Click() {
    const int riga = rigaInventarioScelta();
    if (riga < 0) return;
    // Only the list: the stored count stays and comes back at the next rebuild.
    modelloInventario()->togliRiga(riga, [&] { m_inventario.erase(static_cast<size_t>(riga)); });
    picDatiInv->hide();
    cmdEliminaRigaInv->setEnabled(false);
}

void frmMagazzino::cmdNuovoInventario_Click() {
    if (gMsg->MsgBox(
            Traduci(QStringLiteral("Confermi eliminazione definitiva dei dati immessi nell'inventario?")),
            4 + 32 + 256, QStringLiteral("Pulizia inventario")) != 6)
        return;
    const bool esistenze = ckEsistenze->isChecked();
    if (esistenze) MostraOccupato();
    try {
        nuovoInventario(m_stato.mConn, esistenze);
        // The count an interrupted replacement was loading is gone.
        cancellaRipresa(m_stato.mConn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura cmdNuovoInventario_Click di Form frmMagazzino"));
    }
    if (esistenze) NascondiOccupato();
    AggiornaInventario();
}

void frmMagazzino::cmdSostituisciInventario_Click() {
    if (gMsg->MsgBox(
            Traduci(QStringLiteral("Attenzione, questa operazione azzera il magazzino attuale sostituendolo "
                                   "con le quantità contate nell'inventario. Confermi?")),
            4 + 32 + 256, QStringLiteral("Sostituzione giacenze")) != 6)
        return;
    // Nothing else of the window may run in the middle of the replacement.
    setEnabled(false);
    MostraOccupato();
    // A replacement interrupted before goes on where it stopped.
    const std::optional<RipresaSostituzione> ripresa = ripresaAnnotata(m_stato.mConn);
    const RisultatoSostituzione r = sostituisciInventario(
        m_stato.mConn, [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); },
        [](const QString& codice) {
            if (frmOccupato* o = finestraOccupato()) {
                QFont f = o->Label1->font();
                f.setPointSize(12);
                o->Label1->setFont(f);
                o->Label1->setText(QStringLiteral("aggiornamento ") + codice);
            }
            QApplication::processEvents();
        },
        {},
        [this](const RisultatoSostituzione& finora, bool altri) {
            annotaRipresa(m_stato.mConn, finora);
            // A till waiting for the tables tries again after this pause:
            // one try falls within it.
            if (altri) db::Attendi(frmLocked::pausaTentativi() + 0.2f);
        },
        kRighePerPasso, ripresa ? &*ripresa : nullptr);
    // Done, or its documents are gone: nothing to go on with.
    if (r.esito == EsitoSostituzione::Sostituita || (ripresa && r.numeroErrore == kDocumentiRipresaMancanti))
        cancellaRipresa(m_stato.mConn);
    if (r.esito == EsitoSostituzione::Errore || (r.esito == EsitoSostituzione::Interrotta && !r.errore.isEmpty()))
        MostraErrore(r.numeroErrore, r.errore,
                     QStringLiteral("Procedura cmdSostituisciInventario_Click di Form frmMagazzino"));
    if (r.esito == EsitoSostituzione::Interrotta)
        gMsg->MsgBox(Traduci(QStringLiteral("Sostituzione interrotta: gli articoli fino a %1 hanno le quantità "
                                            "contate, gli altri la giacenza di prima. Premere di nuovo il tasto "
                                            "per completarla."))
                         .arg(r.ultimoCodice),
                     48, QStringLiteral("Sostituzione giacenze"));
    NascondiOccupato();
    setEnabled(true);
    if (r.esito == EsitoSostituzione::Sostituita || r.esito == EsitoSostituzione::Interrotta) AggiornaInventario();
}

void frmMagazzino::cmdPalmoScan_Click() {
    const QString tipo = TipoTerminale();
    if (tipo != QLatin1String("PN") && tipo != QLatin1String("ANDROID")) return;
    if (apriTerminale()) apriTerminale()(*this, tipo, QStringLiteral("INVENTARIO"));
    AggiornaInventario();
}

} // namespace bn
