#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// The sales archive without widgets: the list of the store's past sales
// documents (receipts, invoices, credit notes, tax receipts, return
// vouchers), the lookup by sale id or gift-receipt barcode, the rows of a
// sale as the detail list shows them and which document keys a selection
// enables.

// Columns of a listed sale, by position (the list reads them by position).
namespace colvendita {
inline constexpr int Id = 0, Tipo = 1, Numero = 2, Lettera = 3, Data = 4, Cliente = 5, Emesso = 6, Totale = 7,
                     Causale = 8, Operatore = 9, Chiusura = 10;
}
// Columns of a detail row.
namespace colriga {
inline constexpr int Articolo = 0, Spec1 = 1, Spec2 = 2, Quantita = 3, Prezzo = 4, Sconto = 5, Totale = 6,
                     Reparto = 7, Stato = 8, Data = 9, CodPV = 10, Id = 11, Riga = 12;
}

// The kind options: all five kinds, receipts only, invoices only.
enum class TipiArchivio { Tutti = 0, Scontrini = 1, Fatture = 2 };

struct FiltriArchivio {
    QDate daData{};
    QDate aData{}; // inclusive
    TipiArchivio tipi = TipiArchivio::Tutti;
    QString cliente{};    // a fragment of code, surname or name; blank: none
    QString numFattura{}; // read for invoices only, by its leading number
};

// The leading number of a typed text: blanks skipped, "." as the decimal
// point, ending at the first character that cannot continue it; 0 when
// there is none.
double numeroIniziale(const QString& testo);
// The leading number rounded to a whole number, a half to the even one.
int64_t interoIniziale(const QString& testo);

// The sale id a lookup text names: a 13-character text starting "999" is a
// gift barcode (the id in characters 4 to 12, check digit not verified),
// anything else is read by its leading number. Nothing when the id does not
// fit a 32-bit whole number.
std::optional<int32_t> idDaRicerca(const QString& testo);

// The gift-receipt barcode of a sale: "999", the id in nine digits, the
// EAN-13 check digit; empty for an id above 999 999 999 (or below 0).
QString barcodeRegalo(int64_t idVendita);

// Whether the "fatture" option follows a typed invoice number.
bool numeroFatturaSceglieFatture(const QString& testo);

struct QueryArchivio {
    QString sql;
    QVariantList params;
};
QueryArchivio queryArchivio(const FiltriArchivio& f, const QString& codPV);

// The listed sales, each as its eleven columns; the query of the filters
// or the lookup by id. Raise on a database failure.
std::vector<QStringList> leggiVendite(db::Connection& conn, const FiltriArchivio& f);
std::vector<QStringList> leggiVenditaPerId(db::Connection& conn, int32_t id);

// The rows of a sale for the detail list, kit components left out; with
// causal VE a comment or subtotal row shows its discount as an amount and
// its price plus discount as total.
std::vector<QStringList> righeVendita(db::Connection& conn, int32_t id, const QString& causale);

// The document keys a selection enables.
struct TastiSelezione {
    bool ristampa = false;
    bool cliente = true;
    bool regalo = false; // and the check boxes of the rows
};
TastiSelezione tastiSelezione(const QString& tipoDoc, const QString& dataDoc, const QDate& oggi);

// The widths of the detail list's article and variant columns in twips.
struct LarghezzeRighe {
    int articolo, spec1, spec2;
};
LarghezzeRighe larghezzeRighe(const QString& nomeSpec1, const QString& nomeSpec2);

} // namespace bn
