// A receipt left open on the register that the printer completed by itself.
#include "sales/salva/ScontrinoEmesso.h"

#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegisterConfig.h"

#include <QCryptographicHash>

namespace bn {

namespace {

// With no message object the answer is 0, which the questions below, testing for mb::Yes, take as
// a No: the sale is then printed.
int chiedi(const QString& testo, int pulsanti) {
    return gMsg ? gMsg->MsgBox(testo, pulsanti) : 0;
}

// What the register prints as the receipt's total: monopoly goods stay off it.
Currency totaleSulRegistratore(const Vendita& vendita) {
    // With gMonopoli set, a sale of 25.00 holding 5.00 of monopoly goods gives 20.00. The impronta
    // and the comparison with the register's document both go through here, so the two totals stay
    // comparable.
    return gMonopoli ? vendita.totale() - vendita.totaleMonopoli() : vendita.totale();
}

QString importo(Currency c) {
    return Format(c, gFormatoValuta);
}

} // namespace

QString improntaVendita(const Vendita& vendita, const QString& tipoDoc) {
    // The kind goes in first, so the same rows sold as another kind of document give another
    // impronta.
    QStringList righe{tipoDoc};
    for (const RigaVendita& r : vendita.righe()) {
        // A comment row added or removed leaves the sale the same; any other row changed, added or
        // moved makes it a different one.
        if (r.tipo == TipoRiga::Commento) continue;
        // Ticks are used instead of formatted text, so the currency format has no part in the
        // result.
        righe << QStringLiteral("%1|%2|%3|%4")
                     .arg(r.codice, r.desBreve, QString::number(r.quantita, 'g', 12),
                          QString::number(r.totale.ticks()));
    }
    const QByteArray firma =
        QCryptographicHash::hash(righe.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex();
    // The total stays readable in front of the hash, parted by one space, because totaleImpronta
    // must get it back when the sale itself has left the screen. Changing this layout breaks that
    // read.
    return QStringLiteral("%1 %2").arg(totaleSulRegistratore(vendita).ticks()).arg(QString::fromLatin1(firma));
}

std::optional<Currency> totaleImpronta(const QString& impronta) {
    bool ok = false;
    // Takes the part before the first space: "200000 3fa9..." gives 200000 ticks. An empty
    // impronta gives an empty part, the conversion fails and there is no total.
    const qint64 ticks = impronta.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return Currency::fromTicks(ticks);
}

bool documentoNeiLibri(db::Connection& conn, const UltimoDocumento& documento) {
    // The register's number is bound twice, once for TV_NUMDOC and once for TV_SC_ASS. Values are
    // positional, so each condition added below must append its own in the same order.
    QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_CHIUSURA=? AND "
        "((TV_TIPODOC IN ('S','B') AND TV_NUMDOC=?) OR (TV_TIPODOC IN ('F','B') AND TV_SC_ASS=?)) AND ");
    QVariantList valori{gCodPV, documento.chiusura, documento.numero, documento.numero};
    const QString matricola = !documento.matricola.isEmpty() ? documento.matricola : gMatricolaRDC;
    // The register's own receipts, as a return looks for them.
    if (!matricola.isEmpty()) {
        // A header stored without a serial number still counts when it carries this till's
        // register number or none.
        sql += QStringLiteral("(TV_MATRICOLA=? OR (COALESCE(TV_MATRICOLA,'')='' AND (TV_NUMRDC=? OR "
                              "TV_NUMRDC IS NULL)))");
        valori << matricola << static_cast<int>(gNumeroRDC);
    } else {
        sql += QStringLiteral("(TV_NUMRDC=? OR TV_NUMRDC IS NULL)");
        valori << static_cast<int>(gNumeroRDC);
    }
    return conn.scalar(sql, valori).toInt() > 0;
}

LetturaAperto leggiAperto(const UltimoDocumento& ultimo, bool neiLibri, Currency totaleVendita) {
    // Tested before the total, so a document already in the books is not taken again for a sale
    // that happens to have the same total.
    if (ultimo.numero <= 0 || neiLibri) return LetturaAperto::NonEmesso;
    // Only an exact match counts: 20.00 against 19.50, or no total told, goes to the operator.
    if (ultimo.totale && *ultimo.totale == totaleVendita) return LetturaAperto::Emesso;
    return LetturaAperto::DaChiedere;
}

std::optional<UltimoDocumento> ScontrinoApertoEmesso(db::Connection& conn, const Vendita& vendita,
                                                     const QString& tipoDoc, const QString& impronta) {
    // An empty impronta matches no sale; having no total either, it leaves at the return below
    // before the register is read.
    const bool stessa = !impronta.isEmpty() && impronta == improntaVendita(vendita, tipoDoc);
    const std::optional<Currency> totaleNota = totaleImpronta(impronta);
    // A document the note knows nothing of (a void, a closure) asks the register nothing.
    if (!stessa && !totaleNota) return std::nullopt;
    UltimoDocumento ultimo;
    const bool letto = LeggiUltimoDocumentoRegistratore(ultimo) == rdc::Fatto;
    // Run only where called, after the register has answered, so the database is not queried for
    // an unread document.
    const auto neiLibri = [&] {
        try {
            return ultimo.numero > 0 && documentoNeiLibri(conn, ultimo);
        } catch (const RuntimeError& e) {
            // Not known: the operator is asked rather than a receipt printed twice.
            conn.clearErrors();
            // Answering false keeps leggiAperto from reading a numbered document as NonEmesso: an
            // equal total gives Emesso, anything else a question.
            MostraErrore(e, Traduci(QStringLiteral("salvataggio vendita")));
            return false;
        }
    };

    if (!stessa) {
        // Another sale's receipt (that sale left the screen): what the
        // register issued for it is told, to be recorded by hand.
        const std::optional<Currency>& totale = totaleNota;
        // The early return above ensures totaleNota holds a value here. A document with a
        // different total is passed over in silence.
        if (letto && leggiAperto(ultimo, neiLibri(), *totale) == LetturaAperto::Emesso)
            chiedi(Traduci(QStringLiteral("Attenzione: il registratore ha emesso lo scontrino")) +
                       QStringLiteral(" n. %1 (%2 %3) ")
                           .arg(ultimo.numero)
                           .arg(Traduci(QStringLiteral("totale")), importo(*totale)) +
                       Traduci(QStringLiteral("della vendita rimasta aperta, che non è registrata nell'archivio. "
                                              "Registrarla a mano.")),
                   8);
        // Whatever was found belongs to the other sale, so this one is printed.
        return std::nullopt;
    }

    const Currency totale = totaleSulRegistratore(vendita);
    if (!letto) {
        // The register cannot tell: the operator, who closed it, can.
        NascondiOccupato();
        const bool emesso =
            chiedi(Traduci(QStringLiteral("Lo scontrino rimasto aperto per questa vendita è stato emesso (pagato) "
                                          "sul registratore?")) +
                       QStringLiteral("\n\n") +
                       Traduci(QStringLiteral("Sì: la vendita viene registrata senza stampare di nuovo lo "
                                              "scontrino.")) +
                       QStringLiteral("\n") +
                       Traduci(QStringLiteral("No (lo scontrino è stato annullato): la vendita viene stampata.")),
                   4) == mb::Yes;
        if (!emesso) return std::nullopt;
        // There is no number to give, so the caller must expect 0 here.
        return UltimoDocumento{};
    }
    switch (leggiAperto(ultimo, neiLibri(), totale)) {
    case LetturaAperto::NonEmesso:
        return std::nullopt;
    case LetturaAperto::Emesso:
        return ultimo;
    case LetturaAperto::DaChiedere:
        break;
    }
    NascondiOccupato();
    // Both totals are put in the question, so the operator can compare the register's receipt with
    // this sale.
    const QString totaleUltimo = ultimo.totale
                                     ? Traduci(QStringLiteral("totale")) + QLatin1Char(' ') + importo(*ultimo.totale)
                                     : Traduci(QStringLiteral("totale non indicato dal registratore"));
    const bool suo =
        chiedi(Traduci(QStringLiteral("Il registratore ha emesso per ultimo lo scontrino")) +
                   QStringLiteral(" n. %1 (%2). ").arg(ultimo.numero).arg(totaleUltimo) +
                   Traduci(QStringLiteral("È lo scontrino di questa vendita")) +
                   QStringLiteral(" (%1 %2)?").arg(Traduci(QStringLiteral("totale")), importo(totale)) +
                   QStringLiteral("\n\n") + Traduci(QStringLiteral("Sì: la vendita viene registrata con quel numero, "
                                                                  "senza stampare di nuovo lo scontrino.")) +
                   QStringLiteral("\n") + Traduci(QStringLiteral("No: la vendita viene stampata.")),
               4) == mb::Yes;
    if (!suo) return std::nullopt;
    return ultimo;
}

} // namespace bn
