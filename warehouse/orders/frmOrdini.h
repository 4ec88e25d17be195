/*
 * Declares one window with three panes under a tab strip: supplier orders, customer orders and
 * minimum stocks. The two order panes have their own controls and their own row model, and Scheda
 * gathers one pane's set so that the private methods that take it can work on either. The public
 * handlers name their pane, while the shared methods learn it from the Scheda they are given. The
 * panes share the connection, the print preview and the flags at the end of the class.
 */
#pragma once

#include "components/vistora/VantuPreview.h"
#include "db/Connection.h"
#include "warehouse/orders/ModelloRigheOrdine.h"
#include "warehouse/orders/ScorteMinime.h"

#include <QWidget>
#include <array>
#include <memory>

// The class holds these only by pointer, so their names are enough here. A source that calls a
// method on one of them has to include its real header.
class QComboBox;
class QPrinter;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabBar;
class QTableView;

namespace bn {

// Used only by reference, in the signature of the function given to setMostraProposta. Whoever
// writes such a function needs the dialog's own header to fill in its controls.
class frmPropostaOrdine;

// "ordini": supplier orders, minimum stocks and customer orders under one
// tab strip. The handlers read the controls, call the rules of
// warehouse/orders and show their answers.
class frmOrdini : public QWidget {
    Q_OBJECT
public:
    explicit frmOrdini(QWidget* parent = nullptr);
    ~frmOrdini() override;

    // Tests answer the proposal dialog here (the default shows it modally).
    static void setMostraProposta(std::function<void(frmPropostaOrdine&)> mostra);
    // The distributor's form goes to this printer (the default printer when none).
    static void setStampanteModulo(std::function<void(QPrinter&)> prepara);

    // The handlers are ordinary public methods, not declared as slots. The SLOT() macro cannot
    // reach them, so connect them by member pointer or through a lambda. They can also be called
    // directly, without a click or an event object.
    void Form_Load();
    void TabStrip_Click();
    void dopoRidimensionamento();

    // Supplier orders.
    void cmdNuovo_Click();
    void cmdCerca_Click();
    void LoadOrdine(int64_t id);
    void cmdSalva_Click();
    void cmdElimina_Click();
    void cmdProponiOrdine_Click();
    void cmdCercaOrdineEsterno_Click();
    // The connection is an argument here, unlike in LoadOrdine, so the order can come from a
    // database other than the one behind ConnOrdini. An id means something only together with the
    // connection it was read from.
    void LoadOrdineEsterno(db::Connection& conn, int64_t id);
    void cmdRistampa_Click();
    void CalcolaTotaleOrdine();
    // Row entry of the supplier tab.
    void txCodArt_LostFocus();
    void txCodArt_DblClick();
    void cmdNuovaRiga_Click();
    void cmdConfermaRiga_Click();
    void cmdEliminaRiga_Click();
    void LV_ItemClick(int riga);
    void cmdAssortimento_Click();

    // Customer orders.
    void cmdNuovoOrdCli_Click();
    void cmdCercaOrdCli_Click();
    void LoadOrdineCli(int64_t id);
    void cmdSalvaOrdCli_Click();
    void cmdEliminaOrdCli_Click();
    void cmdRistampaOrdCli_Click();
    void cmdListaImpegni_Click();
    void CalcolaTotaleOrdineCli();
    void txCodiceOrdCli_LostFocus();
    void txCodiceOrdCli_DblClick();
    void cmdNuovaRigaOrdCli_Click();
    void cmdConfermaRigaOrdCli_Click();
    void cmdEliminaRigaOrdCli_Click();
    void LVOrdCli_ItemClick(int riga);

    // Minimum stocks.
    void cmdAggiornaListaScorte_Click();
    void cmdSalvaScorte_Click();

    // Held by value, so it lives as long as the form. Members are destroyed in reverse order of
    // declaration, so the row models and the stock model further down go before this connection
    // does.
    db::Connection ConnOrdini;
    int32_t RigaInModifica = 0;
    int32_t RigaStampa = 0;
    vistora::VantuPreview Preview;

    // The control pointers start null and own nothing by themselves. No handler may run into one
    // of them before the controls have been created.
    QTabBar* TabStrip = nullptr;
    QWidget* picOrdini = nullptr;
    QWidget* picScorteMin = nullptr;
    QWidget* picOrdCli = nullptr;

    // Supplier pane.
    QLabel* lbNumDoc = nullptr;
    QLabel* lbID = nullptr;
    QDateEdit* dpDatOrd = nullptr;
    QComboBox* cbFornitore = nullptr;
    QComboBox* cbCodFor = nullptr;
    QTableView* LV = nullptr;
    // Held by value, so Scheda can carry a plain pointer to it. A QWidget can be neither copied
    // nor moved, which keeps that address good for the life of the form.
    ordini::ModelloRigheOrdine righeLV;
    QLabel* lbTotOrd = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* picDati = nullptr;
    QLineEdit* txCodArt = nullptr;
    QLabel* lbDesArt = nullptr;
    QComboBox* cbSpec1 = nullptr;
    QComboBox* cbSpec2 = nullptr;
    QLineEdit* txQuantita = nullptr;
    QLineEdit* txPrezzo = nullptr;
    QLabel* lbQESI = nullptr;
    QLabel* lbQORD = nullptr;
    QLabel* lbSpec1 = nullptr;
    QLabel* lbSpec2 = nullptr;
    // std::array does not set its elements by itself. The empty braces make all the pointers null;
    // without them they would start with undefined values.
    std::array<QLabel*, 6> Label3{};
    std::array<QLabel*, 12> Label4{};
    std::array<QLabel*, 2> Label2{};
    QPushButton* cmdNuovo = nullptr;
    QPushButton* cmdCerca = nullptr;
    QPushButton* cmdProponiOrdine = nullptr;
    QPushButton* cmdCercaOrdineEsterno = nullptr;
    QPushButton* cmdSalva = nullptr;
    QPushButton* cmdRistampa = nullptr;
    QPushButton* cmdElimina = nullptr;
    QPushButton* cmdNuovaRiga = nullptr;
    QPushButton* cmdAssortimento = nullptr;
    QPushButton* cmdEliminaRiga = nullptr;
    QPushButton* cmdConfermaRiga = nullptr;

    // Customer pane.
    QLabel* lbNumDocOrdCli = nullptr;
    QLabel* lbIdOrdCli = nullptr;
    QDateEdit* dpDatOrdCli = nullptr;
    QComboBox* cbCliente = nullptr;
    QComboBox* cbCodCli = nullptr;
    QTableView* LVOrdCli = nullptr;
    // A second model, not a second view on righeLV: the rows of a supplier order and of a customer
    // order can be held at the same time without mixing.
    ordini::ModelloRigheOrdine righeLVOrdCli;
    QLabel* lbTotOrdCli = nullptr;
    QLabel* Label5 = nullptr;
    QWidget* picDati2 = nullptr;
    QLineEdit* txCodiceOrdCli = nullptr;
    QPlainTextEdit* txDescrizioneOrdCli = nullptr;
    QComboBox* cbSpec1Cli = nullptr;
    QComboBox* cbSpec2Cli = nullptr;
    QLineEdit* txQuaOrdCli = nullptr;
    QLineEdit* txPrezzoOrdCli = nullptr;
    QLabel* lbSpec1Cli = nullptr;
    QLabel* lbSpec2Cli = nullptr;
    QTableView* iGridImpegni = nullptr;
    // A pointer, unlike the row models held by value. It is null until the model is created, and
    // deleting the form frees the model only if something such as a Qt parent owns it.
    QStandardItemModel* impegni = nullptr;
    QPushButton* cmdNuovoOrdCli = nullptr;
    QPushButton* cmdCercaOrdCli = nullptr;
    QPushButton* cmdSalvaOrdCli = nullptr;
    QPushButton* cmdRistampaOrdCli = nullptr;
    QPushButton* cmdEliminaOrdCli = nullptr;
    QPushButton* cmdListaImpegni = nullptr;
    QPushButton* cmdNuovaRigaOrdCli = nullptr;
    QPushButton* cmdEliminaRigaOrdCli = nullptr;
    QPushButton* cmdConfermaRigaOrdCli = nullptr;

    // Minimum-stock pane.
    std::array<QLabel*, 4> Label{};
    QComboBox* cbCat1 = nullptr;
    QComboBox* cbCat2 = nullptr;
    QLineEdit* txContDes = nullptr;
    QPushButton* cmdAggiornaListaScorte = nullptr;
    QPushButton* cmdSalvaScorte = nullptr;
    QPushButton* cmdAssortimentoScorte = nullptr;
    QTableView* iGridScorte = nullptr;
    ordini::ModelloScorte scorte;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Qt calls this before the watched object gets its event. Returning true stops the event
    // there, so whatever is not handled here has to be passed on with false or through the base
    // class.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void creaControlli();
    QWidget* creaFornitori();
    QWidget* creaClienti();
    QWidget* creaScorte();
    void collegaEventi();
    void impostaDidascalie();
    void impostaVarianti();
    // The controls of one order tab, so both tabs share their handlers.
    struct Scheda {
        // The fields have no initialisers, so a Scheda must be filled whole. With a positional
        // list the values follow the order of declaration: a new field in the middle shifts all
        // those after it, and neighbours of the same type would swap without a compile error.
        ordini::TipoOrdine tipo;
        QLabel* lbId;
        QLabel* lbNum;
        QDateEdit* data;
        // One choice spread over two combos, names and keys, as in the proposal dialog. Refilling
        // or selecting in one must keep the other on the same entry, or the name shown and the key
        // used would belong to different parties.
        QComboBox* nomi;
        QComboBox* chiavi;
        QTableView* lista;
        ordini::ModelloRigheOrdine* righe;
        QLabel* totale;
        QWidget* strip;
        QPushButton* salva;
        QPushButton* elimina;
        QPushButton* stampa;
        // Row entry: the description is a caption on one tab, a text on the other.
        QLineEdit* codice;
        // Code that works on either tab has to find out which of these two it was given before it
        // uses one.
        QLabel* desCaption;
        QPlainTextEdit* desTesto;
        QComboBox* spec1;
        QComboBox* spec2;
        QLineEdit* quantita;
        QLineEdit* prezzo;
        QPushButton* confermaRiga;
        QPushButton* eliminaRiga;
    };
    // Returned by value, but it is a set of pointers and not a copy of the contents. The const
    // covers only the form's own members: through the result a caller can still change the
    // controls and the rows.
    Scheda scheda(ordini::TipoOrdine tipo) const;
    ordini::Ordine ordineDi(const Scheda& s) const;
    void modificato(const Scheda& s, bool tradotto);
    void sceltaParte(const Scheda& s);
    void nuovoOrdine(const Scheda& s);
    void caricaOrdine(const Scheda& s, int64_t id);
    void salvaOrdine(const Scheda& s);
    void eliminaOrdine(const Scheda& s);
    void nuovaRiga(const Scheda& s);
    ordini::RigaOrdine rigaImmessa(const Scheda& s) const;
    void mostraRiga(const Scheda& s, int riga, const ordini::RigaOrdine& r);
    void confermaRiga(const Scheda& s, const ordini::RigaOrdine& r);
    void eliminaRiga(const Scheda& s);
    void cercaArticolo(bool cliente);
    void etichetteGiacenza(const QString& s1, const QString& s2, const QString& udm);
    void stampa(ordini::TipoOrdine tipo);

    bool m_aperta = false;
    bool m_caricata = false;
    // A flag, not a counter. If one load runs inside another, the inner one must put back the
    // value it found, since setting false would end the outer one's cover too early.
    bool m_caricando = false; // programmatic changes do not count as the operator's
};

} // namespace bn
