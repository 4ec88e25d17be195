/*
 * Reads, saves and deletes the customer and supplier records of CLIFOR, whose key is store code
 * plus code. salvaCliente cleans a copy of the record, checks it, generates a code if none was
 * given, and then takes the table lock, under which it repeats the card and code checks before
 * writing. Inside the locked part the outcome is only noted; messages come after the locks are
 * released. The insert and the update share one column list and one value list, which have to stay
 * in step.
 */
#include "masterdata/customers/SchedaCliente.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "register/RegisterConfig.h"

#include <QSet>

namespace bn::clienti {
namespace {

constexpr int kNotifica = 8;
// The last number that fits the four digits of an automatic code, so a prefix has 10000 codes,
// 0000 to 9999.
constexpr int kUltimoProgressivo = 9999;
const QString kLuogoSalvataggio = QStringLiteral("salvataggio cliente/fornitore");

QString t(const QString& s) {
    return services::trimBlanks(s);
}

void avviso(const QString& testo) {
    services::messaggio(testo, kNotifica);
}

QVariant testoONull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Releases the computer's locks without letting a failure there hide the
// outcome of the operation it closes.
void sblocca(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("SbloccaTabelle"));
    }
}

bool esisteCodice(db::Connection& conn, const QString& codPV, const QString& codice) {
    return !conn.scalar(QStringLiteral("SELECT 1 FROM CLIFOR WHERE CF_CODPV = ? AND CF_CODICE = ?"),
                        {codPV, codice})
                .isNull();
}

// A card code is held by another record of the store (the record itself is
// left out when it exists).
bool cardUsata(db::Connection& conn, const QString& codPV, const QString& card, const QString& escluso) {
    // A NULL bound to the last mark would make the comparison unknown for every row, and no holder
    // would be found; for a new record escluso arrives as a null QString.
    return !conn.scalar(QStringLiteral("SELECT 1 FROM CLIFOR WHERE CF_CODPV = ? AND CF_CARD = ? AND "
                                       "CF_CODICE <> ? LIMIT 1"),
                        {codPV, card, services::testo(escluso)})
                .isNull();
}

// The codes of the store that an automatic code of this prefix could
// collide with, upper-cased (codes compare without regard to case).
QSet<QString> codiciOccupati(db::Connection& conn, const QString& codPV, const QString& prefisso) {
    // Comparing the leading characters, rather than using LIKE, keeps a % or _ in a surname from
    // acting as a wildcard. Prefix "ROSS" finds ROSS0000 and ross0012, and also a hand-typed
    // ROSSINI, which does no harm since it equals no candidate.
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT CF_CODICE FROM CLIFOR WHERE CF_CODPV = ? AND UPPER(SUBSTR(CF_CODICE, 1, ?)) "
                           "= UPPER(?)"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            {codPV, static_cast<int>(prefisso.size()), prefisso});
    QSet<QString> out;
    for (; !rs.eof(); rs.moveNext())
        out.insert(rs.text(QStringLiteral("CF_CODICE")).toUpper());
    return out;
}

// The free code, checked by the key itself as well (the engine may fold
// letters the upper-casing above does not).
QString primoCodiceLibero(db::Connection& conn, const QString& codPV, const QString& cognome) {
    // Takes the lowest free number, so gaps left by deleted records are filled: with ROSS0000 and
    // ROSS0002 taken, the result is ROSS0001. The set read in one query spares a lookup per taken
    // number; esisteCodice runs just for candidates missing from it. Empty when the 10000 numbers
    // are used up.
    const QString prefisso = prefissoCodice(cognome);
    const QSet<QString> occupati = codiciOccupati(conn, codPV, prefisso);
    for (int n = 0; n <= kUltimoProgressivo; ++n) {
        const QString candidato = prefisso + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (occupati.contains(candidato.toUpper())) continue;
        if (!esisteCodice(conn, codPV, candidato)) return candidato;
    }
    return QString();
}

// The order must match colonneRiga position by position, and both must get the same conSesso;
// otherwise values land in the wrong columns. A new field goes at the same place in both lists.
QVariantList valoriRiga(const DatiCliente& d, bool conSesso) {
    QVariantList v{d.card, d.cap, d.cellulare, d.partitaIva, testoONull(d.codiceFiscale), d.citta, d.provincia,
                   d.cognome, d.fax, d.indirizzo, d.email, d.nazione, d.nome, d.note, d.telefono, d.cliente,
                   d.fornitore, d.privacy,
                   d.dataNascita ? QVariant(QDateTime(*d.dataNascita, QTime(0, 0))) : QVariant()};
    // An empty sesso leaves its column out, so an update keeps what the row holds. This matters
    // because leggiCliente reads a letter other than M, F or A as empty, and such a value survives
    // a save.
    if (conSesso) v << d.sesso;
    v << d.sconto << d.taxFree << d.ivaFissa << d.soloArtAbi << d.codDestinatario << d.abilitaFE
      << d.residenzaFiscale << d.pec << (d.split ? QStringLiteral("S") : QStringLiteral("I")) << Clock::now();
    return v;
}

// The key columns are left out because aggiorna uses them in its WHERE; inserisci puts them in
// front.
QStringList colonneRiga(bool conSesso) {
    QStringList c{QStringLiteral("CF_CARD"),     QStringLiteral("CF_CAP"),      QStringLiteral("CF_CELLULARE"),
                  QStringLiteral("CF_CF_PIVA"),  QStringLiteral("CF_CODFISC"),  QStringLiteral("CF_CITTA"),
                  QStringLiteral("CF_PROVINCIA"), QStringLiteral("CF_COGNOME"), QStringLiteral("CF_FAX"),
                  QStringLiteral("CF_INDIRIZZO"), QStringLiteral("CF_EMAIL"),   QStringLiteral("CF_NAZIONE"),
                  QStringLiteral("CF_NOME"),     QStringLiteral("CF_NOTE"),     QStringLiteral("CF_TELEFONO"),
                  QStringLiteral("CF_ISCLI"),    QStringLiteral("CF_ISFOR"),    QStringLiteral("CF_CONSENSOPRIVACY"),
                  QStringLiteral("CF_DATNAS")};
    if (conSesso) c << QStringLiteral("CF_SESSO");
    c << QStringLiteral("CF_SCONTO") << QStringLiteral("CF_TAXFREE") << QStringLiteral("CF_IVAFISSA")
      << QStringLiteral("CF_SOLOARTABI") << QStringLiteral("CF_IDUNI") << QStringLiteral("CF_FATELE")
      << QStringLiteral("CF_RESFISC") << QStringLiteral("CF_PEC") << QStringLiteral("CF_ESIGIVA")
      << QStringLiteral("CF_UMOD");
    return c;
}

void inserisci(db::Connection& conn, const DatiCliente& d) {
    const bool conSesso = !d.sesso.isEmpty();
    QStringList colonne = colonneRiga(conSesso);
    // Two prepends reverse the order: the code goes in first, then the store ahead of it, in both
    // lists alike.
    colonne.prepend(QStringLiteral("CF_CODICE"));
    colonne.prepend(QStringLiteral("CF_CODPV"));
    QVariantList valori = valoriRiga(d, conSesso);
    valori.prepend(d.codice);
    valori.prepend(d.codPV);
    QStringList segni;
    for (qsizetype i = 0; i < colonne.size(); ++i)
        segni << QStringLiteral("?");
    conn.execute(QStringLiteral("INSERT INTO CLIFOR (%1) VALUES (%2)").arg(colonne.join(u','), segni.join(u',')),
                 valori);
}

// False when the row is gone.
bool aggiorna(db::Connection& conn, const DatiCliente& d) {
    const bool conSesso = !d.sesso.isEmpty();
    QStringList assegnazioni;
    for (const QString& c : colonneRiga(conSesso))
        assegnazioni << c + QStringLiteral(" = ?");
    QVariantList valori = valoriRiga(d, conSesso);
    // The key goes last, for the two marks of the WHERE.
    valori << d.codPV << d.codice;
    return conn.execute(QStringLiteral("UPDATE CLIFOR SET %1 WHERE CF_CODPV = ? AND CF_CODICE = ?")
                            .arg(assegnazioni.join(u',')),
                        valori) > 0;
}

// Works on a copy, so a refused save leaves most of the user's text as typed. codPV, nazione,
// sesso and residenzaFiscale pass through untrimmed.
DatiCliente puliti(const DatiCliente& d) {
    DatiCliente p = d;
    for (QString* s : {&p.codice, &p.card, &p.cap, &p.cellulare, &p.partitaIva, &p.codiceFiscale, &p.citta,
                       &p.provincia, &p.cognome, &p.fax, &p.indirizzo, &p.email, &p.nome, &p.note, &p.telefono,
                       &p.pec})
        *s = t(*s);
    p.codDestinatario = codiceDestinatarioPulito(p.codDestinatario);
    return p;
}

} // namespace

// nullopt has two meanings, told apart by letto: false when the query failed, true when the record
// does not exist.
std::optional<DatiCliente> leggiCliente(db::Connection& conn, const QString& codPV, const QString& codice,
                                        bool* letto) {
    if (letto) *letto = false;
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT * FROM CLIFOR WHERE CF_CODPV = ? AND CF_CODICE = ?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codPV, codice}))
        return std::nullopt;
    if (letto) *letto = true;
    if (rs.eof()) return std::nullopt;
    auto s = [&](const char* c) { return NzStr(rs.value(QString::fromLatin1(c)), QString()); };
    auto f = [&](const char* c) { return rs.flag(QString::fromLatin1(c)); };
    DatiCliente d;
    d.codPV = s("CF_CODPV");
    d.codice = s("CF_CODICE");
    d.card = s("CF_CARD");
    d.cognome = s("CF_COGNOME");
    d.nome = s("CF_NOME");
    d.indirizzo = s("CF_INDIRIZZO");
    d.cap = s("CF_CAP");
    d.citta = s("CF_CITTA");
    d.provincia = s("CF_PROVINCIA");
    d.nazione = s("CF_NAZIONE");
    d.telefono = s("CF_TELEFONO");
    d.fax = s("CF_FAX");
    d.cellulare = s("CF_CELLULARE");
    d.email = s("CF_EMAIL");
    d.partitaIva = s("CF_CF_PIVA");
    d.codiceFiscale = s("CF_CODFISC");
    d.note = s("CF_NOTE");
    d.cliente = f("CF_ISCLI");
    d.fornitore = f("CF_ISFOR");
    d.privacy = f("CF_CONSENSOPRIVACY");
    if (!rs.isNull(QStringLiteral("CF_DATNAS"))) d.dataNascita = rs.dateTime(QStringLiteral("CF_DATNAS")).date();
    const QString sesso = s("CF_SESSO");
    if (sesso == u"M" || sesso == u"F" || sesso == u"A") d.sesso = sesso;
    d.sconto = rs.isNull(QStringLiteral("CF_SCONTO")) ? 0 : rs.number(QStringLiteral("CF_SCONTO"));
    d.taxFree = f("CF_TAXFREE");
    d.ivaFissa = rs.isNull(QStringLiteral("CF_IVAFISSA")) ? 0
                                                          : static_cast<int>(rs.integer(QStringLiteral("CF_IVAFISSA")));
    d.soloArtAbi = f("CF_SOLOARTABI");
    d.codDestinatario = s("CF_IDUNI");
    d.abilitaFE = f("CF_FATELE");
    // NULL counts as Italy, while an empty string stays empty.
    d.residenzaFiscale = rs.isNull(QStringLiteral("CF_RESFISC")) ? QStringLiteral("IT") : s("CF_RESFISC");
    d.pec = s("CF_PEC");
    d.split = s("CF_ESIGIVA") == u"S";
    return d;
}

// Apostrophes go before the cut, so they do not use up one of the four places: "D'Amico" gives
// "DAmi", not "D'Am". Case and inner blanks stay, and a short name gives a short prefix: "Re"
// leads to Re0000.
QString prefissoCodice(const QString& cognome) {
    return QString(cognome).remove(QLatin1Char('\'')).left(4);
}

QString codiceDestinatarioPulito(const QString& testo) {
    QString t = services::trimBlanks(testo);
    return PulisciTestoStampante(t, 9, false);
}

// Expects text already cleaned by codiceDestinatarioPulito. An empty code is accepted; lengths 1
// to 5 get the message.
QString rifiutoCodiceDestinatario(const QString& pulito) {
    if (pulito.size() >= 1 && pulito.size() <= 5)
        return Traduci(QStringLiteral("Il codice destinazione deve esser di 6 caratteri per le PA e di 7 caratteri "
                                      "per i privati"));
    return QString();
}

// An empty result with letto true means no number is free for the prefix; with letto false the
// read failed and the error has been shown.
QString codiceAutomatico(db::Connection& conn, const QString& codPV, const QString& cognome, bool* letto) {
    if (letto) *letto = false;
    try {
        const QString codice = primoCodiceLibero(conn, codPV, cognome);
        if (letto) *letto = true;
        return codice;
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        MostraErrore(e, kLuogoSalvataggio);
        return QString();
    }
}

// scheda is in and out. The trimmed code and the upper-cased province go back into it even when
// the save is refused; the other cleaned fields follow on success. A refusal tied to one field
// names it in the result.
EsitoSalvataggio salvaCliente(db::Connection& conn, DatiCliente& scheda, bool nuovo, const ContestoSalvataggio& ctx) {
    DatiCliente d = puliti(scheda);
    scheda.codice = d.codice;
    if (d.cognome.isEmpty()) {
        avviso(QStringLiteral("E' necessario inserire almeno un cognome"));
        return {false, Campo::Cognome};
    }
    // A record that is neither customer nor supplier needs the user's consent; without a callback
    // to ask, it is not saved.
    if (!d.cliente && !d.fornitore &&
        !(ctx.confermaSenzaTipo && ctx.confermaSenzaTipo()))
        return {};
    if (d.sconto < 0 || d.sconto > 100) {
        avviso(QStringLiteral("Lo sconto deve essere compreso tra 0 e 100"));
        return {false, Campo::Sconto};
    }
    // The province is checked for Italy alone: "mi" becomes "MI" and is looked up, "Milano" fails
    // on its length. Without provinciaValida no Italian province is accepted.
    if (d.nazione == u"IT") {
        d.provincia = d.provincia.toUpper();
        scheda.provincia = d.provincia;
        if (d.provincia.size() != 2) {
            avviso(QStringLiteral("La provincia è obbligatoria se nazione Italia"));
            return {false, Campo::Provincia};
        }
        if (!ctx.provinciaValida || !ctx.provinciaValida(d.provincia)) {
            avviso(QStringLiteral("Inserire una provincia corretta"));
            return {false, Campo::Provincia};
        }
    }
    // Remembered before d.codice is filled in, because a code found taken under the lock is
    // replaced if generated but refused if typed.
    const bool codiceDaGenerare = d.codice.isEmpty();
    // The card and the code are looked at before the wait too, so the usual
    // refusals come without taking the lock.
    try {
        if (!d.card.isEmpty() && cardUsata(conn, d.codPV, d.card, nuovo ? QString() : d.codice)) {
            avviso(QStringLiteral("Il codice card inserito è già stato utilizzato"));
            return {false, Campo::Card};
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        MostraErrore(e, kLuogoSalvataggio);
        return {};
    }
    if (codiceDaGenerare) {
        bool letto = false;
        d.codice = codiceAutomatico(conn, d.codPV, d.cognome, &letto);
        if (!letto) return {};
        if (d.codice.isEmpty()) {
            scheda.codice.clear();
            avviso(QStringLiteral("Non è possibile attribuire automaticamente il codice al cliente"));
            return {};
        }
        scheda.codice = d.codice;
    }

    if (!ctx.bloccaTabelle || !ctx.bloccaTabelle(conn, QStringLiteral("CLIFOR"))) return {};
    // Carries the outcome out of the locked part, so that the notices below do not keep other
    // workstations waiting while they are open.
    enum class Sotto { Scritto, CardUsata, CodiceUsato, CodiciFiniti };
    Sotto risultato = Sotto::Scritto;
    bool ricreato = false;
    try {
        db::Transaction tx(conn);
        // Another workstation may have saved since the checks above; under
        // the lock the answers hold until the row is written.
        if (!d.card.isEmpty() && cardUsata(conn, d.codPV, d.card, nuovo ? QString() : d.codice)) {
            risultato = Sotto::CardUsata;
        } else if (nuovo && esisteCodice(conn, d.codPV, d.codice)) {
            if (codiceDaGenerare) {
                // The number chosen before the wait has gone to another record: if ROSS0003 was
                // taken meanwhile, this gives the next free one, such as ROSS0004.
                d.codice = primoCodiceLibero(conn, d.codPV, d.cognome);
                if (d.codice.isEmpty()) risultato = Sotto::CodiciFiniti;
            } else {
                risultato = Sotto::CodiceUsato;
            }
        }
        if (risultato == Sotto::Scritto) {
            if (nuovo) {
                inserisci(conn, d);
            } else if (!aggiorna(conn, d)) {
                // The update met no row, so the record was removed since it was read; it is
                // inserted again under the same key, and the user is told once the locks are
                // released.
                ricreato = true;
                inserisci(conn, d);
            }
            tx.commit();
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, kLuogoSalvataggio);
        return {};
    }
    sblocca(conn);
    switch (risultato) {
    case Sotto::CardUsata:
        avviso(QStringLiteral("Il codice card inserito è già stato utilizzato"));
        return {false, Campo::Card};
    case Sotto::CodiceUsato:
        avviso(QStringLiteral("Il codice inserito è già utilizzato"));
        return {false, Campo::Codice};
    case Sotto::CodiciFiniti:
        // Takes back the generated code put here before the lock, so that the next attempt
        // generates one again.
        scheda.codice.clear();
        avviso(QStringLiteral("Non è possibile attribuire automaticamente il codice al cliente"));
        return {};
    case Sotto::Scritto:
        break;
    }
    if (ricreato)
        avviso(QStringLiteral("Attenzione! Il cliente da modificare non esiste più sull'archivio. Verrà creato "
                              "come nuovo."));
    // Hands back the values as written, including a code that changed under the lock.
    scheda = d;
    return {true, Campo::Nessuno};
}

// Deletes a record unless CASSA holds rows for it, which refer to it by store and code. False
// covers a refused or missing lock, an error and existing rows in CASSA. The count and the DELETE
// share one transaction, which is left without a commit when rows are found, as nothing was
// changed.
bool eliminaCliente(db::Connection& conn, const QString& codPV, const QString& codice,
                    const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle) {
    const QString c = t(codice);
    if (!bloccaTabelle || !bloccaTabelle(conn, QStringLiteral("CLIFOR"))) return false;
    bool movimenti = false;
    try {
        db::Transaction tx(conn);
        movimenti = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CASSA WHERE CA_CF_CODPV = ? AND CA_CLIENTE = ?"),
                                {codPV, c})
                        .toLongLong() > 0;
        if (!movimenti) {
            conn.execute(QStringLiteral("DELETE FROM CLIFOR WHERE CF_CODPV = ? AND CF_CODICE = ?"),
                                      {codPV, c});
            tx.commit();
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        sblocca(conn);
        MostraErrore(e, QStringLiteral("eliminazione cliente/fornitore"));
        return false;
    }
    sblocca(conn);
    if (movimenti) {
        avviso(QStringLiteral("Il cliente non è eliminabile perchè esistono movimenti di cassa a suo nome"));
        return false;
    }
    // A row another workstation removed first is gone all the same.
    return true;
}

} // namespace bn::clienti
