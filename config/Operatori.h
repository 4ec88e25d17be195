#pragma once

#include <QString>
#include <vector>

namespace bn::db {
class Connection;
}

namespace bn {

// The operators of table OPERATORI and their roles. The role is one of four;
// the three flag columns are written from it, and a row whose flags name
// several roles reads as the highest.
enum class RuoloOperatore { Utente = 0, Superutente = 1, Supervisore = 2, Amministratore = 3 };

RuoloOperatore ruoloDaFlag(bool admin, bool supervisor, bool intermediate);

struct Operatore {
    QString userName;
    QString descrizione;
    RuoloOperatore ruolo = RuoloOperatore::Utente;
};

// Every operator, by user name. Passwords are never read: they are stored
// hashed and the list has nothing to show of them.
std::vector<Operatore> leggiOperatori(db::Connection& conn);

enum class EsitoOperatore {
    Fatto,
    NonAutorizzato,       // the operator logged in is not an administrator
    NomeMancante,         // "Il nome utente è necessario"
    NomeNonValido,        // too long, or characters the login refuses
    PasswordMancante,     // a new operator needs one
    Duplicato,            // "Esiste già un operatore con questo nome utente"
    Scomparso,            // "L'utente è stato eliminato da un altro operatore"
    UltimoAmministratore, // the last administrator would be lost
    SeStesso,             // the operator logged in deleting himself
    Protetto,             // "ADMIN" in any case
    Errore                // the database refused; the message says why
};

struct RisultatoOperatore {
    EsitoOperatore esito = EsitoOperatore::Fatto;
    QString messaggio; // the notice to show, empty when there is none
    bool ok() const { return esito == EsitoOperatore::Fatto; }
};

// Saves a new operator (`nuovo`) or an existing one. The name is trimmed; an
// empty password keeps an existing operator's password and is refused for a
// new one. The password is stored as the login compares it (hashed). An
// existing administrator cannot lose the role while he is the only one. All
// in one transaction: a name stored meanwhile by another workstation gives
// Duplicato, an operator deleted meanwhile Scomparso.
RisultatoOperatore salvaOperatore(db::Connection& conn, const Operatore& op, const QString& password,
                                  bool nuovo, bool amministratore);

// Deletes the operator. Refused for "ADMIN" in any case, for the operator
// logged in (`operatoreCorrente`, compared without regard to case) and for
// the last administrator.
RisultatoOperatore eliminaOperatore(db::Connection& conn, const QString& userName, bool amministratore,
                                    const QString& operatoreCorrente);

// Whether the name, trimmed, is the protected "ADMIN" in any case.
bool operatoreProtetto(const QString& userName);

} // namespace bn
