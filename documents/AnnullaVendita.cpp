#include "documents/AnnullaVendita.h"

#include "base/Currency.h"
#include "base/FileWriter.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/Numeratore.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "register/Base.h"
#include "register/ExchangeResults.h"
#include "register/ReceiptDispatcher.h"
#include "shell/frmLocked.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

namespace bn {

namespace {

QString contatoreFattura(const QString& lettera) {
    if (lettera == gLetteraleFatture) return QStringLiteral("NUMFAT");
    if (lettera == gLetteraleFattDiff) return QStringLiteral("NUMFATDIF");
    if (lettera == gLetteraleFattTaxFree) return QStringLiteral("NUMFATTF");
    return QString();
}

EffettiVendita& effettiInstallati() {
    static EffettiVendita e;
    return e;
}

// The header as the transaction reads it.
struct Testata {
    QString tipo, lettera, causale, stato, nomeFile, dataDoc;
    int64_t numero = 0;
    int64_t chiusura = 0;
    // The register's reply was stored (the register printed the document).
    bool rispostaRegistratore = false;
    int64_t scAss = 0;
    int64_t numeroRdc = 0; // the register that printed it; 0 when not stored
    // A return voucher against a receipt, issued without the register: it
    // refers to the receipt's id but has no receipt number of its own.
    bool buonoSenzaRegistratore = false;
    // A return that paid goods back against a receipt (no voucher).
    bool rimborso = false;
};

std::optional<Testata> leggiTestata(db::Connection& conn, int32_t id) {
    db::Recordset t;
    t.open(QStringLiteral("SELECT TV_TIPODOC, TV_NUMDOC, TV_LETDOC, TV_DATDOC, TV_CHIUSURA, TV_CAUSALE, TV_STATO, "
                          "TV_SC_ASS, TV_NOMEFATELE, TV_RIFID, TV_RIFNUMDOC, TV_NUMRDC FROM MOVIMENTI_TESTATE WHERE "
                          "TV_CODPV=? AND TV_ID=?"),
           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
    if (t.eof()) return std::nullopt;
    Testata h;
    h.tipo = t.text(QStringLiteral("TV_TIPODOC"));
    h.numero = t.integer(QStringLiteral("TV_NUMDOC"));
    h.lettera = t.text(QStringLiteral("TV_LETDOC"));
    const QDateTime data = t.dateTime(QStringLiteral("TV_DATDOC"));
    h.dataDoc = data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    h.chiusura = t.integer(QStringLiteral("TV_CHIUSURA"));
    h.rispostaRegistratore = !t.value(QStringLiteral("TV_CHIUSURA")).isNull();
    h.causale = t.text(QStringLiteral("TV_CAUSALE"));
    h.stato = t.text(QStringLiteral("TV_STATO"));
    h.scAss = t.integer(QStringLiteral("TV_SC_ASS"));
    h.nomeFile = t.text(QStringLiteral("TV_NOMEFATELE"));
    h.numeroRdc = t.integer(QStringLiteral("TV_NUMRDC"));
    h.buonoSenzaRegistratore = h.tipo == QLatin1String("B") && t.integer(QStringLiteral("TV_RIFID")) > 0 &&
                               t.integer(QStringLiteral("TV_RIFNUMDOC")) <= 0;
    h.rimborso = h.tipo == QLatin1String("B") && t.integer(QStringLiteral("TV_RIFNUMDOC")) > 0;
    return h;
}

QString dataTesto(const QVariant& v) {
    const QDateTime d = v.toDateTime().isValid()
                            ? v.toDateTime()
                            : QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// What other documents hold of this one, which its cancellation would
// leave wrong: the reason, empty when there is none.
QString impedimenti(db::Connection& conn, int32_t id, const Testata& h) {
    // A receipt a deferred invoice billed: the invoice bills its rows still.
    // An invoice that is no longer there bills nothing.
    if (h.stato == QLatin1String("F") && h.tipo != QLatin1String("F") && h.scAss > 0) {
        db::Recordset f;
        f.open(QStringLiteral("SELECT TV_NUMDOC, TV_LETDOC, TV_DATDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                              "TV_ID=? AND TV_TIPODOC='F'"),
               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, static_cast<qlonglong>(h.scAss)});
        if (!f.eof())
            return Traduci(QStringLiteral("Il documento è stato fatturato con la fattura n.")) + QLatin1Char(' ') +
                   QString::number(f.integer(QStringLiteral("TV_NUMDOC"))) + f.text(QStringLiteral("TV_LETDOC")) +
                   QLatin1Char(' ') + Traduci(QStringLiteral("del")) + QLatin1Char(' ') +
                   dataTesto(f.value(QStringLiteral("TV_DATDOC"))) + QStringLiteral(": ") +
                   Traduci(QStringLiteral("annullare prima la fattura."));
    }
    // Returns against it: what they gave back rests on this document.
    db::Recordset r;
    r.open(QStringLiteral("SELECT TV_TIPODOC, TV_NUMDOC, TV_DATDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                          "TV_RIFID=? AND TV_ID<>? ORDER BY TV_ID"),
           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id, id});
    QStringList resi;
    for (; !r.eof(); r.moveNext()) {
        const QString data = dataTesto(r.value(QStringLiteral("TV_DATDOC")));
        resi << (r.text(QStringLiteral("TV_TIPODOC")) == QLatin1String("V")
                     ? Traduci(QStringLiteral("reso sospeso del")) + QLatin1Char(' ') + data
                     : Traduci(QStringLiteral("reso n.")) + QLatin1Char(' ') +
                           QString::number(r.integer(QStringLiteral("TV_NUMDOC"))) + QLatin1Char(' ') +
                           Traduci(QStringLiteral("del")) + QLatin1Char(' ') + data);
    }
    if (!resi.isEmpty())
        return Traduci(QStringLiteral("Al documento fanno riferimento dei resi")) + QStringLiteral(" (") +
               resi.join(QStringLiteral(", ")) + QStringLiteral("): ") +
               Traduci(QStringLiteral("annullare prima i resi."));
    // A credit of the document collected since: the money came in on the day
    // of the collection, whose rows stand on their own; deleting the sale
    // would leave that money with no goods sold.
    const int64_t incassati =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CASSA INNER JOIN RDC_TOTALI ON RDC_TOTALI.TOT_ID=CASSA.CA_TOTALE "
                                   "WHERE CA_CODPV=? AND CA_ID_VEN=? AND CA_TIPO='V' AND CA_PAGATO=? AND "
                                   "(TOT_PAGATO IS NULL OR TOT_PAGATO=?)"),
                    {gCodPV, id, true, false})
            .toLongLong();
    if (incassati > 0)
        return Traduci(QStringLiteral("Il credito del documento è già stato incassato: per restituire la merce "
                                      "emettere un reso o una nota di credito."));
    return QString();
}

// The receipt the RT register printed for a document, which its void names;
// or why the program cannot void it.
struct Stampato {
    bool stampato = false;
    int64_t numero = 0;
    int64_t chiusura = 0;
    QString motivo;
};

QString nonAnnullabile(const QString& perche) {
    return perche + QStringLiteral(": ") +
           Traduci(QStringLiteral("annullarlo sul registratore di cassa non è possibile da qui. Per restituire la "
                                  "merce emettere un reso o una nota di credito."));
}

// An exchange (goods paid by a return voucher, no goods given back) that an
// earlier version stored without the register's number of its receipt.
bool cambioSenzaNumero(db::Connection& conn, int32_t id) {
    const QVariantList chiave{gCodPV, id};
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND "
                                      "RV_TIPO='B'"),
                       chiave)
                   .toInt() > 0 &&
           conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND "
                                      "RV_TIPO IN ('A','M') AND RV_QUANTITA<0"),
                       chiave)
                   .toInt() == 0;
}

// Whether the register's fiscal closure of the receipt's day was made: a
// later closure of the same register holds documents, or the closure started
// this register's receipt counter again below the receipt's number.
bool giornataChiusa(db::Connection& conn, int64_t numero, int64_t chiusura) {
    const int rdc = gNumeroRDC;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                   "COALESCE(TV_NUMRDC,?)=? AND TV_CHIUSURA>?"),
                    {gCodPV, rdc, rdc, static_cast<qlonglong>(chiusura)})
            .toInt() > 0)
        return true;
    db::Recordset n;
    n.open(QStringLiteral("SELECT * FROM NUMERATORI"), conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    const int colonna = n.fieldIndex(colonnaNumeratore(tiponumeratore::Scontrini));
    return !n.eof() && colonna >= 0 && n.value(colonna).toLongLong() < numero;
}

Stampato documentoStampato(db::Connection& conn, int32_t id, const Testata& h) {
    Stampato s;
    if (!gModoRT) return s;
    if (h.tipo == QLatin1String("S")) {
        s.stampato = h.numero > 0;
        s.numero = h.numero;
    } else if (h.tipo == QLatin1String("F")) {
        // An invoice keeps the receipt the register printed for it.
        s.stampato = h.scAss > 0;
        s.numero = h.scAss;
        if (s.stampato && !h.rispostaRegistratore)
            s.motivo = nonAnnullabile(Traduci(QStringLiteral("Della fattura non è registrata la chiusura dello "
                                                             "scontrino n.")) +
                                      QLatin1Char(' ') + QString::number(h.scAss));
    } else if (h.tipo == QLatin1String("B")) {
        if (h.scAss > 0) {
            // An exchange: a sale paid by the voucher, with its own receipt.
            s.stampato = true;
            s.numero = h.scAss;
        } else if (h.rispostaRegistratore && !h.buonoSenzaRegistratore && h.numero > 0) {
            if (cambioSenzaNumero(conn, id)) {
                s.motivo = nonAnnullabile(Traduci(QStringLiteral("Del cambio con buono non è registrato il "
                                                                 "numero dello scontrino")));
            } else {
                s.stampato = true;
                s.numero = h.numero;
            }
        }
    }
    s.chiusura = h.chiusura;
    if (!s.stampato || !s.motivo.isEmpty()) return s;
    // Only the register that printed it can void it, in the day it is in.
    if (h.numeroRdc > 0 && h.numeroRdc != gNumeroRDC) {
        s.motivo = Traduci(QStringLiteral("Il documento è stato emesso dal registratore di cassa n.")) +
                   QLatin1Char(' ') + QString::number(h.numeroRdc) + QStringLiteral(": ") +
                   Traduci(QStringLiteral("annullarlo dalla cassa di quel registratore."));
    } else if (giornataChiusa(conn, s.numero, s.chiusura)) {
        s.motivo = Traduci(QStringLiteral("Lo scontrino n.")) + QLatin1Char(' ') + QString::number(s.numero) +
                   QLatin1Char(' ') + Traduci(QStringLiteral("è della chiusura fiscale n.")) + QLatin1Char(' ') +
                   QString::number(s.chiusura) + QStringLiteral(", ") +
                   Traduci(QStringLiteral("già eseguita: il registratore non lo può più annullare. Per "
                                          "restituire la merce emettere un reso."));
    }
    return s;
}

// The note of the voids sent to the register and not yet recorded, one a
// line: the document's id, receipt number, closure and date.
QString voceAnnullo(int32_t id, const VenditaDaAnnullare& d) {
    return QStringLiteral("%1|%2|%3|%4").arg(id).arg(d.numDoc).arg(static_cast<qlonglong>(d.chiusura)).arg(d.dataDoc);
}

QStringList leggiNotaAnnulli() {
    QFile file(fileAnnulliDaRegistrare());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList righe;
    for (const QString& r : QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n')))
        if (!r.trimmed().isEmpty()) righe << r.trimmed();
    return righe;
}

bool scriviNotaAnnulli(const QStringList& righe, QString* errore = nullptr) {
    return ScriviAnnulliDaRegistrare(righe, errore);
}

void togliDallaNota(const QString& voce) {
    QStringList righe = leggiNotaAnnulli();
    if (righe.removeAll(voce) > 0) scriviNotaAnnulli(righe);
}

// A void of this receipt was sent before and never recorded (the program
// stopped, or the commit failed, after the register took it): the register
// refuses it now. The operator, who has the register's paper at hand, says
// whether it was voided.
bool annulloGiaFatto(const VenditaDaAnnullare& d, const QString& risposta) {
    if (!gMsg) return false;
    const QString testo =
        Traduci(QStringLiteral("Un annullo dello scontrino n.")) + QLatin1Char(' ') + QString::number(d.numDoc) +
        QStringLiteral(" (") + Traduci(QStringLiteral("chiusura")) + QLatin1Char(' ') +
        QString::number(static_cast<qlonglong>(d.chiusura)) + QStringLiteral(") ") +
        Traduci(QStringLiteral("era già stato inviato al registratore di cassa, senza essere registrato "
                               "nell'archivio. Il registratore ora lo rifiuta")) +
        (risposta.isEmpty() ? QString() : QStringLiteral(": ") + risposta) + QStringLiteral(".\n\n") +
        Traduci(QStringLiteral("Il registratore ha stampato l'annullo di questo scontrino?"));
    return gMsg->MsgBox(testo, 260) == 6;
}

enum class Scritto { Fatto, Scomparso, Rifiutato };

// Everything but the void and the commit: the checks first, then the writes.
Scritto scrivi(db::Connection& conn, int32_t id, const Testata& h, const EffettiVendita& effetti, QString& motivo) {
    const QVariantList chiave{gCodPV, id};
    const bool vendita = h.causale == QLatin1String("VE");
    motivo = impedimenti(conn, id, h);
    if (motivo.isEmpty() && vendita)
        motivo = effetti.verifica && effetti.annulla
                     ? effetti.verifica(conn, id)
                     : Traduci(QStringLiteral("Annullamento delle vendite non disponibile"));
    if (!motivo.isEmpty()) return Scritto::Rifiutato;

    if (h.tipo == QLatin1String("F")) {
        const QString colonna = contatoreFattura(h.lettera);
        if (!colonna.isEmpty())
            conn.execute(QStringLiteral("UPDATE NUMERATORI SET %1=? WHERE COALESCE(%1,0)=?").arg(colonna),
                         {static_cast<qlonglong>(h.numero - 1), static_cast<qlonglong>(h.numero)});
    }
    // The documents it billed are open again: delivery notes, and the
    // receipts of a deferred invoice as their save left them.
    conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL, TV_SC_ASS=0 WHERE TV_CODPV=? AND "
                       "TV_TIPODOC='D' AND TV_SC_ASS=? AND TV_STATO='F'"),
        chiave);
    conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL, TV_SC_ASS=-1 WHERE TV_CODPV=? AND "
                       "TV_TIPODOC='S' AND TV_SC_ASS=? AND TV_STATO='F'"),
        chiave);
    if (vendita) return effetti.annulla(conn, id) ? Scritto::Fatto : Scritto::Scomparso;
    // An invoice of other documents moved no stock and took no voucher:
    // its rows copy theirs.
    conn.execute(QStringLiteral("DELETE FROM CASSA WHERE CA_CODPV=? AND CA_ID_VEN=?"), chiave);
    conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"), chiave);
    if (conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), chiave) != 1)
        return Scritto::Scomparso;
    return Scritto::Fatto;
}

} // namespace

QString fileAnnulliDaRegistrare() {
    return gDataPath + QStringLiteral("annullidaregistrare%1.txt").arg(gNumeroRDC);
}

bool ScriviAnnulliDaRegistrare(const QStringList& voci, QString* errore) {
    const QString nome = fileAnnulliDaRegistrare();
    if (voci.isEmpty()) return !QFile::exists(nome) || QFile::remove(nome);
    return writeWholeFile(nome, (voci.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(),
                          FileAccess::AsFolder, errore);
}

void AvvisaAnnulliDaRegistrare(db::Connection& conn) {
    // Told once a run: the till goes on, and the note stays until the
    // cancellation is completed.
    static QSet<QString> detti; // by data folder and void
    const QStringList nota = leggiNotaAnnulli();
    if (nota.isEmpty()) return;
    QStringList restano, daDire;
    for (const QString& voce : nota) {
        const QStringList parti = voce.split(QLatin1Char('|'));
        bool ok = false;
        const qlonglong id = parti.value(0).toLongLong(&ok);
        bool presente = true; // unreadable, or not known to be gone: kept
        if (ok) {
            try {
                presente =
                    conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                               "TV_ID=?"),
                                {gCodPV, id})
                        .toInt() > 0;
            } catch (const RuntimeError&) {
                conn.clearErrors();
            }
        }
        if (!presente) continue;
        restano << voce;
        if (detti.contains(gDataPath + voce)) continue;
        detti.insert(gDataPath + voce);
        daDire << Traduci(QStringLiteral("scontrino n.")) + QLatin1Char(' ') + parti.value(1) +
                      QStringLiteral(" (") + Traduci(QStringLiteral("chiusura")) + QLatin1Char(' ') +
                      parti.value(2) + QStringLiteral(", ") + parti.value(3) + QLatin1Char(')');
    }
    if (restano.size() != nota.size()) scriviNotaAnnulli(restano);
    if (daDire.isEmpty() || !gMsg) return;
    gMsg->MsgBox(
        Traduci(QStringLiteral("Attenzione: l'annullo di questi scontrini è stato inviato al registratore "
                               "di cassa, ma l'annullamento del documento non risulta registrato "
                               "nell'archivio:")) +
            QStringLiteral("\n\n") + daDire.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
            Traduci(QStringLiteral("Controllare sulla carta del registratore se l'annullo è stato stampato "
                                   "e ripetere l'annullamento del documento da \"visual./annulla vendite\" "
                                   "per completarlo.")),
        8);
}

QString fileFatturaElettronica(const QString& nome) {
    if (nome.isEmpty() || nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) ||
        nome == QLatin1String("..") || nome == QLatin1String("."))
        return QString();
    return QDir(gDataPath).filePath(QStringLiteral("DOCUMENTIELETTRONICI/") + nome + QStringLiteral(".xml"));
}

EsitoStorno stornoSuRegistratore(const VenditaDaAnnullare& v) {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return {true, QString()};
    int16_t n = gNumeroRDC;
    if (!ApriScontrino(n))
        return {false,
                Traduci(QStringLiteral("Il registratore di cassa non risponde: lo scontrino non è stato "
                                       "annullato."))};
    float quantita = static_cast<float>(v.chiusura);
    Currency prezzo = Currency::fromDouble(static_cast<double>(v.numDoc));
    float sconto = 0;
    QString reparto;
    int32_t operazione = 13;
    QString data = v.dataDoc;
    bool ok = false;
    // Whether the void may have reached the register although it was not
    // confirmed: a time-out, a connection cut, a register program that took
    // it and never answered.
    bool incerto = false;
    try {
        ok = ScriviRigaScontrino(n, quantita, prezzo, sconto, reparto, operazione, data);
        incerto = !ok && UltimoEsitoRegistratore() == rdc::TimeOut;
        // A register that opens the void as a document books it only when it
        // is closed: the void is done once the closing is.
        if (ok && modo == 1 && DocumentoAperto()) {
            float zero = 0;
            Currency nessuno;
            float nessunoSconto = 0;
            QString vuoto, testo;
            int32_t chiusura = 0;
            n = gNumeroRDC;
            ok = ScriviRigaScontrino(n, zero, nessuno, nessunoSconto, vuoto, chiusura, testo);
            incerto = !ok && UltimoEsitoRegistratore() == rdc::TimeOut;
        }
        n = gNumeroRDC;
        const bool consegnato = ChiudiScontrino(n);
        if (modo != 1) {
            incerto = ok && consegnato;
            ok = ok && consegnato && CheckRDCSync();
            incerto = incerto && !ok;
        }
    } catch (const NonOfferta& e) {
        // The driver has no such command: nothing went out.
        AbbandonaScontrino();
        return {false, e.description()};
    } catch (const RuntimeError& e) {
        AbbandonaScontrino();
        return {false, e.description(), true};
    }
    if (ok) return {true, QString()};
    if (modo == 1) AbbandonaScontrino();
    return {
        false,
        (incerto
             ? Traduci(QStringLiteral("Il registratore di cassa non ha confermato l'annullo dello scontrino"))
             : Traduci(QStringLiteral("Il registratore di cassa ha rifiutato l'annullo dello scontrino"))) +
            (modo == 1 ? QStringLiteral(" (") + QString::number(UltimoEsitoRegistratore()) + QLatin1Char(')')
                       : QString()),
        incerto};
}

ServiziAnnullo serviziAnnulloPredefiniti() {
    return {[](db::Connection& c, const QString& elenco) { return frmLocked::LockTables(c, elenco); },
            stornoSuRegistratore};
}

void impostaEffettiVendita(EffettiVendita effetti) {
    effettiInstallati() = std::move(effetti);
}

const EffettiVendita& effettiVendita() {
    return effettiInstallati();
}

RisultatoAnnullo annullaVendita(db::Connection& conn, const VenditaDaAnnullare& v, bool autorizzato,
                                const ServiziAnnullo& servizi) {
    RisultatoAnnullo r;
    // Checked here too: a disabled key is not the only guard.
    if (!autorizzato) {
        r.esito = EsitoAnnullo::NonAutorizzato;
        r.messaggio = Traduci(QStringLiteral("Operazione riservata all'amministratore o al supervisore"));
        return r;
    }
    if (!servizi.blocca(conn, kTabelleAnnullo)) {
        r.esito = EsitoAnnullo::Rinunciata;
        return r;
    }
    const auto scomparsa = [&r] {
        r.esito = EsitoAnnullo::Scomparsa;
        r.messaggio =
            Traduci(QStringLiteral("Il documento non esiste più: è stato annullato da un'altra postazione"));
    };
    QString nomeFile;
    QString voceNota; // the void noted as sent and not yet recorded
    bool stornata = false;
    try {
        db::AtomicTransaction t(conn);
        // The header's row first: a second workstation cancelling the same
        // sale waits here and then finds it gone.
        std::optional<Testata> h;
        if (conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_SC_ASS=TV_SC_ASS WHERE TV_CODPV=? AND "
                                        "TV_ID=?"),
                         {gCodPV, v.id}) > 0)
            h = leggiTestata(conn, v.id);
        const Stampato stampato = h ? documentoStampato(conn, v.id, *h) : Stampato{};
        QString motivo = stampato.motivo;
        const Scritto scritto = !h                  ? Scritto::Scomparso
                                : !motivo.isEmpty() ? Scritto::Rifiutato
                                                    : scrivi(conn, v.id, *h, servizi.effetti, motivo);
        if (scritto == Scritto::Scomparso) {
            scomparsa();
        } else if (scritto == Scritto::Rifiutato) {
            r.esito = EsitoAnnullo::Rifiutata;
            r.messaggio = motivo;
        } else {
            nomeFile = h->nomeFile;
            r.buono = h->tipo == QLatin1String("B") && !h->rimborso;
            bool procedi = true;
            if (stampato.stampato) {
                // The register voids the receipt it printed, as stored.
                VenditaDaAnnullare documento = v;
                documento.tipoDoc = h->tipo;
                documento.numDoc = stampato.numero;
                documento.letDoc = h->lettera;
                documento.dataDoc = h->dataDoc;
                documento.chiusura = static_cast<double>(stampato.chiusura);
                // Noted before it goes: a void the register makes and the
                // archive does not record is completed when tried again.
                const QString voce = voceAnnullo(v.id, documento);
                QStringList nota = leggiNotaAnnulli();
                const bool ripresa = nota.contains(voce);
                if (!ripresa) {
                    nota << voce;
                    QString errore;
                    if (!scriviNotaAnnulli(nota, &errore)) {
                        procedi = false;
                        r.esito = EsitoAnnullo::Errore;
                        r.messaggio =
                            errore + QStringLiteral(": ") +
                            Traduci(QStringLiteral("l'annullo non è stato inviato al registratore di "
                                                   "cassa."));
                    }
                }
                if (procedi) {
                    voceNota = voce;
                    EsitoStorno s = servizi.storno ? servizi.storno(documento) : EsitoStorno{true, QString()};
                    if (!s.confermato && ripresa && annulloGiaFatto(documento, s.messaggio)) s.confermato = true;
                    if (!s.confermato) {
                        procedi = false;
                        r.esito = EsitoAnnullo::StornoRifiutato;
                        r.messaggio = s.messaggio;
                        // Refused, nothing was voided: the note goes, unless
                        // an earlier void of it is still unaccounted for. A
                        // void whose answer was lost may have been made: it
                        // stays, and the next try asks about it.
                        if (s.incerto)
                            r.messaggio +=
                                QStringLiteral("\n") +
                                Traduci(QStringLiteral("Il registratore di cassa potrebbe aver annullato lo "
                                                       "scontrino: controllarne la carta e ripetere "
                                                       "l'annullamento del documento per completarlo."));
                        else if (!ripresa)
                            togliDallaNota(voce);
                        voceNota.clear();
                    } else {
                        stornata = true;
                    }
                }
            }
            if (procedi) {
                t.commit();
                r.esito = EsitoAnnullo::Annullata;
            }
        }
    } catch (const RuntimeError& e) {
        r.esito = stornata ? EsitoAnnullo::StornataNonAnnullata : EsitoAnnullo::Errore;
        r.messaggio =
            stornata ? Traduci(QStringLiteral("Lo scontrino è stato annullato sul registratore di cassa, "
                                              "ma il documento non è stato eliminato: ")) +
                           e.description() + QStringLiteral("\n") +
                           Traduci(QStringLiteral("Ripetere l'annullamento del documento per completarlo."))
                     : e.description();
    }
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError&) {
    }
    if (r.esito == EsitoAnnullo::Annullata) {
        if (!voceNota.isEmpty()) togliDallaNota(voceNota);
        const QString file = fileFatturaElettronica(nomeFile);
        if (!file.isEmpty() && QFileInfo(file).isFile()) QFile::remove(file);
    }
    return r;
}

} // namespace bn
