#pragma once

#include "sales/Vendita.h"

#include "base/Currency.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// What the payment keys ask of the sales screen. The defaults do nothing, for
// keys driven without a window.
class SchermoPagamento {
public:
    virtual ~SchermoPagamento() = default;
    // frTipoBuono: the meal-voucher type keys.
    virtual void mostraTipiBuono(bool visibile) { (void)visibile; }
    // The sale is paid: the save of that document kind and what follows it;
    // false when the save was refused and the sale stays on the screen.
    virtual bool salva(const QString& tipoDoc) {
        (void)tipoDoc;
        return true;
    }
    // Whether meal-voucher types are defined (mNessunTipoBuono false).
    virtual bool tipiBuonoDefiniti() const { return false; }
};

// The check of a return voucher typed at its payment key: the voucher number,
// or 0 when the cashier cancelled or the voucher does not fit the amount. The
// articles area installs its window; until then the key tells the cashier
// the check is not available and takes nothing.
using VerificaNumeroBuono = std::function<int32_t(db::Connection& conn, Currency importo)>;
void setVerificaNumeroBuono(VerificaNumeroBuono verifica);

// The document kind a paid sale is saved as: "F" in invoice mode, "R" when
// the till issues tax receipts, else "S".
QString tipoDocumentoPagato(const Vendita& vendita);

// The payment keys of the sales screen over the sale model: each press adds
// a payment line, moves the paid, due and change amounts and, once the total
// is reached, hands the sale to the screen's save.
class TastiPagamento {
public:
    TastiPagamento(Vendita& vendita, SchermoPagamento& schermo) : m_vendita(vendita), m_schermo(schermo) {}

    // stTot_Click: keys 0..6 (6 the meal voucher), the return-voucher key
    // and the zero-total key as the settings name them.
    void stTot_Click(int Index);
    // cmdBuonoPasto_Click: a meal-voucher type of that code and face value.
    void cmdBuonoPasto_Click(int32_t codice, Currency valore);
    // cmdEmettiBuono_Click: a sale with rows saved as a return voucher.
    void cmdEmettiBuono_Click();

private:
    bool importo(bool continuaSenza, Currency& valore);
    // False when the save the line asked for was refused: the sale is put
    // back as it was before the key (`prima`, else before the line), unless
    // the save took payment lines off itself.
    bool registra(Currency valore, int32_t tipo, int32_t rif);
    bool registra(Currency valore, int32_t tipo, int32_t rif, const Vendita::StatoPagamenti& prima);
    bool eccedenza(Currency valore);
    void buonoPasto();
    void buonoReso(int Index, Currency valore);
    void scontrinoAZero();

    Vendita& m_vendita;
    SchermoPagamento& m_schermo;
    bool m_aZero = false; // the zero-total key is paying with key 0
};

} // namespace bn
