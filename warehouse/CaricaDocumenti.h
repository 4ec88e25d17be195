#pragma once

#include "warehouse/TotaliDocumento.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// What the arrival and load/unload pages load from the database: transfers
// sent by other stores, supplier orders of this store (here or in another
// archive) and registered documents reopened for change. Every key names
// this store (gCodPV) or the sender; values are bound; amounts are formatted
// with the amount format given.

struct TestataTrasferimento {
    QString codFor;
    int64_t id = 0;
    QString tipoMov;
    QString tipoDoc;
    int64_t numDoc = 0;
    QDate dataDoc;
    QString stato;
};
std::optional<TestataTrasferimento> leggiTestataTrasferimento(db::Connection& conn, const QString& codFor, int64_t id);
// The rows of a transfer whose articles exist here, by TR_RIGA. The arrival
// takes the sender's price; the load/unload document its price, or its cost
// when the price is 0.
std::vector<RigaDocumento> righeTrasferimento(db::Connection& conn, const QString& codFor, int64_t id,
                                              bool documento, const QString& formatoValuta);

struct OrdineCaricato {
    bool trovato = false;
    int64_t id = 0;
    QString stato;           // "E" fulfilled, "P" partly, else open
    QDate data;
    QString chiaveFornitore; // "store code|code"
    QString nomeFornitore;   // surname and name, trimmed
    std::vector<RigaDocumento> righe;
};
// A supplier order of this store. From this database only the rows not yet
// fulfilled come; from another archive every row.
OrdineCaricato leggiOrdine(db::Connection& conn, int64_t id, bool esterno, const QString& formatoValuta);

// A database file of another archive, opened for reading only; nullptr with
// the reason when it cannot be opened.
std::unique_ptr<db::Connection> apriArchivioEsterno(const QString& file, QString& errore);

struct DocumentoRiaperto {
    bool trovato = false;
    int64_t id = 0;
    QString causale;
    QString tipoDoc;
    QString numDoc;
    QDate dataDoc;
    QString nome;    // TV_COGNOME and TV_NOME, trimmed
    QString cliente; // TV_CLIENTE
    QString chiave;  // TV_CF_CODPV, "|" and TV_CLIENTE, as the counterpart lists hold it
    std::vector<RigaDocumento> righe;
};
// A registered arrival (unit amount the cost) or load/unload document (the
// amount stored as price) of this store.
DocumentoRiaperto leggiDocumento(db::Connection& conn, int64_t id, bool arrivo, const QString& formatoValuta);

} // namespace bn
