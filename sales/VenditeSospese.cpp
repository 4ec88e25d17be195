// Suspending the sale on the screen and taking a suspended one back.
#include "sales/VenditeSospese.h"
#include "sales/CaricaDocumenti.h"
#include "sales/ModiVendita.h"
#include "sales/frmVendita.h"

#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiceSupport.h"
#include "base/DateSerial.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace bn {

FinestreDocumentiVendita& finestreDocumentiVendita() {
    static FinestreDocumentiVendita f;
    return f;
}

namespace sospese {

namespace {
QDateTime alSecondo(const QDateTime& t) {
    QDateTime s = t;
    s.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return s;
}
} // namespace

QString riserva(int32_t id) {
    return db::kPrefissoRiserva + QStringLiteral("SOSPESA ") + gCodPV + QLatin1Char(' ') + QString::number(id);
}

namespace {
// The computers other than this one whose reservation holds the claim.
QStringList detentori(db::Connection& conn, int32_t id) {
    QStringList out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT COMPUTER FROM LOCKS WHERE TABELLA=? AND COMPUTER<>? ORDER BY COMPUTER"), conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly, {riserva(id), db::NomeComputer()});
    for (; !rs.eof(); rs.moveNext()) out << rs.text(QStringLiteral("COMPUTER"));
    return out;
}
} // namespace

Presa prendi(db::Connection& conn, int32_t id, const QDateTime& adesso, QDateTime* presaAl, QString* detentore) {
    if (presaAl) *presaAl = alSecondo(adesso);
    if (detentore) detentore->clear();
    db::Transaction tx(conn);
    // One conditional update: of two tills at once the database lets one
    // change the row, and the other finds it claimed.
    int64_t prese = conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO='R', TV_UMOD=? WHERE TV_CODPV=? AND TV_ID=? AND "
                       "TV_TIPODOC='V' AND COALESCE(TV_LETDOC,'')<>'T' AND (TV_STATO IS NULL OR TV_STATO<>'R' OR TV_UMOD IS NULL OR TV_UMOD<?)"),
        {alSecondo(adesso), gCodPV, id, alSecondo(adesso.addSecs(-kScadenzaPresaSecondi))});
    if (prese == 0) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT TV_STATO, TV_UMOD FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND "
                               "TV_TIPODOC='V' AND COALESCE(TV_LETDOC,'')<>'T'"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
        if (rs.eof()) return Presa::Assente;
        const QVariant presa = rs.value(QStringLiteral("TV_UMOD"));
        rs.close();
        // Claimed. The claim is held while its till's reservation is there:
        // a till that stopped gave its reservations up at its start, or is
        // found gone, and its claim is taken at once (by itself too) rather
        // than when it runs out.
        QStringList altri = detentori(conn, id);
        if (!altri.isEmpty()) {
            db::RimuoviBlocchiAbbandonati(conn, {riserva(id)});
            altri = detentori(conn, id);
        }
        if (altri.isEmpty())
            prese = conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO='R', TV_UMOD=? WHERE "
                                                "TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='V' AND TV_STATO='R' AND "
                                                "TV_UMOD=?"),
                                 {alSecondo(adesso), gCodPV, id, presa});
        if (prese == 0) {
            // Another till holds it, or has just taken it.
            if (detentore) *detentore = altri.isEmpty() ? detentori(conn, id).value(0) : altri.value(0);
            return Presa::InUso;
        }
    }
    // This till's reservation, and nobody else's, holds the claim.
    db::SegnaPresenza(conn);
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE TABELLA=?"), {riserva(id)});
    conn.execute(QStringLiteral("INSERT INTO LOCKS (COMPUTER,%1,TABELLA) VALUES (?,?,?)")
                     .arg(conn.quoteName(QStringLiteral("USER"))),
                 {db::NomeComputer(), gOperatore, riserva(id)});
    tx.commit();
    return Presa::Presa;
}

void lasciaRiserva(db::Connection& conn, int32_t id) {
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"),
                 {db::NomeComputer(), riserva(id)});
}

bool rinnova(db::Connection& conn, int32_t id, const QDateTime& adesso, QDateTime* presaAl) {
    const QDateTime nuova = alSecondo(adesso);
    bool rinnovata = false;
    if (presaAl && presaAl->isValid()) {
        rinnovata = conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_UMOD=? WHERE TV_CODPV=? AND "
                                                "TV_ID=? AND TV_TIPODOC='V' AND TV_STATO='R' AND TV_UMOD=?"),
                                 {nuova, gCodPV, id, *presaAl}) > 0;
    } else {
        rinnovata = conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_UMOD=? WHERE TV_CODPV=? AND "
                                                "TV_ID=? AND TV_TIPODOC='V' AND TV_STATO='R'"),
                                 {nuova, gCodPV, id}) > 0;
    }
    if (rinnovata && presaAl) *presaAl = nuova;
    return rinnovata;
}

void lascia(db::Connection& conn, int32_t id) {
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL WHERE TV_CODPV=? AND TV_ID=? AND "
                                "TV_TIPODOC='V' AND TV_STATO='R'"),
                 {gCodPV, id});
    lasciaRiserva(conn, id);
}

QString rifiutoSospensione(const Vendita& v) {
    if (v.mPagImporti.size() <= 1) return QString();
    return Traduci(QStringLiteral("Impossibile sospendere la vendita: sono già stati registrati pagamenti per €")) +
           QLatin1Char(' ') + Format(v.pagato(), gFormatoValuta) + QStringLiteral(". ") +
           Traduci(QStringLiteral("Completare il pagamento oppure annullare la vendita."));
}

void elimina(db::Connection& conn, int32_t id, const QDateTime& presaAl) {
    {
        db::Transaction tx(conn);
        // The header first: when another till holds the sale now, nothing goes.
        const int64_t testate =
            presaAl.isValid()
                ? conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND "
                                              "TV_TIPODOC='V' AND TV_STATO='R' AND TV_UMOD=?"),
                               {gCodPV, id, presaAl})
                : conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND "
                                              "TV_TIPODOC='V' AND COALESCE(TV_LETDOC,'')<>'T'"),
                               {gCodPV, id});
        if (testate > 0) {
            conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"), {gCodPV, id});
            lasciaRiserva(conn, id);
            tx.commit();
            return;
        }
    }
    // Not ours any more (the transaction rolled back): only our reservation goes.
    lasciaRiserva(conn, id);
}

} // namespace sospese

// ---------------------------------------------------------------- the keys

void frmVendita::cmdSospendi_Click() {
    Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true);
    Vendita& v = *m_vendita;
    if (v.numeroRighe() == 0) return;
    if (const QString rifiuto = sospese::rifiutoSospensione(v); !rifiuto.isEmpty()) {
        services::messaggio(rifiuto, 8);
        return;
    }
    if (v.mIDOrdine > 0) {
        if (services::messaggio(
                Traduci(QStringLiteral("Sospendendo una vendita associata ad un ordine si perde l'associazione con "
                                       "l'ordine che non sarà pertanto evaso. Proseguo ugualmente?")),
                260) != mb::Yes)
            return;
        v.mIDOrdine = 0;
    }
    salvaVendita(QStringLiteral("V"));
}

// The customer of a loaded document: read and chosen by store and code, or
// none; the rest of the customers come when the cashier opens the list.
void frmVendita::clienteDaDocumento(const QString& chiave) {
    if (chiave.isEmpty()) {
        cbCliente->setEditText(QString());
        return;
    }
    AnagraficaSceltaAlBisogno(m_conn, *cbCliente, *cbCodCli, QStringLiteral("C"), chiave);
}

void frmVendita::cmdCaricaSospese_Click() {
    Vendita& v = *m_vendita;
    if (v.numeroRighe() > 0) {
        services::messaggio(
            Traduci(QStringLiteral("Vendita in corso, terminarla o sospenderla prima di ricercare vendite sospese")), 8);
        return;
    }
    const auto& cerca = finestreDocumentiVendita().cercaVenditeSospese;
    if (!cerca) {
        finestraNonDisponibile(Traduci(QStringLiteral("Ricerca delle vendite sospese")));
        return;
    }
    const QString tag = cerca(m_conn);
    if (tag.isEmpty()) return;
    const int32_t id = static_cast<int32_t>(Val(tag));
    QDateTime presaAl;
    QString detentore;
    const sospese::Presa presa = sospese::prendi(m_conn, id, Clock::now(), &presaAl, &detentore);
    if (presa == sospese::Presa::InUso) {
        services::messaggio(Traduci(QStringLiteral("Vendita sospesa in uso su un'altra cassa")) +
                                (detentore.isEmpty() ? QString() : QStringLiteral(" (") + detentore + QLatin1Char(')')),
                            8);
        return;
    }
    if (presa == sospese::Presa::Assente) {
        services::messaggio(Traduci(QStringLiteral("Vendita sospesa non trovata")), 8);
        return;
    }
    const std::optional<std::vector<RigaVendita>> righe = righeDocumento(m_conn, id);
    if (!righe) {
        sospese::lascia(m_conn, id);
        return;
    }
    // The held sale takes the place of a table's bill emptied on the screen.
    lasciaTavolo(m_conn, v);
    v.mIDOrdine = 0;
    std::optional<TestataDaCaricare> t = testataDocumento(m_conn, id);
    if (t) {
        v.mTavolo = t->tavolo;
        v.mNumeroTavolo = t->numeroTavolo;
        clienteDaDocumento(t->chiaveCliente);
    }
    v.caricaRighe(*righe);
    v.mIDSospesa = id;
    v.mPresaSospesa = presaAl;
    const bool riferimento = t && t->rifNumDoc > 0;
    if (riferimento) {
        // The receipt a held return takes back comes back with it.
        v.rScontrino = t->rifNumDoc;
        v.rChiusura = t->rifChiusura;
        v.rData = t->rifData.isValid() ? dateToSerialDay(t->rifData) : 0;
        v.mIDScontrinoReso = t->rifId;
    }
    if (v.totale() < Currency() && riferimento) {
        // Again a return against that receipt, as the return key left it.
        v.impostaReso(true);
        v.setModo(ModoVendita::Storno, false);
    } else if (v.totale() < Currency()) {
        // The return mode alone: the returned-goods key stays as it is.
        v.setModo(ModoVendita::Reso, true);
    }
    rinnovaPresaSospesa();
    aggiorna();
    if (txInput->isVisible()) txInput->setFocus();
}

// Renews the claim on the suspended sale on the screen while it is there.
void frmVendita::rinnovaPresaSospesa() {
    auto* timer = findChild<QTimer*>(QStringLiteral("tmPresaSospesa"));
    if (!timer) {
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("tmPresaSospesa"));
        timer->setInterval(sospese::kRinnovoPresaSecondi * 1000);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (m_vendita->mIDSospesa <= 0) {
                timer->stop();
                return;
            }
            try {
                sospese::rinnova(m_conn, m_vendita->mIDSospesa, Clock::now(),
                                 &m_vendita->mPresaSospesa);
            } catch (...) {
                // The next renewal tries again; the claim lasts several.
            }
        });
    }
    timer->start();
}

// Clearing the screen ends a sale taken back: the stored one goes too.
void frmVendita::eliminaSospesaAzzerata() {
    if (m_vendita->mIDSospesa <= 0) return;
    sospese::elimina(m_conn, m_vendita->mIDSospesa, m_vendita->mPresaSospesa);
    m_vendita->mIDSospesa = 0;
    m_vendita->mPresaSospesa = QDateTime();
}

} // namespace bn
