#pragma once

#include "db/Connection.h"
#include "sales/restaurant/ContoTavolo.h"
#include "sales/restaurant/DocumentoTavolo.h"
#include "sales/restaurant/ListaOrdine.h"
#include "sales/restaurant/PrintersQueue.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace bn {

class frmVendita;
class stMultiButton;

namespace ristorante {

// The restaurant's tables window: nine pages of 32 table keys coloured by
// the state of their open order, the order of the table on show with its
// row editor and bill, order entry from the menu tree and the keypad, the
// pre-bill, the kitchen keys and the hand-over to the sales screen. One
// window for the program, hidden rather than closed; it reads and writes
// through its own connection. The rules live in ListaOrdine, Totalizza,
// the table map and the document's save; the slots here show their answer.
class frmKeys : public QWidget {
    Q_OBJECT
public:
    explicit frmKeys(frmVendita* vendita = nullptr, QWidget* parent = nullptr);
    ~frmKeys() override;

    // The one window, made on the first press of the sales screen's tables
    // key and shown at page 1 with table 1 current.
    static frmKeys& mostra(frmVendita& vendita);
    // The window once made; nullptr before.
    static frmKeys* istanza();

    // The table on show (-1 none), which the sales screen reads when it
    // saves a sale: the program-wide value of sales/TavoloCorrente.h.
    int32_t& CurTable;
    int32_t CurPage = 0;

    // --- the map and the bill
    void cmdPag_Click(int Index);
    void cmdKey_Click(int Index);
    void cmdBackToVendite_Click();
    void ReadRow(int row);
    void DeleteRow(int row);
    void Totalizza();
    // --- the document
    // False when a refused save put the waiter's new dishes back on screen,
    // still to be confirmed.
    bool SalvaTavolo(int32_t tavolo, const QString& stato);
    void cmdPreconto_Click();
    // --- customer, discount and the ways out of a table
    void cbClienti_Change();
    void cbClienti_Click();
    void cmdBrowseCli_Click();
    void txSconto_Change();
    void lvSco_ItemClick();
    void lvSco_DblClick();
    void cmdConto_Click();
    void cmdPagamento_Click();
    // --- order entry
    void UpdateRow(int& row);
    void TV_Click();
    void cmdKeyNum_Click(int Index);
    void cmdNuovaPortata_Click();
    void cmdModificaComanda_Click();
    void cmdStorno_Click();
    void cmdRipristina_Click();
    // --- the kitchen
    void cmdAvviaPortata_Click();
    void cmdAnnullaInvio_Click();
    void cmdRistampa_Click();

    // The order as the window holds it (the list's rows, the editor, the
    // selection, the storno and changed marks).
    const ListaOrdine& lista() const { return m_lista; }
    const Reparti& reparti() const { return mReparti; }
    bool clienteConCarta() const { return mClienteConCarta; }
    db::Connection& connessione() { return mConn; }

    // --- controls, named as their objectName
    std::array<stMultiButton*, 32> cmdKey{};
    std::array<stMultiButton*, 9> cmdPag{};
    QLabel* lbTavolo = nullptr;
    stMultiButton* cmdBackToVendite = nullptr;
    QTreeWidget* lvSco = nullptr;
    QLabel* lbIDReparto = nullptr;
    QLabel* lbCodice = nullptr;
    QLabel* lbQuantità = nullptr;
    QLabel* lbDesBreve = nullptr;
    QLabel* lbPrezzo = nullptr;
    QLabel* lbSconto = nullptr;
    QLabel* lbTotaleRiga = nullptr;
    QLabel* lbPuntiRiga = nullptr;
    QLabel* lbPrezzoListino = nullptr;
    QLabel* lbDescrizione = nullptr;
    QLabel* lbTotale = nullptr;
    QLineEdit* txSconto = nullptr;
    QLabel* lbPuntiVen = nullptr;
    QComboBox* cbClienti = nullptr;
    QComboBox* cbCodCli = nullptr;
    stMultiButton* cmdBrowseCli = nullptr;
    QLabel* lbPuntiCli = nullptr;
    stMultiButton* cmdModificaComanda = nullptr;
    stMultiButton* cmdAvviaPortata = nullptr;
    stMultiButton* cmdAnnullaInvio = nullptr;
    stMultiButton* cmdRistampa = nullptr;
    stMultiButton* cmdPreconto = nullptr;
    stMultiButton* cmdConto = nullptr;
    stMultiButton* cmdPagamento = nullptr;
    QWidget* fraTavoli = nullptr;
    QWidget* picModificaComanda = nullptr;
    QTreeWidget* TV = nullptr;
    QLineEdit* txInput = nullptr;
    // 0-9 the digits, 10 ",", 11 "00", 12 "C", 14 price, 15 quantity; no 13.
    std::array<stMultiButton*, 16> cmdKeyNum{};
    stMultiButton* cmdNuovaPortata = nullptr;
    stMultiButton* cmdStorno = nullptr;
    stMultiButton* cmdRipristina = nullptr;
    stMultiButton* cmdAggiungiRiga = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void creaControlli();
    void collega();
    void Form_Load();
    void costruisciMenu();
    void segnaPagine();
    // The list's rows, their sent colour and the selection, from the order.
    void mostraLista();
    void mostraEditor();
    int indiceTasto() const;
    // Opens the saved table again after a save or a refused one.
    void riapriTavolo(int32_t tavolo);
    void disabilitaTutto();
    // Hides the window and brings the sales screen back to the front.
    void tornaAllaVendita();
    // Shows the window again over the sales screen, with the table read anew.
    void tornaAlTavolo(int32_t tavolo);
    // Back from order entry to the page of tables, nothing saved.
    void chiudiModificaComanda();
    // Order entry on a table whose bill was issued starts an empty new order.
    void ordineSulConto();

    QPointer<frmVendita> m_vendita;
    db::Connection mConn;
    bool m_connessa = false;
    ListaOrdine m_lista;
    Reparti mReparti{};
    bool mClienteConCarta = false;
    // What the open table's document was when this window read it, and
    // its rows as shown then (none for a table found free).
    QByteArray m_letto;
    std::vector<RigaOrdine> m_righeLette;
    // Its bill was issued at the till (state "C"): its rows are settled.
    bool m_contoEmesso = false;
    // Order entry started a new order over such a bill.
    bool m_ordineSuConto = false;
    // The tickets of the last send, which "ristampa ultima portata" prints
    // again.
    PrintersQueue mPrintersQueue;
    // How the last SalvaTavolo ended; unset when it failed or did not run.
    std::optional<Esito> m_ultimoSalvataggio;
    // The positions (from 0) in the order it was asked of the rows that save
    // stored.
    std::vector<int> m_righeSalvate;
    // SalvaTavolo; `prima`, when given, is the order as it was before the
    // kitchen key that marked it (and may have made a course of dishes added
    // to a sent one): a refused save gives the waiter's dishes back from it,
    // unsent and where the waiter had them.
    bool salvaOrdine(int32_t tavolo, const QString& stato, const std::vector<RigaOrdine>* prima);
    // Saves the table's new kitchen marks: true once stored; otherwise the
    // list goes back to `prima` unless the save showed the table anew.
    bool salvaSegni(const std::vector<RigaOrdine>& prima);
    void stampaComande();
    bool m_inAttesa = false;
    // The discount box is being typed in: digits in hundredths stay as typed.
    bool m_digitaSconto = false;
};

} // namespace ristorante
} // namespace bn
