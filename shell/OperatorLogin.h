#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace bn::db {
class Connection;
}

namespace bn {

// The operator checks behind the login window, on the window's connection.
// Every statement binds its values. Passwords compare without regard to case
// and are kept hashed (see PasswordHash.h); a row still holding its password
// in clear text gets the hashed form at its first successful login.
// Database failures reach the caller as DbError.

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

// Changes the operator's password. The user name and the old password are
// checked again here, and the row is written only while it still holds the
// password that was checked (one UPDATE keyed by both), so nobody can change
// another operator's password, nor one changed meanwhile. False when the
// pair does not match.
bool cambiaPassword(db::Connection& conn, const QString& userName, const QString& vecchiaPassword,
                    const QString& nuovaPassword);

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

// Slows down guessing: after kTentativiLiberi wrong answers in a row, each
// further one locks the login out for a time that doubles from
// kPrimaAttesaSecondi up to kMassimaAttesaSecondi. Time comes from Clock,
// so the window stays responsive and tests can move it. A right answer
// starts the count again.
class LoginThrottle {
public:
    static constexpr int kTentativiLiberi = 3;
    static constexpr int kPrimaAttesaSecondi = 5;
    static constexpr int kMassimaAttesaSecondi = 300;

    // Seconds until the next attempt is allowed; 0 when it is allowed now.
    int64_t secondiDiAttesa() const;
    void registraErrore();
    void registraSuccesso();
    int errori() const { return m_errori; }

private:
    int m_errori = 0;
    QDateTime m_bloccatoFino;
};

// The one throttle of this process: the start-up login and the sales
// screen's operator change share it.
LoginThrottle& loginThrottle();

} // namespace bn
