#pragma once

// The rules of the label list's row entry: which barcode a label carries.

#include "reports/lists/Etichette.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

namespace etichette {

// One barcode of an article, as the choice dialog lists it.
struct BarcodeArticolo {
    QString barcode;
    double quantita = 0;
    QString despec1;
    QString despec2;
};

// The choice among several barcodes: the rows ticked (from 0), or no value
// when the choice was cancelled.
using SceltaBarcode = std::function<std::optional<std::vector<int>>(const std::vector<BarcodeArticolo>&)>;

// The barcodes of an article and of the variants given (an empty code is no
// condition), by barcode.
std::vector<BarcodeArticolo> BarcodeDellArticolo(db::Connection& conn, const QString& codice, const QString& spec1,
                                                 const QString& spec2);

// The barcode lookup's answer: one barcode; several, each after "|" except the
// first row's ("111|333", "|222|333"); "_" when the choice was cancelled; the
// article's own barcode, or its code when it has none, when it has no
// barcode rows and no variant was given; otherwise the empty text.
QString TrovaBarcode(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2,
                     const SceltaBarcode& scegli);

// The barcode a confirmed row carries: the field as it is, unless it is blank
// or the code itself; then the barcode of the article and the variants (both
// conditions always present), else the composed code: the code, then "_" and
// each variant code in use (a variant counts when its caption is set and a
// value is chosen).
QString BarcodeConferma(db::Connection& conn, const QString& campoBarcode, const QString& codice,
                        const QString& spec1, const QString& spec2, bool usaSpec1, bool usaSpec2);

// The barcode of a document row: the smallest barcode of its article and
// variant pair, upper-cased; without one, the article's main barcode (or its
// code) upper-cased, then "_" and each variant code that is not empty.
QString BarcodeDocumento(const QString& barc, const QString& arBarcode, const QString& codice, const QString& spec1,
                         const QString& spec2);

// The label rows of this store's goods arrival `id` (every row, comment rows
// too) and of the transfer `id` from supplier `codFor` (rows of unknown
// articles left out), in row order: quantity as stored, the article's price
// now. False when the statement failed (reported); `righe` unchanged.
bool RigheDaArrivo(db::Connection& conn, qlonglong id, std::vector<RigaEtichetta>& righe);
bool RigheDaTrasferimento(db::Connection& conn, const QString& codFor, qlonglong id,
                          std::vector<RigaEtichetta>& righe);

// The article selection for labels: the filters of the selection dialog
// (an empty value is no filter); texts are contained anywhere, without
// regard to case, "%" and "_" taken literally.
struct FiltroSelezione {
    QString fornitore{};
    QString catmer1{};
    QString catmer2{};
    QString codice{};
    QString descrizione{};
    bool soloGiacenti = true; // stock above 0 over every store and variant
};
struct ArticoloSelezione {
    QString codice;
    QString descrizione;
    double giacenza = 0;
};
bool ArticoliSelezione(db::Connection& conn, const FiltroSelezione& f, std::vector<ArticoloSelezione>& righe);

// One label row a variant pair with barcodes of its own, with the pair's
// smallest barcode, or nothing when the article has none; `tutti` holds
// every barcode of the pair, smallest first.
struct GruppoBarcode {
    QString spec1;
    QString spec2;
    QString barcode;
    QStringList tutti;
};
std::vector<GruppoBarcode> GruppiBarcode(db::Connection& conn, const QString& codice);

// The label quantity taken from stock: the stock's text, or 1 when it is 0 or
// less, or the article keeps no stock (a service, an empty code).
QString QuantitaDaGiacenza(double giacenza);

} // namespace etichette
} // namespace bn
