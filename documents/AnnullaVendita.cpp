#include "documents/AnnullaVendita.h"

#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/AggiornaMagazzino.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "register/ExchangeResults.h"
#include "register/ReceiptDispatcher.h"
#include "shell/frmLocked.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace bn {

namespace {

QString contatoreFattura(const QString& lettera) {
    if (lettera == gLetteraleFatture) return QStringLiteral("NUMFAT");
    if (lettera == gLetteraleFattDiff) return QStringLiteral("NUMFATDIF");
    if (lettera == gLetteraleFattTaxFree) return QStringLiteral("NUMFATTF");
    return QString();
}

void liberaBuono(db::Connection& conn, int64_t numero) {
    conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL WHERE TV_CODPV=? AND TV_TIPODOC='B' AND "
                       "TV_NUMDOC=?"),
        {gCodPV, static_cast<qlonglong>(numero)});
}

struct RigaLetta {
    int64_t riga = 0;
    QString tipo, db, codice, spec1, spec2;
    double quantita = 0;
    int64_t codPromo = 0;
};

// Everything but the void and the commit; false when the header is gone.
bool scrivi(db::Connection& conn, const VenditaDaAnnullare& v, QString& nomeFile) {
    const QVariantList chiave{gCodPV, v.id};
    // The header's row first: a second workstation cancelling the same sale
    // waits here and then finds it gone.
    if (conn.execute(
            QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_SC_ASS=TV_SC_ASS WHERE TV_CODPV=? AND TV_ID=?"),
            chiave) == 0)
        return false;
    {
        db::Recordset t;
        t.open(QStringLiteral("SELECT TV_NOMEFATELE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"),
               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, chiave);
        if (t.eof()) return false;
        nomeFile =
            t.isNull(QStringLiteral("TV_NOMEFATELE")) ? QString() : t.text(QStringLiteral("TV_NOMEFATELE"));
    }
    if (v.tipoDoc == QLatin1String("F")) {
        const QString colonna = contatoreFattura(v.letDoc);
        if (!colonna.isEmpty())
            conn.execute(QStringLiteral("UPDATE NUMERATORI SET %1=? WHERE COALESCE(%1,0)=?").arg(colonna),
                         {static_cast<qlonglong>(v.numDoc - 1), static_cast<qlonglong>(v.numDoc)});
    }
    conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL, TV_SC_ASS=0 WHERE TV_CODPV=? AND "
                       "TV_TIPODOC='D' AND TV_SC_ASS=? AND TV_STATO='F'"),
        chiave);

    std::vector<RigaLetta> righe;
    {
        db::Recordset rs;
        rs.open(
            QStringLiteral("SELECT RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
                           "RV_CODPROMO FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, chiave);
        for (; !rs.eof(); rs.moveNext()) {
            auto t = [&](const char* c) {
                // Stock rows keep empty codes, never nulls.
                return rs.isNull(QLatin1String(c)) ? QStringLiteral("") : rs.text(QLatin1String(c));
            };
            righe.push_back({static_cast<int64_t>(rs.number(QStringLiteral("RV_RIGA"))), t("RV_TIPO"),
                             t("RV_DB"), t("RV_CODART"), t("RV_SPECIF1"), t("RV_SPECIF2"),
                             rs.number(QStringLiteral("RV_QUANTITA")),
                             static_cast<int64_t>(rs.number(QStringLiteral("RV_CODPROMO")))});
        }
    }
    // The variant codes of each kit row, under which its components were taken.
    QHash<int64_t, const RigaLetta*> kit;
    for (const RigaLetta& r : righe)
        if (r.tipo == QLatin1String("A") && r.db == QLatin1String("P")) kit.insert(r.riga, &r);
    std::vector<MovimentoMagazzino> movimenti;
    for (const RigaLetta& r : righe) {
        if (r.tipo == QLatin1String("B")) {
            liberaBuono(conn, r.codPromo);
            continue;
        }
        if (r.tipo != QLatin1String("A") || r.codice.trimmed().isEmpty() || r.db == QLatin1String("P"))
            continue;
        if (r.db == QLatin1String("F")) {
            const RigaLetta* k = kit.value(r.riga / 100, nullptr);
            movimenti.push_back(
                {r.codice, k ? k->spec1 : QStringLiteral(""), k ? k->spec2 : QStringLiteral(""), r.quantita});
        } else {
            movimenti.push_back({r.codice, r.spec1, r.spec2, r.quantita});
        }
    }
    for (const MovimentoMagazzino& m : movimenti)
        AggiornaMagazzino(conn, tipomagazzino::Esistenza, m.codice, m.spec1, m.spec2, m.quantita);

    const QVariant pagamentoBuono = conn.scalar(
        QStringLiteral("SELECT CA_CODBUONOPASTO FROM CASSA WHERE CA_CODPV=? AND CA_ID_VEN=? AND CA_TOTALE=? "
                       "ORDER BY CA_ID"),
        {gCodPV, v.id, static_cast<qlonglong>(Val(read(cfg::Config::TOTALEBUONI)))});
    if (pagamentoBuono.isValid()) liberaBuono(conn, pagamentoBuono.toLongLong());

    conn.execute(QStringLiteral("DELETE FROM CASSA WHERE CA_CODPV=? AND CA_ID_VEN=?"), chiave);
    conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"), chiave);
    if (conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), chiave) !=
        1)
        return false;
    return true;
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
    QString nomeFile;
    bool stornata = false;
    try {
        db::AtomicTransaction t(conn);
        if (!scrivi(conn, v, nomeFile)) {
            r.esito = EsitoAnnullo::Scomparsa;
            r.messaggio = Traduci(
                QStringLiteral("Il documento non esiste più: è stato annullato da un'altra postazione"));
        } else {
            bool procedi = true;
            if (v.tipoDoc == QLatin1String("S") && gModoRT) {
                const EsitoStorno s = servizi.storno ? servizi.storno(v) : EsitoStorno{true, QString()};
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
