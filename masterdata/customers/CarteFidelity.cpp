/*
 * Reads prepaid cards and their movements, and records manual loads, unloads and transfers of a
 * balance from one card to another. A balance is worked out here by adding up movement values,
 * both in the lists and before a transfer. Every movement is written through MovimentaCard; the
 * code here decides whether it may happen and with which type and description. Manual movements
 * and the top-up check both start from leggiCard, whose separate flag keeps a failed read from
 * passing for a card that doesn't exist yet.
 */
#include "masterdata/customers/CarteFidelity.h"

#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/services/CarteScalari.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

namespace bn::clienti {
namespace {

int avviso(const QString& testo, int stile = 8) {
    return services::messaggio(testo, stile);
}

// Shared by the gift and customer lists. The filter is pasted into the SQL, so it must be fixed
// text with its values passed in valori. A blank code lists every card the filter admits, and
// saldo is then the total over all of them. The inner join leaves out movements whose card has no
// row in SCALARE_CARTE.
std::optional<ListaMovimenti> movimenti(db::Connection& conn, const QString& filtro, QVariantList valori,
                                        const QString& codice) {
    QString condizione = filtro;
    const QString c = services::trimBlanks(codice);
    if (!c.isEmpty()) {
        // The code's placeholder comes last in the condition, so its value must also be appended
        // last.
        condizione += QStringLiteral(" AND SM_SC_CODICE = ?");
        valori << c;
    }
    ListaMovimenti out;
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT SM_DATORA, SM_SC_CODICE, SM_VENDITA, SM_DESCRIZIONE, SM_VALORE FROM "
                                          "SCALARE_MOVIMENTI INNER JOIN SCALARE_CARTE ON SCALARE_CARTE.SC_CODICE = "
                                          "SCALARE_MOVIMENTI.SM_SC_CODICE WHERE ") +
                               condizione + QStringLiteral(" ORDER BY SM_DATORA, SM_ID"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return std::nullopt;
    try {
        for (; !rs.eof(); rs.moveNext()) {
            MovimentoCard m;
            m.data = rs.dateTime(QStringLiteral("SM_DATORA"));
            m.card = rs.text(QStringLiteral("SM_SC_CODICE"));
            m.vendita = rs.isNull(QStringLiteral("SM_VENDITA")) ? 0 : rs.integer(QStringLiteral("SM_VENDITA"));
            m.descrizione = NzStr(rs.value(QStringLiteral("SM_DESCRIZIONE")), QString());
            m.valore = rs.currency(QStringLiteral("SM_VALORE"));
            // Values are added with their sign: 50.00 and -20.00 leave a saldo of 30.00.
            out.saldo = out.saldo + m.valore;
            out.movimenti << m;
        }
    } catch (const RuntimeError& e) {
        // A failure halfway discards what was read, since a partial list would carry a wrong
        // balance.
        MostraErrore(e, QStringLiteral("lista movimenti card"));
        return std::nullopt;
    }
    return out;
}

// SUM over no rows is NULL, so COALESCE makes a card without movements count as zero.
Currency sommaMovimenti(db::Connection& conn, const QString& codice) {
    return Currency::fromVariant(
        conn.scalar(QStringLiteral("SELECT COALESCE(SUM(SM_VALORE), 0) FROM SCALARE_MOVIMENTI WHERE SM_SC_CODICE = ?"),
                    {codice}));
}

} // namespace

// nullopt has two meanings that only letto separates: false when the query failed, true when it
// ran and found no such card. The code is matched as given, without trimming.
std::optional<Card> leggiCard(db::Connection& conn, const QString& codice, bool* letto) {
    if (letto) *letto = false;
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT SC_CODICE, SC_CF_CODPV, SC_CLIFOR, SC_STATO FROM SCALARE_CARTE WHERE "
                                          "SC_CODICE = ?"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice}))
        return std::nullopt;
    if (letto) *letto = true;
    if (rs.eof()) return std::nullopt;
    Card c;
    c.codice = rs.text(QStringLiteral("SC_CODICE"));
    c.codPVCliente = NzStr(rs.value(QStringLiteral("SC_CF_CODPV")), QString());
    c.cliente = NzStr(rs.value(QStringLiteral("SC_CLIFOR")), QString());
    c.stato = NzStr(rs.value(QStringLiteral("SC_STATO")), QString());
    return c;
}

std::optional<ListaMovimenti> movimentiGift(db::Connection& conn, const QString& codice) {
    // A gift card is one without a customer. In ASCII "!" comes right after the space, so empty
    // and blank customer codes sort below it and count like null. The parentheses are needed
    // because movimenti appends an AND, which would otherwise bind to the second half of the OR
    // only.
    return movimenti(conn, QStringLiteral("(SC_CLIFOR IS NULL OR SC_CLIFOR < '!')"), {}, codice);
}

std::optional<ListaMovimenti> movimentiScalare(db::Connection& conn, const QString& codPVCliente,
                                               const QString& cliente, const QString& codice) {
    return movimenti(conn, QStringLiteral("SC_CF_CODPV = ? AND SC_CLIFOR = ?"), {codPVCliente, cliente}, codice);
}

// The amount must be positive for unloads too, because the direction travels in the type letter.
// The checks run from the cheapest to those needing the database, and the first that fails ends
// the call with nothing written.
bool movimentoManuale(db::Connection& conn, MovimentoManuale tipo, const QString& codice, Currency importo,
                      const QString& chiaveCliente) {
    const QString c = services::trimBlanks(codice);
    if (c.isEmpty()) {
        avviso(QStringLiteral("Inserire codice card"));
        return false;
    }
    if (importo <= Currency()) {
        avviso(QStringLiteral("L'importo deve essere maggiore di zero"));
        return false;
    }
    bool letto = false;
    const auto card = leggiCard(conn, c, &letto);
    if (!letto) return false;
    // The format matters only for a code not yet in the table; an existing card is accepted
    // whatever its code looks like. The refusal notice comes from codiceNuovaCardValido.
    if (!card && !codiceNuovaCardValido(c)) return false;
    if (card && card->stato == u"B") {
        avviso(QStringLiteral("La card risulta bloccata"), 16);
        return false;
    }
    if (card && card->stato == u"C") {
        avviso(QStringLiteral("La card è stata chiusa"));
        return false;
    }
    QString tipoMov;
    QString descrizione;
    // Gift and customer movements differ here only in the description; what ties a movement to a
    // customer is the chiaveCliente given by the caller.
    switch (tipo) {
    case MovimentoManuale::CaricoGift:
        tipoMov = QStringLiteral("C");
        descrizione = QStringLiteral("Carico manuale gift card");
        break;
    case MovimentoManuale::ScaricoGift:
        tipoMov = QStringLiteral("S");
        descrizione = QStringLiteral("Scarico manuale gift card");
        break;
    case MovimentoManuale::CaricoScalare:
        tipoMov = QStringLiteral("C");
        descrizione = QStringLiteral("Carico manuale card a scalare");
        break;
    case MovimentoManuale::ScaricoScalare:
        tipoMov = QStringLiteral("S");
        descrizione = QStringLiteral("Scarico manuale card scalare");
        break;
    }
    if (!MovimentaCard(conn, c, importo, chiaveCliente, tipoMov, 0, descrizione)) {
        avviso(QStringLiteral("Movimento non registrato"));
        return false;
    }
    return true;
}

bool codiceCardScalare(const QString& codice) {
    // Every string starts with an empty prefix, so without the first test an unset prefix would
    // let any 13-character code through.
    return !gPrefissoCardScalare.isEmpty() && codice.size() == 13 && codice.startsWith(gPrefissoCardScalare);
}

bool codiceNuovaCardValido(const QString& codice) {
    if (codiceCardScalare(codice)) return true;
    avviso(QStringLiteral("Il codice inserito non è un codice card valido"));
    return false;
}

std::optional<Currency> sostituisciCard(db::Connection& conn, const QString& vecchia, const QString& nuova,
                                        const QString& chiaveCliente) {
    try {
        db::Transaction tx(conn);
        const Currency saldo = sommaMovimenti(conn, vecchia);
        // A zero or negative balance leaves nothing to transfer; this nullopt comes without a
        // notice from here.
        if (saldo <= Currency()) return std::nullopt;
        if (!MovimentaCard(conn, nuova, saldo, chiaveCliente, QStringLiteral("C"), 0,
                           QStringLiteral("Carico saldo di card ") + vecchia))
            return std::nullopt;
        // If this second movement is refused, returning before the commit also drops the load on
        // the new card.
        if (!MovimentaCard(conn, vecchia, saldo, chiaveCliente, QStringLiteral("S"), -1,
                           QStringLiteral("Trasferimento saldo su ") + nuova))
            return std::nullopt;
        tx.commit();
        return saldo;
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        MostraErrore(e, QStringLiteral("sostituzione card"));
        return std::nullopt;
    }
}

// Shows no notice of its own about the card's state, leaving that to the caller. *card is filled
// for any card found, blocked and closed ones included, and left untouched for Errore and Nuova.
StatoRicarica statoRicarica(db::Connection& conn, const QString& codice, Card* card) {
    bool letto = false;
    const auto c = leggiCard(conn, codice, &letto);
    if (!letto) return StatoRicarica::Errore;
    if (!c) return StatoRicarica::Nuova;
    if (card) *card = *c;
    if (c->stato == u"B") return StatoRicarica::Bloccata;
    if (c->stato == u"C") return StatoRicarica::Chiusa;
    return StatoRicarica::Utilizzabile;
}

} // namespace bn::clienti
