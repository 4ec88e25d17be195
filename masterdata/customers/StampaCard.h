#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// What a loyalty card shows.
struct DatiCard {
    QString nome;
    QString cognome;
    QString card;
    QStringList righeAzienda; // three lines
};

// The three company lines of this store's NEGOZI row (empty when there is
// none), each replaced by [DATICARD] RIGAn of the main INI file when that
// is set.
QStringList righeAziendaCard(db::Connection& conn, const QString& codPV);

// The card printer: the print queue named by [CONFIG] CARDPRINTER, or the
// default printer when no queue has that name.
std::unique_ptr<QPrinter> stampanteCard();

// Prints one card, landscape, laid out in millimetres: the barcode of the
// card code drawn as bars, the name, "Tessera n." with the code, and the
// company lines centred. False with *errore set when the printer refused.
bool stampaCard(QPrinter& printer, const DatiCard& dati, QString* errore);

} // namespace clienti
} // namespace bn
