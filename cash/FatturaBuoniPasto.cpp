/*
 * Lists the meal vouchers taken at a store and turns chosen lines of that list into an invoice to
 * the company behind them. AggiornaBuoniPasto groups the cash rows by voucher type and hands them
 * over as formatted text; EmettiFatturaBuoniPasto reads quantity and amount back from that text,
 * so the two share the column order code, description, quantity, amount. Issuing runs in a fixed
 * order: checks and supplier data first, then the table lock, then one transaction for number,
 * header, rows and cash row, and printing after the lock's scope has ended.
 */
#include "cash/FatturaBuoniPasto.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "cash/RegistroCassa.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StampeDocumenti.h"
#include "core/Translation.h"
#include "core/services/Numeratore.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"

namespace bn {

namespace {

// Turns a null QString into an empty one, so a missing text is bound as an empty string and not as
// a null one.
QString vuoto(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

} // namespace

// Voucher payments are the cash codes strictly between 1000 and 2000, and the code less 1000 is
// the voucher type: 1007 joins BP_CODICE 7. The inner join drops payments whose type has no
// BUONIPASTO row. The end day is covered by comparing with the next midnight, so an end of 31
// March reads up to, but not including, 1 April 00:00. With a 4 % commission, 50.00 of vouchers
// counts as 48.00.
bool AggiornaBuoniPasto(db::Connection& conn, const QString& codPV, const QDateTime& dal, const QDate& al,
                        QList<QStringList>& righe) {
    // Emptied before the query, so a failed read leaves no rows of an earlier period in the
    // caller's list.
    righe.clear();
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT CA_TOTALE, BP_DESCRIZIONE, SUM(1) AS QUANTITA, "
                           "SUM(CA_IMPORTO*(100-COALESCE(BP_SCONTO,0))/100) AS TOTALE FROM CASSA INNER JOIN "
                           "BUONIPASTO ON (CASSA.CA_TOTALE-1000)=BUONIPASTO.BP_CODICE WHERE CA_CODPV=? AND "
                           "CA_TOTALE>1000 AND CA_TOTALE<2000 AND CA_DATA>=? AND CA_DATA<? "
                           "GROUP BY CA_TOTALE, BP_DESCRIZIONE ORDER BY BP_DESCRIZIONE"),
            conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
            {codPV, dal, QDateTime(al.addDays(1), QTime(0, 0))}))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        // The order of these four texts is a contract: the invoice takes the article code from
        // column 0, the description from 1, the quantity from 2 and the amount from 3.
        righe << QStringList{QString::number(Nz(rs.value(QStringLiteral("CA_TOTALE"))).toLongLong()),
                             NzStr(rs.value(QStringLiteral("BP_DESCRIZIONE")), QString()).trimmed(),
                             QString::number(Nz(rs.value(QStringLiteral("QUANTITA"))).toLongLong()),
                             Format(Currency::fromVariant(Nz(rs.value(QStringLiteral("TOTALE")))), gFormatoValuta)};
    }
    return true;
}

// Each refusal returns before anything is written, with its reason in r.esito. Once the lock is
// held, a RuntimeError inside the transaction ends as Errore with its description in r.messaggio.
RisultatoFattura EmettiFatturaBuoniPasto(db::Connection& conn, const QString& codPV, const QString& chiave,
                                         const QList<RigaBuoniPasto>& righe) {
    RisultatoFattura r;
    if (righe.isEmpty()) {
        r.esito = EsitoFattura::NessunDocumento;
        return r;
    }
    if (!areaConsentita(QStringLiteral("incassi"))) {
        r.esito = EsitoFattura::NonAbilitato;
        return r;
    }
    // The key "01|250" gives store 01 and supplier 250. QStringList::value returns an empty string
    // for a part that is not there, so a key without the bar does not go out of range.
    const QStringList parti = chiave.split(QLatin1Char('|'));
    const QString cfCodPV = parti.value(0), fornitore = parti.value(1);
    QStringList cf(8);
    const QDateTime adesso = Clock::now();
    Currency totale;
    // Adds the amounts already formatted for the list, so the header total agrees with the sum of
    // the rows written below, which read the same column.
    for (const RigaBuoniPasto& x : righe) totale += Currency::fromDouble(LeggiNumero(x.colonne.value(3)));
    // The supplier's data is optional here: when the row is not found or the read throws, the
    // texts of cf stay null and the invoice goes on with those header fields empty.
    try {
        db::Recordset c;
        if (db::ApriRecordset(c, QStringLiteral("SELECT * FROM CLIFOR WHERE CF_CODPV=? AND CF_CODICE=?"), conn,
                              db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {cfCodPV, fornitore}) &&
            !c.eof()) {
            // This field order must match TV_COGNOME to TV_CF_PIVA in the column list below,
            // because cf is appended to the values by position.
            int i = 0;
            for (const char* campo : {"CF_COGNOME", "CF_NOME", "CF_INDIRIZZO", "CF_CAP", "CF_CITTA", "CF_PROVINCIA",
                                      "CF_NAZIONE", "CF_CF_PIVA"})
                cf[i++] = NzStr(c.value(QString::fromLatin1(campo)), QString());
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
    }
    if (!bloccaTabelle(conn, QStringLiteral("MOVIMENTI_TESTATE|MOVIMENTI_RIGHE"))) {
        r.esito = EsitoFattura::NonBloccato;
        return r;
    }
    MostraOccupato();
    {
        // Declared outside the try so that it outlives tx: the transaction is committed or
        // abandoned before the lock's scope ends.
        SbloccoTabelle fine(conn, true);
        try {
            db::Transaction tx(conn);
            // A number of zero or less means the counter gave none; throwing leads to the common
            // handler and abandons the transaction.
            const int32_t numero = Numeratore(conn, tiponumeratore::Fatture, true);
            if (numero <= 0) throw RuntimeError(0, QStringLiteral("numerazione fattura non riuscita"));
            // VAT at a fixed 10 %, included in the amounts.
            const Currency iva = totale - Currency::fromDouble(totale.toDouble() / 1.10);
            // Columns and values are matched by position, 34 of each. A column added here needs
            // its value at the same place below.
            QStringList colonne{"TV_CODPV",     "TV_DATORA",    "TV_TIPODOC",   "TV_NUMDOC",    "TV_SC_ASS",
                                "TV_LETDOC",    "TV_DATDOC",    "TV_CAUSALE",   "TV_DESCAU",    "TV_CF_CODPV",
                                "TV_CLIENTE",   "TV_COGNOME",   "TV_NOME",      "TV_INDIRIZZO", "TV_CAP",
                                "TV_CITTA",     "TV_PROVINCIA", "TV_NAZIONE",   "TV_CF_PIVA",   "TV_PAGAMENTO",
                                "TV_SPEDIZIONE", "TV_ASPETTO",  "TV_COLLI",     "TV_OPERATORE", "TV_TOTMERCE",
                                "TV_TOTALEDOCUMENTO", "TV_SPESETRASPORTO", "TV_SCONTOCASSA", "TV_CODIVA0",
                                "TV_DESIVA0",   "TV_ALIVA0",    "TV_TOTAL0",    "TV_TOTIVA0",   "TV_UMOD"};
            QVariantList valori{codPV, adesso, QStringLiteral("F"), numero, -1, QStringLiteral(""),
                                QDateTime(adesso.date(), QTime(0, 0)), QStringLiteral("FB"),
                                QStringLiteral("Fattura Buoni Pasto"), cfCodPV, fornitore};
            for (const QString& v : cf) valori << vuoto(v);
            // TV_TOTAL0 takes the gross amount and TV_TOTIVA0 the VAT contained in it: a total of
            // 110.00 is 100.00 net, so they hold 110.00 and 10.00.
            valori << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << 0 << vuoto(gOperatore)
                   << totale.toDouble() << totale.toDouble() << 0.0 << 0.0 << 10
                   << Traduci(QStringLiteral("Iva 10%")) << 10.0 << totale.toDouble() << iva.toDouble() << adesso;
            QStringList segni;
            for (int i = 0; i < colonne.size(); ++i) segni << QStringLiteral("?");
            const int64_t id = conn.insertReturningId(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (") +
                                                          colonne.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                                          segni.join(QLatin1Char(',')) + QLatin1Char(')'),
                                                      QStringLiteral("TV_ID"), valori);
            for (const RigaBuoniPasto& x : righe) {
                const double quantita = LeggiNumero(x.colonne.value(2));
                const double importo = LeggiNumero(x.colonne.value(3));
                // The unit price is worked back from the line: 48.00 for 10 vouchers gives 4.80. A
                // quantity of zero gives 0 instead of a division by zero.
                const double unitario = quantita != 0 ? importo / quantita : 0;
                conn.execute(
                    QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, "
                                   "RV_SPECIF1, RV_SPECIF2, RV_UDM, RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, "
                                   "RV_COSTO, RV_PREZZO, RV_SCONTO, RV_SCPERC, RV_CODPROMO, RV_PUNTIRIGA, RV_TOTSCO, "
                                   "RV_PREZZOLIS, RV_REPARTO, RV_CODIVA, RV_UMOD) VALUES "
                                   "(?,?,?,'A',' ',?,'','','',?,?,?,?,?,0,0,0,0,?,?,-1,10,?)"),
                    {codPV, static_cast<qlonglong>(id), x.posizione * 100, vuoto(x.colonne.value(0)),
                     vuoto(x.colonne.value(1)), vuoto(x.colonne.value(1)), quantita, unitario, unitario, importo,
                     importo, adesso});
            }
            r.numero = numero;
            r.numeroTesto = QString::number(numero);
            // Both stay null variants when payment type 5 has no row in RDC_TOTALI, and are then
            // bound as they are.
            QVariant scadenza, pagato;
            db::Recordset t;
            if (db::ApriRecordset(t, QStringLiteral("SELECT TOT_GIORNI, TOT_PAGATO FROM RDC_TOTALI WHERE TOT_ID=5"),
                                  conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false) &&
                !t.eof()) {
                // The due date is counted from the moment of issue: with 30 days, an invoice of 10
                // March falls due on 9 April.
                scadenza = adesso.addDays(Nz(t.value(QStringLiteral("TOT_GIORNI"))).toInt());
                pagato = Nz(t.value(QStringLiteral("TOT_PAGATO"))).toInt() != 0;
            }
            t.close();
            // CA_ID_VEN ties the cash row to the new header. Being in the same transaction,
            // invoice and takings are stored together or not at all.
            conn.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TOTALE, CA_CF_CODPV, CA_CLIENTE, CA_TIPO, "
                                        "CA_DOCUM, CA_DATA, CA_IMPORTO, CA_ID_VEN, CA_SCADENZA, CA_PAGATO, CA_U_MOD) "
                                        "VALUES (?, 5, ?, ?, 'V', ?, ?, ?, ?, ?, ?, ?)"),
                         {codPV, cfCodPV, fornitore, QStringLiteral("Fattura (buoni pasto) ") + r.numeroTesto, adesso,
                          totale.toDouble(), static_cast<qlonglong>(id), scadenza, pagato, adesso});
            tx.commit();
            r.id = id;
        } catch (const RuntimeError& e) {
            // Unwinding has already destroyed tx without a commit. The number was put in the
            // result before the commit, so it is taken out again here.
            conn.clearErrors();
            r.esito = EsitoFattura::Errore;
            r.messaggio = e.description();
            r.numero = 0;
            r.numeroTesto.clear();
            return r;
        }
    }
    // The invoice is committed from here on: a failed print adds a message but leaves the outcome
    // Emessa, so the caller must not issue it again.
    r.esito = EsitoFattura::Emessa;
    if (stampeDocumenti().fattura) {
        try {
            stampeDocumenti().fattura(conn, static_cast<int32_t>(r.id),
                                      read(cfg::RDC::FatturaSuRegistratore) == QLatin1String("1"));
        } catch (const RuntimeError& e) {
            conn.clearErrors();
            r.messaggio = QStringLiteral("Stampa della fattura non riuscita: ") + e.description();
        }
    }
    return r;
}

} // namespace bn
