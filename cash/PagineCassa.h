#pragma once

#include "cash/PagineIncassi.h"

#include <QObject>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace bn {

class frmIncassi;

// The customer search dialog, shown modally: the chosen "store|code", or the
// empty text when cancelled. The customers area installs it; the stand-in
// says it is not available yet and chooses nothing.
using CercaClienteDialogo = std::function<QString(QWidget* parent)>;
void impostaCercaClienteDialogo(CercaClienteDialogo f);

// The pages of the cash book, the receivables, the customer summary and the
// return vouchers: the handlers of their controls, over the plain logic of
// RegistroCassa and ListeIncassi. One object per window, made on the window's
// first page call; it wires the controls' events to the handlers.
class PagineCassa : public PagineIncassi {
public:
    void opCliente_Click(frmIncassi& w, int Index) override;
    void opTipoSel_Click(frmIncassi& w, int Index) override;
    void opPagati_Click(frmIncassi& w, int Index) override;
    void opTipo_Click(frmIncassi& w, int Index) override;
    void AggiornaRiepilogoClienti(frmIncassi& w) override;
    void AggiornaBuoniPasto(frmIncassi& w) override;
    void CaricaGrigliaBuoniReso(frmIncassi& w) override;
};

class ControlloCassa : public QObject {
    Q_OBJECT
public:
    explicit ControlloCassa(frmIncassi& w);
    // The window's controller, made on first use.
    static ControlloCassa& di(frmIncassi& w);

    // Cash book.
    void AggiornaListaScadenze();
    void CalcolaProgressivo();
    void opTipo_Click(int Index);
    void opPagati_Click(int Index);
    void opTipoSel_Click(int Index);
    void LVScadenze_ItemClick();
    void cmdNuovoMovimento_Click();
    void cmdSalvaMovimento_Click();
    void cmdEliminaMovimento_Click();
    void cmdStampaLista_Click();
    void ckPagatoRiga_Click();
    void cbTipoMov_Click();

    // Receivables.
    void Aggiornacrediti();
    void opCliente_Click(int Index);
    void LV_ItemClick();
    void txCodCli_LostFocus();
    void cmdCercaCli_Click();
    void ckPagato_Click();
    void cmdSalvaDati_Click();

    // Customer summary.
    void AggiornaRiepilogoClienti();
    void cmdEsporta_Click();

    // Deferred invoicing.
    void CaricaDocumentiDaFatturare();
    void LVSco_Click();
    void cmdEmettiFattura_Click();

    // Meal-voucher invoicing.
    void AggiornaBuoniPasto();
    void LVFattBuo_ItemCheck();
    void cmdEmettiFattureBuoni_Click();

    // Return vouchers.
    void CaricaGrigliaVuota();
    void cmdAggiornaListaBuoniReso_Click();
    void cmdImpostaUsato_Click();
    void cmdRistampaBuono_Click();
    void iGridBuoniReso_CurCellChange();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void collega();
    bool connessa() const;
    void abilitaSalvaRiga();

    frmIncassi& w;
    bool m_riempimento = false; // the program is filling the controls
    bool m_caricaRiga = false;
    // The cash-book row the panel shows (compared, never read: the list may
    // have been rebuilt).
    const QTreeWidgetItem* m_rigaPannello = nullptr;
};

} // namespace bn
