#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <cstdint>

namespace bn::db {
class Connection;
}

namespace bn {

// The operator checks behind the login window, on the window's connection.
// Every statement binds its values. Passwords compare without regard to case
// and are kept hashed (see PasswordHash.h); a row still holding its password
// in clear text gets the hashed form at its first successful login. A check
// does the same hashing work whether the user name exists or not, so the
// time it takes does not tell. Database failures reach the caller as DbError.

struct OperatoreVerificato {
    bool trovato = false;
    QString userName; // OP_USERNAME as stored
    bool admin = false;
    bool supervisor = false;
    bool intermediate = false;
};

// Looks the operator up by user name and checks the password.
OperatoreVerificato verificaOperatore(db::Connection& conn, const QString& userName, const QString& password);

// Sets gOperatore (upper-cased user name) and the three rights.
void impostaOperatore(const OperatoreVerificato& op);

// What is wrong with a new password, or empty when it is fine: it must not
// be empty.
QString problemaPassword(const QString& password);

enum class EsitoCambioPassword { Cambiata, CoppiaErrata, PasswordNonValida };
// Changes the operator's password. The user name and the old password are
// checked again here, and the row is written only while it still holds the
// password that was checked (one UPDATE keyed by both), so nobody can change
// another operator's password, nor one changed meanwhile. CoppiaErrata when
// the pair does not match; PasswordNonValida (nothing looked at) when
// problemaPassword refuses the new one.
EsitoCambioPassword cambiaPassword(db::Connection& conn, const QString& userName,
                                   const QString& vecchiaPassword, const QString& nuovaPassword);

// Whether OPERATORI holds at least one row.
bool operatoriPresenti(db::Connection& conn);

enum class EsitoPrimoAmministratore { Creato, GiaPresente };
// Adds the first administrator, only while OPERATORI is still empty (in the
// same statement, so two workstations starting together add one).
EsitoPrimoAmministratore creaPrimoAmministratore(db::Connection& conn, const QString& userName,
                                                 const QString& password);

// What is wrong with a user name for a new operator, or empty when it is
// fine: it must not be empty, must fit the 10 characters of OP_USERNAME and
// must not hold the characters the login's user-name box refuses.
QString problemaNomeUtente(const QString& userName);

// Slows down guessing, user name by user name (without regard to case):
// after kTentativiLiberi wrong answers in a row for a name, each further one
// locks that name out for a time that doubles from kPrimaAttesaSecondi up to
// kMassimaAttesaSecondi. A right answer starts the name's count again. Names
// that match no operator count as well, so the lock-out does not tell which
// names exist. Time comes from Clock, so the window stays responsive and
// tests can move it.
//
// The counts are kept in a file (loginThrottle() keeps them beside the
// settings), so that a restart of the program does not give fresh guesses.
// It is written in one step and readable by the user alone; it is read again
// at every question, so every window and program of the user shares it. At
// most `massimoNomi` names are kept: past that, those with the fewest
// errors, the oldest first, are forgotten. When the file cannot be read or
// written the counts held in memory go on working.
class LoginThrottle {
public:
    static constexpr int kTentativiLiberi = 3;
    static constexpr int kPrimaAttesaSecondi = 5;
    static constexpr int kMassimaAttesaSecondi = 300;
    static constexpr int kMassimoNomi = 1000;

    // An empty file keeps the counts in memory only.
    explicit LoginThrottle(QString file = QString(), int massimoNomi = kMassimoNomi);

    // Seconds until the next attempt for the name is allowed; 0 when it is
    // allowed now.
    int64_t secondiDiAttesa(const QString& userName) const;
    void registraErrore(const QString& userName);
    void registraSuccesso(const QString& userName);
    int errori(const QString& userName) const;
    // Forgets every name.
    void azzera();

    const QString& file() const { return m_file; }

private:
    struct Voce {
        int errori = 0;
        int64_t bloccatoFino = 0; // ms since the epoch; 0 when not locked out
        int64_t ultimoErrore = 0; // ms since the epoch
    };
    using Voci = QMap<QString, Voce>;

    void carica() const;
    void salva();

    QString m_file;
    int m_massimoNomi;
    mutable Voci m_voci;
};

// The file of the process's throttle: beside the settings store.
QString fileTentativiLogin();

// The one throttle of this process: the start-up login and the sales
// screen's operator change share it.
LoginThrottle& loginThrottle();

} // namespace bn
