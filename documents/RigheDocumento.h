#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// One row of a document as the print windows keep it: texts in the Italian
// regional form, amounts in gFormatoValuta, read back with LeggiNumero.
struct RigaStampa {
    enum Colonna { CODART, DESCRIZIONE, SPEC1, SPEC2, QUANTITA, PREZZO, SCONTO, TOTALE, REPARTO, TIPO, UDM, PREZZOIMPON,
                   NumColonne };
    QString colonne[NumColonne];
    const QString& S(int k) const { return colonne[k]; }
};

using RigheStampa = std::vector<RigaStampa>;

// The rows of the document TV_ID = numVen of the store codPV, in RV_RIGA
// order, with their variant descriptions and VAT rate. The list is emptied
// first, so a query that fails (ApriRecordset has reported it) leaves no
// other document's rows behind; the result says whether it opened.
bool CaricaRigheDocumento(db::Connection& conn, const QString& codPV, int32_t numVen, RigheStampa& righe);

// The rows of a delivery note (subtotals left out); PREZZOIMPON holds the
// unit price without VAT when the reason's counterpart is a customer.
bool CaricaRigheDDT(db::Connection& conn, const QString& codPV, int32_t numVen, bool cliente, RigheStampa& righe);

// The row kinds the documents print: an article row, a discount on the
// subtotal (kind "S" with an amount), or a row printing only its code and
// description.
enum class TipoRigaStampa { Articolo, ScontoSubtotale, Descrizione };
TipoRigaStampa tipoRigaStampa(const RigaStampa& r, int colonnaImporto = RigaStampa::PREZZO);

// The header of a document: every column of the row by upper-case name.
class RecordDocumento {
public:
    bool trovato() const { return !m_valori.isEmpty(); }
    void leggi(const QStringList& nomi, const QVariantList& valori);
    void svuota() { m_valori.clear(); }
    QVariant valore(const QString& colonna) const { return m_valori.value(colonna.toUpper()); }
    // NzStr and Nz of the column: "" and 0 for Null.
    QString testo(const QString& colonna) const;
    double numero(const QString& colonna) const;
    bool flag(const QString& colonna) const;
    // The document number as FormattaNumeroDocumento gives it, with "/" and
    // the series letter when there is one. A Null number or date raises
    // run-time error 94.
    QString numeroDocumento() const;

private:
    QVariantMap m_valori;
};

// Reads the single row of the statement into the record; false when the
// query did not open. The record is emptied when there is no row.
bool LeggiRecordDocumento(db::Connection& conn, const QString& sql, const QVariantList& params,
                          RecordDocumento& record);

} // namespace bn
