#pragma once

#include <QDialog>
#include <QMap>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// The top-up row the sales screen receives when a card is loaded at the till.
struct RigaRicarica {
    QString codice;
    QString descrizione; // "Gift Card" or "Caricata Card"
    QString prezzo;      // in the currency format
    int reparto = 0;     // RP_ID
    int codiceIva = 0;   // the department's VAT code
};

// What the top-up dialog asks of the sales screen; frmVendita implements it.
class VenditaRicarica {
public:
    virtual ~VenditaRicarica();
    // A customer is chosen on the sale.
    virtual bool clienteScelto() const = 0;
    // Chooses the card's owner on the sale (the customer search by code).
    virtual void scegliCliente(const QString& codiceCliente) = 0;
    // Fills the entry fields with the top-up row.
    virtual void compilaRigaRicarica(const RigaRicarica& riga) = 0;
};

// "card di pagamento": checks a prepaid or gift card typed at the till and,
// when it may be topped up, asks the amount and the department.
class frmCaricaCard : public QDialog {
    Q_OBJECT
public:
    explicit frmCaricaCard(VenditaRicarica& vendita, QWidget* parent = nullptr);

    db::Connection* Conn = nullptr;

    // 1 when the operator confirmed a top-up (the sale's fields hold it), 0
    // when the card was refused or the dialog cancelled.
    int CheckCard(const QString& codice);
    // Tests answer the modal show.
    static std::function<void(frmCaricaCard&)> mostra;

    void cmdConferma_Click();

    QLabel* lbSaldo = nullptr;
    QLineEdit* txCarica = nullptr;
    QComboBox* cbReparti = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

private:
    VenditaRicarica& m_vendita;
    QString m_codice;
    QMap<int, int> m_ivaReparti; // RP_ID -> RP_CODIVA
    int m_conferma = 0;
};

} // namespace bn
