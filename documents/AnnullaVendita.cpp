#include "documents/AnnullaVendita.h"

#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "register/ExchangeResults.h"
#include "register/ReceiptDispatcher.h"
#include "shell/frmLocked.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    int64_t scAss = 0;
    // A return voucher against a receipt, issued without the register: it
    // refers to the receipt's id but has no receipt number of its own.
    bool buonoSenzaRegistratore = false;
};

std::optional<Testata> leggiTestata(db::Connection& conn, int32_t id) {
    db::Recordset t;
    t.open(QStringLiteral("SELECT TV_TIPODOC, TV_NUMDOC, TV_LETDOC, TV_DATDOC, TV_CHIUSURA, TV_CAUSALE, TV_STATO, "
                          "TV_SC_ASS, TV_NOMEFATELE, TV_RIFID, TV_RIFNUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                          "TV_ID=?"),
           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
    if (t.eof()) return std::nullopt;
    Testata h;
    h.tipo = t.text(QStringLiteral("TV_TIPODOC"));
    h.numero = t.integer(QStringLiteral("TV_NUMDOC"));
    h.lettera = t.text(QStringLiteral("TV_LETDOC"));
    const QDateTime data = t.dateTime(QStringLiteral("TV_DATDOC"));
    h.dataDoc = data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    h.chiusura = t.integer(QStringLiteral("TV_CHIUSURA"));
    h.causale = t.text(QStringLiteral("TV_CAUSALE"));
    h.stato = t.text(QStringLiteral("TV_STATO"));
    h.scAss = t.integer(QStringLiteral("TV_SC_ASS"));
    h.nomeFile = t.text(QStringLiteral("TV_NOMEFATELE"));
    h.buonoSenzaRegistratore = h.tipo == QLatin1String("B") && t.integer(QStringLiteral("TV_RIFID")) > 0 &&
                               t.integer(QStringLiteral("TV_RIFNUMDOC")) <= 0;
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
    return QString();
}

// A document the RT register printed: a receipt or a return with its number.
bool stampatoDalRegistratore(const Testata& h) {
    return gModoRT && (h.tipo == QLatin1String("S") || h.tipo == QLatin1String("B")) && h.numero > 0 &&
           !h.buonoSenzaRegistratore;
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
    try {
        ok = ScriviRigaScontrino(n, quantita, prezzo, sconto, reparto, operazione, data);
        n = gNumeroRDC;
        const bool consegnato = ChiudiScontrino(n);
        if (modo != 1) ok = ok && consegnato && CheckRDCSync();
    } catch (const RuntimeError& e) {
        AbbandonaScontrino();
        return {false, e.description()};
    }
    if (ok) return {true, QString()};
    if (modo == 1) AbbandonaScontrino();
    return {false,
            Traduci(QStringLiteral("Il registratore di cassa ha rifiutato l'annullo dello scontrino")) +
                (modo == 1
                     ? QStringLiteral(" (") + QString::number(UltimoEsitoRegistratore()) + QLatin1Char(')')
                     : QString())};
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
        QString motivo;
        const Scritto scritto = h ? scrivi(conn, v.id, *h, servizi.effetti, motivo) : Scritto::Scomparso;
        if (scritto == Scritto::Scomparso) {
            scomparsa();
        } else if (scritto == Scritto::Rifiutato) {
            r.esito = EsitoAnnullo::Rifiutata;
            r.messaggio = motivo;
        } else {
            nomeFile = h->nomeFile;
            bool procedi = true;
            if (stampatoDalRegistratore(*h)) {
                // The register voids the document it printed, as stored.
                VenditaDaAnnullare stampato = v;
                stampato.tipoDoc = h->tipo;
                stampato.numDoc = h->numero;
                stampato.letDoc = h->lettera;
                stampato.dataDoc = h->dataDoc;
                stampato.chiusura = static_cast<double>(h->chiusura);
                const EsitoStorno s =
                    servizi.storno ? servizi.storno(stampato) : EsitoStorno{true, QString()};
                if (!s.confermato) {
                    procedi = false;
                    r.esito = EsitoAnnullo::StornoRifiutato;
                    r.messaggio = s.messaggio;
                } else {
                    stornata = true;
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
                           e.description()
                     : e.description();
    }
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError&) {
    }
    if (r.esito == EsitoAnnullo::Annullata) {
        const QString file = fileFatturaElettronica(nomeFile);
        if (!file.isEmpty() && QFileInfo(file).isFile()) QFile::remove(file);
    }
    return r;
}

} // namespace bn
