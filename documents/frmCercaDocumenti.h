#pragma once

#include "db/Connection.h"
#include "documents/CercaDocumenti.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace bn {

class stMultiButton;

// The report-style list of the archive and of the search dialogs.
QTreeWidget* listaDocumenti(QWidget* parent, const QString& nome);
// An editable name list and its hidden key list, in step.
void listeAnagrafiche(QWidget* parent, QComboBox*& nomi, const QString& nomeNomi, QComboBox*& chiavi);

// The frame every document search dialog shares: its own connection,
// opened when it is built and closed with it; the result list LVVendite
// (the row's text is the document id, the other columns follow); Tag, the
// chosen id, empty after "annulla" or the close box. "Select" and a double
// click hide the dialog with the selected row's id; with no row selected
// they do nothing. A connection that cannot be opened disables every
// control: only the close box is left.
class frmCercaBase : public QDialog {
    Q_OBJECT
public:
    ~frmCercaBase() override;

    const QString& Tag() const { return m_tag; }
    db::Connection& Conn() { return *m_conn; }
    // The selected row's columns (id first); empty when none.
    QStringList rigaSelezionata() const;

    void cmdSeleziona_Click();
    void cmdAnnulla_Click();

    QTreeWidget* LVVendite = nullptr;
    stMultiButton* cmdSeleziona = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    frmCercaBase(const QString& nome, const QString& titolo, QWidget* parent);
    // Opens the connection (on failure every control is disabled).
    bool apri();
    void disabilitaTutto();
    stMultiButton* tasto(const QString& nome, const QString& didascalia);
    void intestazioni(QTreeWidget& lista, const QStringList& testi);
    void riempi(QTreeWidget& lista, const std::vector<QStringList>& righe);
    void closeEvent(QCloseEvent* event) override;

    QGridLayout* m_griglia = nullptr;
    std::unique_ptr<db::Connection> m_conn;
    QString m_tag;
};

// The six members of the family: arrivals, arrival and transfer documents
// of other stores, supplier orders, customer orders and the supplier orders
// of another archive file (opened read-only, closed with the dialog).
class frmCercaDocumento : public frmCercaBase {
    Q_OBJECT
public:
    frmCercaDocumento(MembroRicerca membro, QWidget* parent = nullptr);

    static QString nomeMembro(MembroRicerca m);
    MembroRicerca membro() const { return m_membro; }

    void LoadLista();
    void ckEvasi_Click();
    void cmdScegliArchivio_Click();
    // Opens an archive file in place of the one open; false when it cannot be
    // read (the dialog then hides with an empty result).
    bool apriArchivio(const QString& file);
    const QString& archivio() const { return m_archivio; }

    QCheckBox* ckEvasi = nullptr;
    QDateEdit* dpDaData = nullptr;
    QDateEdit* dpAData = nullptr;
    stMultiButton* cmdAggiornaLista = nullptr;
    stMultiButton* cmdScegliArchivio = nullptr;

private:
    MembroRicerca m_membro;
    QString m_archivio;
};

// "ricerca vendite sospese": the store's held sales and the rows of the one
// under the cursor.
class frmCercaVendite : public frmCercaBase {
    Q_OBJECT
public:
    explicit frmCercaVendite(QWidget* parent = nullptr);
    void LVVendite_ItemClick();

    QLabel* Label1 = nullptr;
    QTreeWidget* LVRighe = nullptr;
};

// "ricerca DDT": delivery notes of a range, loaded, reprinted or cancelled.
class frmCercaDoc : public frmCercaBase {
    Q_OBJECT
public:
    explicit frmCercaDoc(QWidget* parent = nullptr);

    void LoadLista();
    void cmdRistampa_Click();
    void cmdAnnullaDDT_Click();

    QDateEdit* dpDaData = nullptr;
    QDateEdit* dpAData = nullptr;
    stMultiButton* cmdAggiornaLista = nullptr;
    stMultiButton* cmdAnnullaDDT = nullptr;
    stMultiButton* cmdCarica = nullptr;
    // The lock wait (replaceable by tests).
    std::function<bool(db::Connection&, const QString&)> blocca;
};

// "ricerca ordini": quotations and customer orders by criteria.
class frmCercaOrdCli : public frmCercaBase {
    Q_OBJECT
public:
    explicit frmCercaOrdCli(QWidget* parent = nullptr);

    void LoadLista();
    void txCodArt_LostFocus();
    void txCodArt_DblClick();

    // The article picker (start-up installs it): the chosen code, empty for
    // none. Until then a double click does nothing.
    static std::function<QString(QWidget* parent)>& selettoreArticoli();

    QComboBox* cbTipoDoc = nullptr;
    QCheckBox* ckEvasi = nullptr;
    QLineEdit* txNumDoc = nullptr;
    QComboBox* cbCliente = nullptr;
    QComboBox* cbCodCli = nullptr;
    QLineEdit* txCodArt = nullptr;
    QLineEdit* txDesArt = nullptr;
    stMultiButton* cmdAggiorna = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "documento cui è relativa la nota di credito": the reference line of a
// credit note. Tag "OK" after a confirmed text, empty otherwise.
class frmDocNotaCred : public QDialog {
    Q_OBJECT
public:
    explicit frmDocNotaCred(QWidget* parent = nullptr);
    const QString& Tag() const { return m_tag; }
    void cmdConferma_Click();
    void cmdAnnulla_Click();

    QLabel* Label = nullptr;
    QLineEdit* txRelativo = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_tag;
};

} // namespace bn
