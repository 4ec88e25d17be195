#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// The deferred invoice of a customer's receipts and sale delivery notes.

// The first day of the invoicing period: after the 15th the current month,
// otherwise the month of the day 16 days back.
QDate DataInizioFatturazione(const QDate& oggi);
// The same as the text "01/<month without leading zero>/<year>".
QString TestoInizioFatturazione(const QDate& oggi);

// The documents of the store still to invoice of a customer ("store|code"):
// receipts of any reason and sale delivery notes, not invoiced, dated from
// the period's start, in id order; each line id, date, "Scontrino n"/"DDT n",
// total. False when the query failed (reported).
bool CaricaDocumentiDaFatturare(db::Connection& conn, const QString& codPV, const QString& chiaveCliente,
                                const QDate& inizio, QList<QStringList>& righe);

// A pending invoice row (a reference row or a copied one).
struct RigaFattura {
    QString tipo;
    QString db;
    QString codArt;
    QString specif1;
    QString specif2;
    QString descBreve;
    QString descrizione;
    double quantita = 0;
    Currency costo;
    Currency prezzo;
    Currency sconto;
    bool scPerc = false;
    Currency totSco;
    int32_t reparto = 0;
    int32_t codIva = 0;
    int32_t codPromo = 0;
    double punti = 0;
    QString udm;
    QVariant umod;
    Currency prezzoLis;
    QVariant netto; // RV_NETTO: what the receipt's goods row was paid, null when not kept
};

// A delivery note referred to by the electronic invoice.
struct RiferimentoDDT {
    QString numero;
    QString data; // "YYYY-MM-DD"
    bool operator==(const RiferimentoDDT&) const = default;
};

// The electronic-invoice steps around the deferred invoice, installed by the
// program's start-up. checkDatiFE decides whether to go on and whether an
// electronic invoice is made; emetti makes it for the written invoice with
// the delivery-note references and says why not on failure. The stand-ins
// go on without an electronic invoice for a customer who does not receive
// them, and refuse, with a notice, one who does.
struct ServiziFatturaElettronica {
    std::function<bool(db::Connection& conn, const QString& codPV, const QString& cliente, const QString& titolo,
                       bool& fatturaElettronica)>
        checkDatiFE;
    std::function<bool(db::Connection& conn, int64_t idDocumento, const QList<RiferimentoDDT>& ddt,
                       QString& errore)>
        emettiFatturaElettronica;
};
ServiziFatturaElettronica& serviziFatturaElettronica();

enum class EsitoFattura {
    Emessa,
    NessunDocumento,    // nothing ticked, or nothing readable
    ClienteInesistente, // "Cliente inesistente"
    Fermata,            // the e-invoice check said stop
    NonAbilitato,
    NonBloccato,
    GiaFatturato,  // a source was invoiced meanwhile; messaggio names it
    MerceResa,     // goods of a receipt were given back; messaggio names it and the return
    TroppeAliquote,
    FatturaElettronicaNonValida, // what its file would be refused for, in messaggio
    Errore
};

struct RisultatoFattura {
    EsitoFattura esito = EsitoFattura::Errore;
    int64_t id = 0;
    int32_t numero = 0;
    QString numeroTesto; // number and series letter
    QString messaggio;   // why it stopped, or what went wrong after the commit
    std::vector<RigaFattura> righe;
    QList<RiferimentoDDT> ddt;
    bool fatturaElettronica = false;
};

// Issues the deferred invoice of the ticked documents (ids of the store) in
// one transaction inside the lock of the document tables: number, header,
// rows, the receivable of its delivery notes (receipts keep their own cash
// rows) and the sources' marks; the sources are read again under
// the lock and one invoiced meanwhile stops the issue. A receipt that a
// stored return or credit note gives goods back from is not invoiced: the
// issue stops, naming it and the return. The electronic
// invoice and the print follow the commit; their failures are reported in
// messaggio without undoing the invoice.
RisultatoFattura EmettiFatturaDifferita(db::Connection& conn, const QString& codPV, const QList<int64_t>& ids);

} // namespace bn
