// The cash rows of a sale's payment lines and of its change, and the payment
// records of the receipt, which go out after the sale rows.
#include "sales/salva/Stadi.h"
#include "sales/salva/Annullamento.h"

#include "sales/Vendita.h"

#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "core/services/ServiceSupport.h"

#include <QHash>
#include <vector>

namespace bn {

namespace {

struct TipoPagamento {
    bool trovato = false;
    int32_t giorni = 0;
    bool pagato = false;
    // A credit: not taken (TOT_PAGATO 0) and due days later. What it pays
    // stays owed, by the sale's customer.
    bool credito = false;
    QString totale; // the register total
    QString descrizione;
};

QString letturaTipi(const QList<int32_t>& ids, QVariantList& valori) {
    for (int32_t id : ids) valori << id;
    return QStringLiteral("SELECT TOT_ID, TOT_GIORNI, TOT_PAGATO, TOT_TOTALE, TOT_DESCRIZIONE FROM RDC_TOTALI WHERE "
                          "TOT_ID IN (") +
           services::segnaposti(ids.size()) + QLatin1Char(')');
}

// The payment types of the payment lines.
QList<int32_t> idsTipi(const StatoSalvataggio& stato) {
    QList<int32_t> ids;
    for (size_t i = 1; i < stato.pagamenti.size(); ++i)
        if (!ids.contains(stato.pagamenti[i].tipo)) ids << stato.pagamenti[i].tipo;
    return ids;
}

bool conResto(Vendita& vendita, const StatoSalvataggio& stato) {
    return stato.tipoDoc != QLatin1String("N") && vendita.resto() > Currency();
}

// The payment types a sale names, read together.
QHash<int32_t, TipoPagamento> leggiTipi(db::Connection& conn, const QList<int32_t>& ids) {
    QHash<int32_t, TipoPagamento> tipi;
    if (ids.isEmpty()) return tipi;
    QVariantList valori;
    const QString sql = letturaTipi(ids, valori);
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
    for (; !rs.eof(); rs.moveNext()) {
        TipoPagamento t;
        t.trovato = true;
        t.giorni = static_cast<int32_t>(rs.integer(QStringLiteral("TOT_GIORNI")));
        t.pagato = rs.flag(QStringLiteral("TOT_PAGATO"));
        t.credito = !t.pagato && t.giorni > 0;
        t.totale = rs.text(QStringLiteral("TOT_TOTALE"));
        t.descrizione = rs.text(QStringLiteral("TOT_DESCRIZIONE")).trimmed();
        tipi.insert(static_cast<int32_t>(rs.integer(QStringLiteral("TOT_ID"))), t);
    }
    return tipi;
}

} // namespace

DocumentoCassa documentoCassa(const QString& tipo, bool nonFiscale, int32_t numeroDoc, int32_t idVendita) {
    DocumentoCassa d;
    const QString numero = QString::number(numeroDoc);
    const QString id = QString::number(idVendita);
    if ((tipo == QLatin1String("S") || tipo == QLatin1String("R")) && nonFiscale) {
        d.pagamento = Traduci(QStringLiteral("Scarico n.f.")) + QLatin1Char(' ') + id;
    } else if (tipo == QLatin1String("S")) {
        d.pagamento = Traduci(QStringLiteral("Scontrino")) + QLatin1Char(' ') + numero;
    } else if (tipo == QLatin1String("R")) {
        d.pagamento = Traduci(QStringLiteral("Ricevuta fisc.")) + QLatin1Char(' ') + numero;
    } else if (tipo == QLatin1String("F")) {
        d.pagamento = Traduci(QStringLiteral("Fattura")) + QLatin1Char(' ') + numero;
    } else if (tipo == QLatin1String("N")) {
        d.tipo = QStringLiteral("N");
        d.pagamento = Traduci(QStringLiteral("Nota di credito")) + QLatin1Char(' ') + numero;
    } else if (tipo == QLatin1String("B")) {
        d.tipo = QStringLiteral("B");
        d.pagamento = Traduci(QStringLiteral("Reso merce")) + QLatin1Char(' ') + numero;
        d.resto = Traduci(QStringLiteral("Buono di reso")) + QLatin1Char(' ') + numero;
    }
    if (d.resto.isEmpty()) d.resto = d.pagamento;
    return d;
}

void SegnaBuonoUsato(db::Connection& conn, int32_t numero, const QDateTime& adesso) {
    const int64_t segnati = conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO='U', TV_UMOD=? WHERE TV_CODPV=? AND TV_TIPODOC='B' "
                       "AND TV_NUMDOC=? AND (TV_STATO IS NULL OR TV_STATO<>'U') AND TV_RIFNUMDOC IS NULL"),
        {adesso, gCodPV, numero});
    if (segnati > 0) return;
    // A refund paid back in cash is no voucher: it pays nothing.
    const int rimborsi = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                    "TV_TIPODOC='B' AND TV_NUMDOC=? AND TV_RIFNUMDOC IS NOT NULL"),
                                     {gCodPV, numero})
                             .toInt();
    const int buoni = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                 "TV_TIPODOC='B' AND TV_NUMDOC=? AND TV_RIFNUMDOC IS NULL"),
                                  {gCodPV, numero})
                          .toInt();
    if (rimborsi > 0 && buoni == 0)
        throw ErroreAvviso(0, Traduci(QStringLiteral("Non è un buono di reso: scontrino di reso già rimborsato")) +
                                  QStringLiteral(" n. ") + QString::number(numero));
    const int usati = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                 "TV_TIPODOC='B' AND TV_NUMDOC=? AND TV_STATO='U' AND "
                                                 "TV_RIFNUMDOC IS NULL"),
                                  {gCodPV, numero})
                          .toInt();
    if (usati > 0)
        throw ErroreBuonoUsato(numero, Traduci(QStringLiteral("Buono di reso già utilizzato")) +
                                           QStringLiteral(" n. ") + QString::number(numero));
    // No voucher was issued under that number (or none at all was named):
    // the line would pay with nothing, as the input refuses it too.
    if (buoni == 0)
        throw ErroreBuonoUsato(numero, Traduci(QStringLiteral("Buono non trovato")) + QStringLiteral(" n. ") +
                                           QString::number(numero));
}

void PreparaLetturePagamenti(Vendita& vendita, const StatoSalvataggio& stato) {
    if (stato.tipoDoc == QLatin1String("V")) return;
    const QList<int32_t> ids = idsTipi(stato);
    if (ids.isEmpty()) return;
    QVariantList valori;
    const QString sql = letturaTipi(ids, valori);
    vendita.connessione().prefetch(sql, valori);
}

void ScriviPagamenti(Vendita& vendita, StatoSalvataggio& stato) {
    const QString& tipo = stato.tipoDoc;
    if (tipo == QLatin1String("V")) return;
    db::Connection& conn = vendita.connessione();
    const bool nonFiscale = vendita.modo(ModoVendita::NonFiscale);
    const bool negato = tipo == QLatin1String("N") || tipo == QLatin1String("B");

    const DocumentoCassa doc = documentoCassa(tipo, nonFiscale, stato.numeroDoc, stato.idVendita);
    const QString& caTipo = doc.tipo;
    const QString& docum = doc.pagamento;
    const QString& documResto = doc.resto;
    const QVariant cfCodPV = stato.clienteScelto ? QVariant(stato.codPVCliente.left(10)) : QVariant();
    const QVariant cliente = stato.clienteScelto ? QVariant(stato.codCliente.left(8)) : QVariant();

    // The cash rows are stored together, by one statement.
    static const QStringList colonne =
        QStringLiteral(
            "CA_CODPV,CA_TOTALE,CA_CF_CODPV,CA_CLIENTE,CA_TIPO,CA_DOCUM,CA_DATA,CA_IMPORTO,CA_ID_VEN,"
            "CA_SCADENZA,CA_PAGATO,CA_CODBUONOPASTO,CA_U_MOD")
            .split(QLatin1Char(','));
    std::vector<QVariantList> righe;
    const auto riga = [&righe](const QVariantList& v) { righe.push_back(v); };
    const Currency restoVendita = vendita.resto();
    const bool resto = conResto(vendita, stato);
    const QHash<int32_t, TipoPagamento> tipi = leggiTipi(conn, idsTipi(stato));
    // The names the note of the receipt gives its payments.
    for (auto t = tipi.cbegin(); t != tipi.cend(); ++t) stato.nomiPagamenti.insert(t.key(), t->descrizione);

    Currency monopoli = gMonopoli ? vendita.totaleMonopoli() : Currency();
    const auto quota = [&monopoli](Currency a) {
        if (a > monopoli) {
            const Currency s = a - monopoli;
            monopoli = Currency();
            return s;
        }
        monopoli = monopoli - a;
        return Currency();
    };
    const bool invio = stato.invioRecord();
    const int32_t tipoBuono = stato.tipoBuonoReso;

    for (size_t i = 1; i < stato.pagamenti.size(); ++i) {
        const PagamentoSalvato& p = stato.pagamenti[i];
        if (p.importo.isZero() && i > 1) continue;
        QVariant scadenza;
        QVariant pagato;
        QVariant codBuono;
        const TipoPagamento t = tipi.value(p.tipo);
        // Money owed needs someone who owes it.
        if (t.credito && p.importo > Currency() && !stato.clienteScelto)
            throw ErroreAvviso(0, Traduci(QStringLiteral("Per un pagamento a credito occorre indicare il cliente")));
        // A return voucher pays one sale only, whether or not its payment
        // type is among the register totals: it is marked used, and its
        // number kept on the line so that cancelling the sale frees it.
        const bool buono = p.tipo == tipoBuono;
        if (buono) {
            codBuono = p.rif;
            SegnaBuonoUsato(conn, p.rif, stato.adesso);
        }
        if (!t.trovato) {
            if (p.tipo > 999) {
                scadenza = stato.adesso;
                pagato = true;
                const Currency s = quota(p.importo);
                if (invio && ((s > Currency() && !stato.manuale) || gStampaSNF))
                    stato.recordPagamenti.push_back(
                        {s, gXML7 ? QStringLiteral("TR") : read(cfg::BUONIPASTO::TOTALE_SavingSale).toUpper()});
            }
        } else {
            scadenza = stato.adesso.addDays(t.giorni);
            pagato = t.pagato;
            const Currency s = p.importo < Currency() ? -p.importo : quota(p.importo);
            if (p.tipo == 9990) {
                if (invio && ((s > Currency() && !stato.manuale) || gStampaSNF))
                    stato.recordPagamenti.push_back({s, t.totale});
            } else if (buono) {
                // Outside RT the voucher went as a discount on the subtotal.
                // An RT register takes it as a payment of its own total, so
                // that the receipt's payments make up its total and no part
                // of it is booked as cash never taken.
                if (gModoRT && invio && ((s > Currency() && !stato.manuale) || gStampaSNF))
                    stato.recordPagamenti.push_back({s, t.totale});
            } else if (invio) {
                if (t.pagato || !gXML7)
                    stato.recordPagamenti.push_back({s, t.totale});
                else if (vendita.totaleServizi() > Currency())
                    stato.recordPagamenti.push_back({vendita.totaleServizi(), QStringLiteral("CS")});
                else if (!vendita.totaleBeni().isZero())
                    stato.recordPagamenti.push_back({vendita.totaleBeni(), QStringLiteral("CM")});
            }
        }
        riga({gCodPV, p.tipo, cfCodPV, cliente, caTipo, docum, stato.adesso,
              QVariant::fromValue(negato ? -p.importo : p.importo), stato.idVendita, scadenza, pagato, codBuono,
              stato.adesso});
    }

    // A split-payment customer's VAT is on the register's document and not
    // paid: it goes as not collected on an invoice, so that the document's
    // payments make up its total. The books carry it in the header (its
    // total, VAT summary and chargeability), not as a cash row.
    if (invio && vendita.ivaSplit() > Currency())
        stato.recordPagamenti.push_back({vendita.ivaSplit(), QStringLiteral("CF")});

    // The change is cash handed back at the till: paid there and then, due
    // on no day, whatever the lines that paid the sale. Owed by nobody, it is
    // never a receivable.
    if (resto)
        riga({gCodPV, 9999, cfCodPV, cliente, caTipo, documResto, stato.adesso, QVariant::fromValue(-restoVendita),
              stato.idVendita, QVariant(), true, QVariant(), stato.adesso});
    // Nothing is read back: on the server it goes with the next statement.
    if (!righe.empty()) {
        const db::Connection::Statement st = conn.insertRows(QStringLiteral("CASSA"), colonne, righe);
        conn.executeLater(st.sql, st.values);
    }
}

} // namespace bn

namespace bn {

void InviaPagamenti(const StatoSalvataggio& stato) {
    for (const RecordPagamento& r : stato.recordPagamenti) inviaRecord(stato, 5, 0, r.importo, 0, r.codice);
}

} // namespace bn

namespace bn {

void LiberaBuonoUsato(db::Connection& conn, int64_t numero, const VenditaRegistrata& v) {
    if (numero <= 0) return;
    // The save marked the voucher at its own moment, the sale's TV_DATORA:
    // of several vouchers under one number, the one this sale used. A mark
    // of another hand names the voucher by its number alone.
    const QString libera = QStringLiteral(
        "UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL WHERE TV_CODPV=? AND TV_TIPODOC='B' AND TV_NUMDOC=? AND "
        "TV_STATO='U'");
    if (conn.execute(libera + QStringLiteral(" AND TV_UMOD=(SELECT TV_DATORA FROM MOVIMENTI_TESTATE WHERE "
                                             "TV_CODPV=? AND TV_ID=?)"),
                     {gCodPV, static_cast<qlonglong>(numero), gCodPV, v.id}) > 0)
        return;
    conn.execute(libera, {gCodPV, static_cast<qlonglong>(numero)});
}

void AnnullaPagamenti(db::Connection& conn, const VenditaRegistrata& v) {
    // Every voucher a payment line took, whatever the voucher's payment type
    // is called today: only those lines carry a number (a meal voucher's
    // types, 1000 to 1999, carry none here).
    std::vector<int64_t> buoni;
    {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT CA_CODBUONOPASTO FROM CASSA WHERE CA_CODPV=? AND CA_ID_VEN=? AND "
                               "CA_CODBUONOPASTO>0 AND (CA_TOTALE<1000 OR CA_TOTALE>1999) ORDER BY CA_ID"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, v.id});
        for (; !rs.eof(); rs.moveNext()) buoni.push_back(rs.integer(QStringLiteral("CA_CODBUONOPASTO")));
    }
    for (int64_t n : buoni) LiberaBuonoUsato(conn, n, v);
    conn.execute(QStringLiteral("DELETE FROM CASSA WHERE CA_CODPV=? AND CA_ID_VEN=?"), {gCodPV, v.id});
}

} // namespace bn
