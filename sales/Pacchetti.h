#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// A customer's package of one article: what is left of it (the sum of its
// movements) and the day of its latest purchase.
struct PacchettoUtilizzabile {
    QString articolo;
    QString descrizione;
    double quantita = 0;
    QDate acquistatoIl;
};

// One movement of a customer's packages: a purchase (above 0) or a use.
struct MovimentoPacchetto {
    QDateTime dataOra;
    QString tipoDoc;
    int32_t numDoc = 0;
    QDate dataDoc;
    QString articolo;
    QString descrizione;
    double quantita = 0;
    QString operatore;
};

// The customer's packages with something left. The movements are REAL
// quantities: a package used up in fractions sums to a remainder of binary
// noise, which counts as nothing left. nullopt when the query failed (it
// reported it).
std::optional<std::vector<PacchettoUtilizzabile>> pacchettiUtilizzabili(db::Connection& conn, const QString& codPV,
                                                                        const QString& cliente);
// Every movement of the customer's packages, newest first.
std::optional<std::vector<MovimentoPacchetto>> movimentiPacchetti(db::Connection& conn, const QString& codPV,
                                                                 const QString& cliente);

// Whether the customer (store code and code) ever bought a package of the
// article: a use may take a package below zero, but an article never bought
// as a package is no package's use. Read as the caller's connection sees it.
bool pacchettoAcquistato(db::Connection& conn, const QString& codPV, const QString& cliente,
                         const QString& articolo);

} // namespace bn
