#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace bn {

namespace db {
class Connection;
}

// The end-of-day closure of this till: the sales tables locked against the
// other workstations, the optional backup and clean-up, the totals of the
// monopoly departments printed on the register as a non-fiscal document,
// the register's VAT journal and Z closure, and then the recording of the
// closure (NEGOZI.N_CHIUSURA of this store, under the number the register
// gave the Z where it tells it; NUMERATORI.NUMSCO<n> of this till back to 0).
// A register day without receipts is asked about first: a Z made twice. The recording runs only once the register confirmed its
// Z, in one transaction retried a few times; if it still fails the operator
// is told that the register closed but the numbers were not recorded.
class ChiusuraCassa {
public:
    enum class Esito {
        LockAnnullato,        // the lock wait was given up: nothing done
        GiaInCorso,           // another closure of this program is running
        BackupRifiutato,      // the backup failed and the operator stopped
        RegistratoreAssente,  // the register stayed unavailable and the operator stopped
        ChiusuraNonEseguita,  // confirmation refused or the register refused the Z
        Registrata,           // Z done (or left to the operator) and recorded
        Saltata,              // NONCHIUDERERDC: no register closure, nothing recorded
        NonRegistrata,        // Z done but the bookkeeping failed
        Errore,               // an unexpected failure, shown to the operator
    };

    // `conn` is the window's connection; it is closed and opened again
    // around a backup. `finestra`, when given, is disabled while the closure
    // runs.
    explicit ChiusuraCassa(db::Connection& conn, QWidget* finestra = nullptr);

    // Runs the closure; monopoly totals over [dal, al).
    Esito esegui(const QDateTime& dal, const QDateTime& al);

    // The lock list, in the order the tables are taken.
    static const QString& elencoTabelle();
    // One department line of the monopoly document: the description padded
    // and cut to 19, the total right-aligned in 9 (its last 9 characters
    // when wider).
    static QString rigaReparto(const QString& descrizione, const QString& totale);
    // The lines of the monopoly document (without the open and close).
    static QStringList righeMonopoli(const QList<std::pair<QString, QString>>& reparti);

    // The monopoly departments' totals of this store over [dal, al), each
    // description (or "SENZA REPARTO") with its formatted total; false when
    // the query could not be read (the data layer has said why).
    bool totaliMonopoli(const QDateTime& dal, const QDateTime& al, QList<std::pair<QString, QString>>& reparti);
    // The bookkeeping after a confirmed Z: this store's closure number and
    // this till's receipt counter, in one transaction tried a few times.
    bool registraChiusura(QString& errore);

    // Tunable for tests: how long the register may stay unavailable before
    // the operator is asked, the pause between tries, and how many times the
    // bookkeeping is tried.
    int attesaRegistratoreMs = 5000;
    float pausaTentativo = 0.2f;
    int tentativiRegistrazione = 3;

private:
    // False when the register's day holds no document and the operator
    // does not want a Z all the same (a second one, most likely).
    bool giornataConDocumenti();
    // gNumeroChiusura after the register's Z: as the register tells it.
    void numeroChiusuraFatta();
    bool backupEPulizia();
    void stampaMonopoli(const QDateTime& dal, const QDateTime& al);
    bool registratoreDisponibile();
    void sblocca();

    db::Connection& m_conn;
    QWidget* m_finestra;
    QString m_connectionString;
    bool m_giornataVuota = false;
};

} // namespace bn
