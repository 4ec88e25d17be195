/*
 * Reads the points and discount rules from the database and writes back what was changed in them.
 * leggiRegole fills one RegoleFidelity, the two checks judge single values, and salvaRegole takes
 * the same object back. Between the two, the object carries the `cambiata` marks and the codes in
 * articoliLetti, from which a save works out what to write and what to delete. A successful save
 * also refreshes the global general rule and resets the marks, so the object can be edited and
 * saved again.
 */
#include "masterdata/customers/RegoleFidelity.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "core/CommonHelpers.h"
#include "core/StoreRecord.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace bn::clienti {
namespace {

// These are the tables salvaRegole writes; a statement added there for another table needs its
// name here too.
const QString kTabelle = QStringLiteral("NEGOZI|FIDVALORI|CATMER1|CATMER2");

std::optional<double> numeroONull(const db::Recordset& rs, const QString& colonna) {
    if (rs.isNull(colonna)) return std::nullopt;
    return rs.number(colonna);
}

// p is "CM1" or "CM2" and serves twice: whole as the prefix of the columns, and its last character
// as the table's number, so "CM1" reads CM1_CODICE from CATMER1. An empty table gives true and no
// rows.
bool leggiCategorie(db::Connection& conn, const QString& p, QList<RegolaCategoria>& out) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT %1_CODICE, %1_DESCRIZIONE, %1_FIDSCONTO, %1_FIDPUNTI FROM CATMER%2 "
                                          "ORDER BY %1_DESCRIZIONE")
                               .arg(p, p.right(1)),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        RegolaCategoria c;
        c.codice = NzStr(rs.value(p + QStringLiteral("_CODICE")), QString());
        c.descrizione = NzStr(rs.value(p + QStringLiteral("_DESCRIZIONE")), QString());
        c.sconto = numeroONull(rs, p + QStringLiteral("_FIDSCONTO"));
        c.punti = numeroONull(rs, p + QStringLiteral("_FIDPUNTI"));
        out << c;
    }
    return true;
}

RegolaGenerale generaleDa(const db::Recordset& rs) {
    RegolaGenerale g;
    if (rs.eof()) return g;
    g.attiva = !rs.isNull(QStringLiteral("FIDELITYGENERALE")) && rs.flag(QStringLiteral("FIDELITYGENERALE"));
    g.puntiEuro = rs.isNull(QStringLiteral("PUNTIEURO")) ? 0 : rs.number(QStringLiteral("PUNTIEURO"));
    g.euroPunti = rs.isNull(QStringLiteral("EUROPUNTI")) ? Currency() : rs.currency(QStringLiteral("EUROPUNTI"));
    return g;
}

// Points are whole numbers in the tables; a fraction typed is rounded.
qlonglong intero(double v) {
    return static_cast<qlonglong>(std::llround(v));
}

// An absent, zero or negative value is stored as NULL, which numeroONull reads back as nothing.
// Points are rounded, halves away from zero, while discounts keep their decimals: 12.5 is written
// as 13 points or as a 12.5 discount.
QVariant positivoONull(const std::optional<double>& v, bool intero_) {
    if (!v || *v <= 0) return QVariant();
    return intero_ ? QVariant(intero(*v)) : QVariant(*v);
}

// A RuntimeError is not caught here: it reaches the handler of salvaRegole before the commit.
void scriviCategorie(db::Connection& conn, const QString& p, const QList<RegolaCategoria>& righe,
                     const QDateTime& ora) {
    for (const RegolaCategoria& c : righe) {
        if (!c.cambiata) continue;
        conn.execute(QStringLiteral("UPDATE CATMER%2 SET %1_FIDPUNTI = ?, %1_FIDSCONTO = ?, %1_UMOD = ? WHERE "
                                    "%1_CODICE = ?")
                         .arg(p, p.right(1)),
                     {positivoONull(c.punti, true), positivoONull(c.sconto, false), ora, c.codice});
    }
}

} // namespace

std::optional<RegoleFidelity> leggiRegole(db::Connection& conn) {
    RegoleFidelity r;
    {
        db::Recordset rs;
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT FIDELITYGENERALE, PUNTIEURO, EUROPUNTI FROM NEGOZI ORDER BY "
                                              "CODPV LIMIT 1"),
                               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
            return std::nullopt;
        r.generale = generaleDa(rs);
    }
    {
        db::Recordset rs;
        // The LEFT JOIN keeps a rule whose article is not in ARTICOLI; its description is then
        // empty.
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT FI_ARTICOLO, FI_SCONTO, FI_PUNTI, ARTICOLI.AR_DESCRIZIONE AS "
                                              "DESART FROM FIDVALORI LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE = "
                                              "FIDVALORI.FI_ARTICOLO ORDER BY FI_ARTICOLO"),
                               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
            return std::nullopt;
        for (; !rs.eof(); rs.moveNext()) {
            RegolaArticolo a;
            a.articolo = NzStr(rs.value(QStringLiteral("FI_ARTICOLO")), QString());
            a.descrizione = NzStr(rs.value(QStringLiteral("DESART")), QString());
            a.sconto = rs.isNull(QStringLiteral("FI_SCONTO")) ? 0 : rs.number(QStringLiteral("FI_SCONTO"));
            a.punti = rs.isNull(QStringLiteral("FI_PUNTI")) ? 0 : rs.number(QStringLiteral("FI_PUNTI"));
            r.articoli << a;
            // Kept as read, untrimmed, because salvaRegole deletes by this exact text.
            r.articoliLetti << a.articolo;
        }
    }
    if (!leggiCategorie(conn, QStringLiteral("CM1"), r.categorie1)) return std::nullopt;
    if (!leggiCategorie(conn, QStringLiteral("CM2"), r.categorie2)) return std::nullopt;
    return r;
}

QString controllaRegolaArticolo(const QString& articolo, double sconto) {
    if (articolo.trimmed().isEmpty()) return QStringLiteral("Inserire un codice articolo");
    if (sconto < 0 || sconto > 99.9) return QStringLiteral("Lo sconto deve essere compreso tra 0 e 99.9");
    return QString();
}

// Only the discount column has a ceiling: 150 passes as points but not as a discount, 100 passes
// as either.
bool valoreCategoriaValido(bool colonnaSconto, double valore) {
    if (valore < 0) return false;
    return !(colonnaSconto && valore > 100);
}

// When the save fails, `regole` is left untouched, marks and articoliLetti included, so a second
// attempt writes the same changes again. A missing bloccaTabelle counts as a refused lock.
EsitoRegole salvaRegole(db::Connection& conn, RegoleFidelity& regole, bool autorizzato,
                        const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle) {
    if (!autorizzato) {
        MsgBoxSistema(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OKOnly);
        return EsitoRegole::NonAutorizzato;
    }
    if (!bloccaTabelle || !bloccaTabelle(conn, kTabelle)) return EsitoRegole::Annullato;
    try {
        db::Transaction tx(conn);
        const QDateTime ora = Clock::now();
        conn.execute(QStringLiteral("UPDATE NEGOZI SET FIDELITYGENERALE = ?, PUNTIEURO = ?, EUROPUNTI = ?"),
                     {regole.generale.attiva, intero(regole.generale.puntiEuro),
                      QVariant::fromValue(regole.generale.euroPunti)});
        scriviCategorie(conn, QStringLiteral("CM1"), regole.categorie1, ora);
        scriviCategorie(conn, QStringLiteral("CM2"), regole.categorie2, ora);
        QSet<QString> nellaLista;
        for (const RegolaArticolo& a : regole.articoli) {
            const QString codice = a.articolo.trimmed();
            // Unchanged rows must enter the set too, hence the insert before the `cambiata` test:
            // the last loop deletes the codes it does not find here.
            nellaLista.insert(codice.toUpper());
            if (!a.cambiata) continue;
            // A later row of the same article overwrites an earlier one.
            conn.execute(QStringLiteral("DELETE FROM FIDVALORI WHERE FI_ARTICOLO = ?"), {codice});
            conn.execute(QStringLiteral("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI, FI_UMOD) VALUES "
                                        "(?,?,?,?)"),
                         {codice, a.sconto, intero(a.punti), ora});
        }
        // Example: A1 and B2 were read, then A1 was edited into A3. The loop above inserted A3; A1
        // is no longer in the set and is deleted here, while B2 is found and stays.
        for (const QString& letto : regole.articoliLetti)
            if (!nellaLista.contains(letto.trimmed().toUpper()))
                conn.execute(QStringLiteral("DELETE FROM FIDVALORI WHERE FI_ARTICOLO = ?"), {letto});
        tx.commit();
    } catch (const RuntimeError& e) {
        // tx is already destroyed when this handler runs, so the locks go after the transaction
        // has ended. A failure to release them is swallowed, so that e is the error shown.
        conn.clearErrors();
        try {
            db::SbloccaTabelle(conn);
        } catch (const RuntimeError&) {
        }
        MostraErrore(e, QStringLiteral(" cmdSalvaImpostazioniFidelity_Click"));
        return EsitoRegole::Errore;
    }
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("SbloccaTabelle"));
    }
    // The sales of this workstation count points by the saved general rule
    // from the next sale on, not from the next start.
    gFidelityGenerale = regole.generale.attiva;
    // Rounded as in the UPDATE above, so the value in use equals the stored one: 2.5 gives 3 in
    // both.
    gPuntiEuro = static_cast<int32_t>(intero(regole.generale.puntiEuro));
    gEuroPunti = regole.generale.euroPunti;
    // What was just saved becomes the new starting point: the next save deletes an article taken
    // out after this one.
    regole.articoliLetti.clear();
    for (RegolaArticolo& a : regole.articoli) {
        a.cambiata = false;
        regole.articoliLetti << a.articolo.trimmed();
    }
    for (auto* lista : {&regole.categorie1, &regole.categorie2})
        for (RegolaCategoria& c : *lista)
            c.cambiata = false;
    return EsitoRegole::Salvate;
}

// A failed read returns the same default rule as an empty NEGOZI, so the caller cannot tell the
// two apart.
RegolaGenerale leggiRegolaGenerale(db::Connection& conn) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT FIDELITYGENERALE, PUNTIEURO, EUROPUNTI FROM NEGOZI ORDER BY CODPV "
                                          "LIMIT 1"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return {};
    return generaleDa(rs);
}

} // namespace bn::clienti
