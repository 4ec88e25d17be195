/*
 * Carries out the till's commands on the fiscal register: drawer, fiscal closing, reprint, fiscal
 * memory report and display. Most commands first ask ModoRegistratore(): 0 means nothing is done,
 * 1 calls the driver through front(), and otherwise records are written to the exchange file. Two
 * small wrappers, one for each path, show a RuntimeError and reduce the outcome to true or false.
 * The closing and the memory report need several steps and handle their errors themselves.
 */
#include "register/RegisterCommands.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "register/Base.h"
#include "register/ExchangeRecords.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterHost.h"

#include <QFile>

namespace bn {

namespace {

// Throws when there is no host or no register object, so the lambdas need no null checks; their
// wrappers show the error.
RegCassa& front() {
    RegisterHost* host = registerHost();
    RegCassa* reg = host ? host->reg() : nullptr;
    if (!reg) throw RuntimeError::standard(err::ObjectNotSet);
    return *reg;
}

// A driver call of a command: the register's answer, or false after
// showing the failure.
template <class F> bool alRegistratore(F&& call, const char* procedura) {
    try {
        // Any code other than Fatto, busy (200) included, gives false without a message; only a
        // thrown RuntimeError is shown here.
        return call() == rdc::Fatto;
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura ") + QString::fromLatin1(procedura));
        return false;
    }
}

// One record into the exchange file (opened when none is), then handed over.
template <class F> bool comandoSuFile(int16_t numero, F&& record, const char* procedura) {
    try {
        // If an exchange is already open the record joins it, and ChiudiScontrino below then
        // closes that same exchange.
        if (!ScambioAperto() && !ApriScontrino(numero)) return false;
        const bool scritto = record();
        if (!scritto) return false;
        return ChiudiScontrino(numero);
    } catch (const RuntimeError& e) {
        AbbandonaScontrino();
        MostraErrore(e, QStringLiteral("Procedura ") + QString::fromLatin1(procedura));
        return false;
    }
}

// Writes a line in which only the code says anything; the other fields are left at their defaults.
// The callers here use 6 for the drawer, 3 for the VAT journal, 2 for the fiscal closing and 0
// after a fiscal memory record.
bool scriviRecord(int32_t codice, int16_t numero) {
    float quantita = 0;
    Currency prezzo;
    float sconto = 0;
    QString testo;
    QString codiceTesto;
    return ScriviRigaScontrino(numero, quantita, prezzo, sconto, codiceTesto, codice, testo);
}

} // namespace

bool ApriCassetto(int16_t& NumeroRDC) {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return false;
    bool esito = false;
    if (modo == 1) {
        esito = alRegistratore([] { return front().InviaAperturaCassetto(); }, "ApriCassetto");
    } else {
        esito = comandoSuFile(
            NumeroRDC, [NumeroRDC] { return scriviRecord(6, NumeroRDC); }, "ApriCassetto");
    }
    // Reached after success and failure alike, because the wrappers turn a RuntimeError into
    // false.
    NascondiOccupato();
    return esito;
}

bool ChiusuraFiscale(int16_t& NumeroRDC) {
    if (chiediRegistratore(QStringLiteral("confermi chiusura fiscale per la cassa n. ") +
                               QString::number(NumeroRDC) + QStringLiteral(" ?"),
                           292, QStringLiteral("chiusure")) != mb::Yes)
        return false;
    // With the register off in the settings the operator closes it by hand, and the answer true
    // lets the caller go on as after a normal closing.
    if (!RegistratoreAbilitato(NumeroRDC)) {
        chiediRegistratore(QStringLiteral("effettuare la chiusura manuale del registratore di cassa"), 8,
                           QString());
        return true;
    }
    // A receipt the till left open on the register keeps it from its Z:
    // the operator closes it there first.
    if (ModoRegistratore() == 1 && !ConfermaScontrinoChiuso()) {
        chiediRegistratore(Traduci(QStringLiteral("Chiusura fiscale non effettuata: chiudere o annullare sul "
                                                  "registratore lo scontrino rimasto aperto, poi ripetere la "
                                                  "chiusura.")),
                           8, QString());
        return false;
    }
    bool fatto = false;
    int32_t esito = 0;
    try {
        const bool giornale = Val(read(cfg::ReportIVA::CONFIG)) != 0;
        // The journal goes before the closing, and if it fails the closing is not sent. With the
        // setting at 0, record 3 is skipped and only record 2 is written.
        if (!giornale || scriviRecord(3, NumeroRDC)) {
            if (scriviRecord(2, NumeroRDC)) {
                // In mode 2 the closing counts as done only when ChiudiScontrino also succeeds;
                // otherwise the accepted record is enough.
                fatto = ModoRegistratore() != 2 || ChiudiScontrino(NumeroRDC);
            }
        }
        // Read right after the records, before anything else can use the register. After an
        // exception it stays 0.
        esito = UltimoEsitoRegistratore();
    } catch (const RuntimeError&) {
        fatto = false;
    }
    if (!fatto) {
        if (ModoRegistratore() == 2) AbbandonaScontrino();
        // What the register said of it, and what to do.
        const QString motivo = ModoRegistratore() == 1 ? SpiegaEsitoRegistratore(esito) : QString();
        chiediRegistratore(QStringLiteral("errore nella chiusura di cassa") +
                               (motivo.isEmpty() ? QString()
                                                 : QStringLiteral(": ") + motivo + QStringLiteral(", ") +
                                                       Traduci(QStringLiteral("poi ripetere la chiusura fiscale."))),
                           8, QString());
    }
    return fatto;
}

bool RistampaUltimoScontrino() {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return false;
    bool esito = false;
    if (modo == 1) {
        esito = alRegistratore(
            [] {
                // The zero date and number 0 name no particular receipt.
                QDateTime data = dataZero();
                int16_t numero = 0;
                return front().RistampaScontrino(data, numero);
            },
            "RistampaUltimoScontrino");
    } else {
        esito = comandoSuFile(
            gNumeroRDC, [] { return ScriviRecordScambio(recordRistampa()); }, "RistampaUltimoScontrino");
    }
    NascondiOccupato();
    return esito;
}

bool RichiediMemoriaFiscale(int32_t Tipo, QDateTime& DataInizio, QDateTime& DataFine, int32_t& NumeroInizio,
                            int32_t& NumeroFine) {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return false;
    try {
        int16_t numero = gNumeroRDC;
        if (!ScambioAperto() && !ApriScontrino(numero)) {
            chiediRegistratore(QStringLiteral("Modulo registratore di cassa impegnato"), 8, QString());
            return false;
        }
        if (modo == 1) {
            // StampaDGFE takes references: the copy keeps a change of the type from the caller,
            // while dates and numbers are the caller's own variables and can come back changed.
            int32_t tipo = Tipo;
            return front().StampaDGFE(tipo, DataInizio, DataFine, NumeroInizio, NumeroFine) == rdc::Fatto;
        }
        // Two records are needed, the request and then a line with code 0. Unlike comandoSuFile,
        // this does not call ChiudiScontrino itself.
        if (!ScriviRecordScambio(recordMemoriaFiscale(Tipo, DataInizio, DataFine, NumeroInizio, NumeroFine)))
            return false;
        return scriviRecord(0, numero);
    } catch (const RuntimeError& e) {
        if (modo == 2) AbbandonaScontrino();
        MostraErrore(e, QStringLiteral("Procedura RichiediMemoriaFiscale"));
        return false;
    }
}

// Each accented letter is replaced by one plain letter, so the length does not change: "Così è"
// becomes "Cosi e". Capitals with accents are left as they are.
QString testoDisplay(const QString& testo) {
    QString text = testo;
    text.replace(u'à', u'a');
    text.replace(u'è', u'e');
    text.replace(u'é', u'e');
    text.replace(u'ì', u'i');
    text.replace(u'ò', u'o');
    text.replace(u'ù', u'u');
    return text;
}

QString rigaTotaleDisplay(const QString& importo) {
    // Right-aligns the amount in 13 places, so with "TOTALE " the line is always 20 characters.
    // "12,50" gets 8 spaces in front; an amount of 15 characters loses its first two.
    const QString padded = QString(13, u' ') + importo;
    return QStringLiteral("TOTALE ") + padded.right(13);
}

bool DisplayTotale(QString Testo, QString Importo) {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return false;
    // Only the text loses its accents; the amount is just aligned.
    QString riga1 = testoDisplay(Testo);
    QString riga2 = rigaTotaleDisplay(Importo);
    bool esito = false;
    if (modo == 1) {
        esito = alRegistratore(
            [&] {
                int16_t d = 3;
                return front().Display(riga1, riga2, d);
            },
            "DisplayTotale");
    } else {
        esito = comandoSuFile(
            gNumeroRDC, [&] { return ScriviRecordScambio(recordDisplay(riga1, riga2)); }, "DisplayTotale");
    }
    NascondiOccupato();
    return esito;
}

// The register number is ignored: one setting decides for all of them. "1" or "2" gives true, "0"
// or "-1" false.
bool RegistratoreAbilitato(int16_t) {
    const QString stato = read(cfg::RDC::Stato);
    return stato == QLatin1String("1") || Val(stato) > 0;
}

} // namespace bn
