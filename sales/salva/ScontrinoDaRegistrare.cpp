// The note of a receipt closed on the register and not yet stored.
#include "sales/salva/ScontrinoDaRegistrare.h"

#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "base/FileWriter.h"
#include "base/VbFormat.h"
#include "db/Connection.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace bn {

namespace {

// The line the program finds the stored sale by; not translated.
const QString kRiferimento = QStringLiteral("Rif. archivio:");
const QString kFormatoOra = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString fileLog() {
    return gDataPath + QStringLiteral("scontrininonregistrati.txt");
}

} // namespace

QString fileScontrinoDaRegistrare() {
    return gDataPath + QStringLiteral("scontrinodaregistrare%1.txt").arg(gNumeroRDC);
}

QString testoScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato) {
    QStringList righe;
    righe << Traduci(QStringLiteral("Scontrino non registrato")) + QStringLiteral(": ") +
                 Format(stato.adesso, QStringLiteral("dd/mm/yyyy hh.nn.ss"));
    // A receipt is stored under the register's number, the other kinds
    // under their own.
    const bool numeroRegistratore =
        stato.tipoDoc == QLatin1String("S") || rimborsoRT(vendita, stato.tipoDoc);
    QString documento = Traduci(QStringLiteral("Registratore")) + QStringLiteral(" ") +
                        QString::number(gNumeroRDC) + QStringLiteral(", ") + Traduci(QStringLiteral("documento")) +
                        QStringLiteral(" ") + stato.tipoDoc;
    if (!numeroRegistratore)
        documento += QStringLiteral(" ") + QString::number(stato.numeroDoc);
    else if (gNumeroUltimoScontrino > 0)
        documento += QStringLiteral(" ") + QString::number(gNumeroUltimoScontrino);
    righe << documento;
    if (gNumeroUltimoScontrino > 0)
        righe << Traduci(QStringLiteral("Scontrino")) + QStringLiteral(" ") + QString::number(gNumeroUltimoScontrino) +
                     QStringLiteral(", ") + Traduci(QStringLiteral("chiusura")) + QStringLiteral(" ") +
                     QString::number(gNumeroChiusura) +
                     (gMatricolaRDC.isEmpty() ? QString() : QStringLiteral(", ") + gMatricolaRDC);
    for (const RigaVendita& r : vendita.righe()) {
        if (r.tipo == TipoRiga::Commento) continue;
        righe << QStringLiteral("%1 %2 x %3 = %4")
                     .arg(r.codice, r.desBreve, CStr(r.quantita), Format(r.totale, gFormatoValuta));
    }
    righe << Traduci(QStringLiteral("Totale")) + QStringLiteral(" ") + Format(vendita.totale(), gFormatoValuta);
    for (size_t i = 1; i < stato.pagamenti.size(); ++i) {
        const PagamentoSalvato& p = stato.pagamenti[i];
        if (p.importo.isZero()) continue;
        QString descrizione =
            i < vendita.mPagDescrizioni.size() ? vendita.mPagDescrizioni[i].trimmed() : QString();
        if (descrizione.isEmpty()) descrizione = stato.nomiPagamenti.value(p.tipo);
        if (descrizione.isEmpty()) descrizione = Traduci(QStringLiteral("pagamento")) + QStringLiteral(" ") +
                                                 QString::number(p.tipo);
        righe << descrizione + QStringLiteral(" ") + Format(p.importo, gFormatoValuta) +
                     (p.rif > 0 ? QStringLiteral(" (n. %1)").arg(p.rif) : QString());
    }
    if (vendita.resto() > Currency())
        righe << Traduci(QStringLiteral("Resto")) + QStringLiteral(" ") + Format(vendita.resto(), gFormatoValuta);
    // The sale as the database would hold it: its id at its moment, its kind
    // and, once it is final, its number; the register it went to and, once
    // the register numbered its receipt, that receipt's closure.
    QString riferimento = kRiferimento + QStringLiteral(" ") + QString::number(stato.idVendita) +
                          QStringLiteral(" ") + stato.adesso.toString(kFormatoOra) + QStringLiteral(" ") +
                          stato.tipoDoc;
    if (!numeroRegistratore)
        riferimento += QStringLiteral(" ") + QString::number(stato.numeroDoc);
    else if (gNumeroUltimoScontrino > 0)
        riferimento += QStringLiteral(" ") + QString::number(gNumeroUltimoScontrino);
    riferimento += QStringLiteral(" R") + QString::number(gNumeroRDC);
    if (gNumeroUltimoScontrino > 0) riferimento += QStringLiteral(" C") + QString::number(gNumeroChiusura);
    righe << riferimento;
    return righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool ScriviScontrinoDaRegistrare(const Vendita& vendita, const StatoSalvataggio& stato, QString* errore) {
    // Whole or not at all, and as open as the data folder.
    return writeWholeFile(fileScontrinoDaRegistrare(), testoScontrinoDaRegistrare(vendita, stato).toUtf8(),
                          FileAccess::AsFolder, errore);
}

void RimuoviScontrinoDaRegistrare() { QFile::remove(fileScontrinoDaRegistrare()); }

QString LeggiScontrinoDaRegistrare() {
    QFile file(fileScontrinoDaRegistrare());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(64 * 1024)).trimmed();
}

namespace {

// The reference line of a note, as testoScontrinoDaRegistrare writes it.
struct Riferimento {
    qlonglong id = 0;
    QDateTime quando;
    QString tipo;
    std::optional<int> numero;
    int registratore = 0;
    // The closure of the receipt the register numbered; none when the
    // register gave no number (it may not have printed it at all).
    std::optional<int> chiusura;
    bool senzaRegistratore = false; // written by an earlier build
};

std::optional<Riferimento> leggiRiferimento(const QString& nota) {
    static const QRegularExpression riga(
        QRegularExpression::escape(kRiferimento) +
        QStringLiteral(" (\\d+) (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) ([A-Z])(?: (-?\\d+))?") +
        QStringLiteral("(?: R(\\d+))?(?: C(-?\\d+))?"));
    const QRegularExpressionMatch m = riga.match(nota);
    if (!m.hasMatch()) return std::nullopt;
    Riferimento r;
    r.id = m.captured(1).toLongLong();
    r.quando = QDateTime::fromString(m.captured(2), kFormatoOra);
    if (!r.quando.isValid()) return std::nullopt;
    r.tipo = m.captured(3);
    if (!m.captured(4).isEmpty()) r.numero = m.captured(4).toInt();
    // A note of an earlier build names no register: the file is this till's.
    r.senzaRegistratore = m.captured(5).isEmpty();
    r.registratore = r.senzaRegistratore ? static_cast<int>(gNumeroRDC) : m.captured(5).toInt();
    if (!m.captured(6).isEmpty()) r.chiusura = m.captured(6).toInt();
    return r;
}

// Whether the register gave the note's receipt a number: only then was it
// surely printed. A note of an earlier build tells it by a receipt's number.
bool numeratoDalRegistratore(const QString& nota) {
    const std::optional<Riferimento> r = leggiRiferimento(nota);
    if (!r) return true; // unreadable: told as a receipt to record, the safer way
    if (r->senzaRegistratore) return r->numero && r->tipo == QLatin1String("S");
    return r->chiusura.has_value();
}

} // namespace

bool ScontrinoNumerato(const QString& nota) {
    return numeratoDalRegistratore(nota);
}

QString AvvisoScontrinoSenzaNumero(const QString& nota) {
    // Without the register's number (the till stopped while the rows went
    // out, or before the register answered) the receipt may never have been
    // issued: recording it blindly would book money never taken.
    return Traduci(
               QStringLiteral("Attenzione: una vendita inviata al registratore non risulta registrata "
                              "nell'archivio, e il registratore non ne ha comunicato il numero: lo scontrino "
                              "potrebbe non essere stato emesso. Controllare l'ultimo scontrino stampato dal "
                              "registratore e registrare la vendita a mano solo se è quella:")) +
           QStringLiteral("\n\n") + nota;
}

bool ScontrinoRegistrato(db::Connection& conn, const QString& nota) {
    const std::optional<Riferimento> r = leggiRiferimento(nota);
    if (!r) return false;
    // The sale's id at its moment, its kind and its number, on its register:
    // an id a rolled-back sale had is taken again by the next one, perhaps in
    // the same second and with the same number on another till's register.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND "
                                 "TV_DATORA>=? AND TV_DATORA<=? AND TV_TIPODOC=? AND TV_NUMRDC=?");
    QVariantList valori{gCodPV, r->id, r->quando.addSecs(-1), r->quando.addSecs(1), r->tipo, r->registratore};
    if (r->numero) {
        sql += QStringLiteral(" AND TV_NUMDOC=?");
        valori << *r->numero;
    }
    // The kinds that store the closure of the receipt the register printed.
    if (r->chiusura &&
        QStringList{QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("F")}.contains(r->tipo)) {
        sql += QStringLiteral(" AND TV_CHIUSURA=?");
        valori << *r->chiusura;
    }
    try {
        return conn.scalar(sql, valori).toInt() > 0;
    } catch (const RuntimeError&) {
        // Not known to be stored: the operator is told.
        return false;
    }
}

bool ConservaScontrinoDaRegistrare(db::Connection& conn, QString* errore) {
    const QString testo = LeggiScontrinoDaRegistrare();
    if (testo.isEmpty()) return true;
    // A note of a sale stored after all has nothing left to tell.
    if (!ScontrinoRegistrato(conn, testo) &&
        !appendWhole(fileLog(), (testo + QStringLiteral("\r\n\r\n")).toUtf8(), FileAccess::AsFolder, errore))
        return false;
    RimuoviScontrinoDaRegistrare();
    return true;
}

void AvvisaScontrinoDaRegistrare(db::Connection& conn) {
    const QString testo = LeggiScontrinoDaRegistrare();
    if (testo.isEmpty()) return;
    // Stored after all (the till stopped between the commit and the note's
    // removal): nothing to record by hand.
    if (ScontrinoRegistrato(conn, testo)) {
        RimuoviScontrinoDaRegistrare();
        return;
    }
    if (gMsg)
        gMsg->MsgBox(
            numeratoDalRegistratore(testo)
                ? Traduci(QStringLiteral("Attenzione: uno scontrino emesso dal registratore non risulta "
                                         "registrato nell'archivio. Registrarlo a mano:")) +
                      QStringLiteral("\n\n") + testo
                : AvvisoScontrinoSenzaNumero(testo),
            8);
    // Into the log of receipts not recorded, then off: told once. A log that
    // cannot take it leaves the note, to be told again.
    ConservaScontrinoDaRegistrare(conn);
}

} // namespace bn
