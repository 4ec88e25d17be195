#pragma once

#include "warehouse/TotaliDocumento.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace bn {

namespace db {
class Connection;
}
namespace zurilink {
class ZuriConnGui;
struct tEventArg;
} // namespace zurilink

class RicezioneLista;

// The message of a reception of the counted list that did not complete:
// why, that the list received before (at `lista`) stays, and what to do.
QString ricezioneNonCompletata(const QString& motivo, const QString& lista);

// How the bridge types a received list into the sale in progress: what the
// cashier would type into the input box, the Enter key (true when it added a
// row to the sale), a numbered key.
struct InserimentoVendita {
    std::function<void(const QString&)> scrivi;
    std::function<bool()> invio;
    std::function<void(int)> tasto;
};

// The window through which a handheld running ZuriList exchanges lists over
// TCP: the terminal asks for the article list ("RXLISTA") or hands over its
// counted list ("TXLISTA", into lista.txt of the program folder); the
// destination keys move lista.txt into the count, the arrival or the sale.
// Its texts are the terminal software's own and are not translated.
class frmAndroidBridge : public QDialog {
    Q_OBJECT
public:
    explicit frmAndroidBridge(QWidget* parent = nullptr);
    ~frmAndroidBridge() override;

    // "Inventario", "Vendite" or "Arrivi" (any case): captions and keys.
    void Init(const QString& destinazione);
    // The sale the "Vendite" destination types into.
    void setVendita(InserimentoVendita vendita);
    // The arrival rows the "Arrivi" destination produced (nullopt until a
    // transfer ran).
    const std::optional<std::vector<RigaDocumento>>& righeArrivo() const { return m_righeArrivo; }
    // Where lista.txt lives (the program folder unless a test says otherwise).
    QString percorsoLista() const;
    void setPercorsoLista(const QString& percorso);

    zurilink::ZuriConnGui* ZuriConnGui1 = nullptr;
    QTimer* tmrStartOp = nullptr;
    QGroupBox* frDestinazione = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdReplace = nullptr;
    QPushButton* cmdAbort = nullptr;
    QLabel* lbCalledFrom = nullptr;

    QString ComandoTerminale;
    int RigheBlocco = 50;
    int BlocchiProgress = 10;

    void cmdAdd_Click();
    void cmdReplace_Click();
    void cmdAbort_Click();

private:
    void ZuriConnGui1_CmdRcv(zurilink::tEventArg& e);
    void ZuriConnGui1_RxRecord(zurilink::tEventArg& e);
    void ZuriConnGui1_EOTRcv();
    void tmrStartOp_Timer();
    void inviaListino();
    void riceviLista();
    void abilita(bool si);

    void AggiornaInventario(bool sostituisci);
    void AggiornaLista(int sceltaPrezzo);
    void AddToVendite();
    QString destinazione() const;

    std::unique_ptr<RicezioneLista> FileLista;
    QString m_rigaRifiutata; // why a row of the reception was refused
    InserimentoVendita m_vendita;
    std::optional<std::vector<RigaDocumento>> m_righeArrivo;
    QString m_percorsoLista;
};

} // namespace bn
