// Stored documents loaded into the sale on the screen: a customer order and
// a restaurant table's order for payment.
#include "sales/CaricaDocumenti.h"
#include "sales/ModiVendita.h"
#include "sales/TavoloCorrente.h"
#include "sales/VenditeSospese.h"
#include "sales/frmVendita.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/EvasioneOrdini.h"
#include "core/services/Numeratore.h"
#include "core/services/RicercaAnagrafiche.h"
#include "base/VbFormat.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QLabel>
#include <QLineEdit>
#include "core/StoreRecord.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "shell/frmLocked.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace bn {

std::optional<TestataDaCaricare> testataDocumento(db::Connection& conn, int32_t id) {
    db::Recordset rs;
    // The customer by store and code: a name is no key.
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT TV_CLIENTE, TV_CF_CODPV, TV_TAVOLO, TV_NUMTAVOLO, "
                                          "TV_TIPODOC, TV_STATO, CF_CODPV, CF_COGNOME, CF_NOME, TV_RIFID, "
                                          "TV_RIFNUMDOC, TV_RIFCHIUSURA, TV_RIFDATA "
                                          "FROM MOVIMENTI_TESTATE LEFT JOIN CLIFOR ON "
                                          "CLIFOR.CF_CODPV=MOVIMENTI_TESTATE.TV_CF_CODPV AND "
                                          "CLIFOR.CF_CODICE=MOVIMENTI_TESTATE.TV_CLIENTE WHERE TV_CODPV=? AND TV_ID=?"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           services::valori({gCodPV, id})) ||
        rs.eof())
        return std::nullopt;
    TestataDaCaricare t;
    t.tavolo = rs.text("TV_TAVOLO");
    if (!rs.isNull("TV_NUMTAVOLO")) t.numeroTavolo = static_cast<int32_t>(rs.integer("TV_NUMTAVOLO"));
    t.tipoDoc = rs.text("TV_TIPODOC");
    t.stato = rs.text("TV_STATO");
    t.rifId = static_cast<int32_t>(rs.integer("TV_RIFID"));
    t.rifNumDoc = static_cast<int32_t>(rs.integer("TV_RIFNUMDOC"));
    t.rifChiusura = static_cast<int32_t>(rs.integer("TV_RIFCHIUSURA"));
    if (!rs.isNull("TV_RIFDATA")) t.rifData = rs.dateTime("TV_RIFDATA").date();
    if (!rs.value("CF_CODPV").isNull()) {
        t.chiaveCliente = rs.text("CF_CODPV") + QLatin1Char('|') + rs.text("TV_CLIENTE");
        t.nomeCliente = (rs.text("CF_COGNOME") + QLatin1Char(' ') + rs.text("CF_NOME")).trimmed();
    }
    return t;
}

std::optional<std::vector<RigaVendita>> righeDocumento(db::Connection& conn, int32_t id, bool ordine) {
    db::Recordset rs;
    // An order's rows take the department of the article as it is now.
    const QString reparto = ordine ? QStringLiteral("ARTICOLI.AR_REPARTO") : QStringLiteral("MOVIMENTI_RIGHE.RV_REPARTO");
    if (!db::ApriRecordset(
            rs,
            QStringLiteral(
                "SELECT MOVIMENTI_RIGHE.*, RDC_REPARTI.RP_DESCRIZIONE AS DESREP, SPEC1.SP1_DESCRIZIONE AS DESPEC1, "
                "SPEC2.SP2_DESCRIZIONE AS DESPEC2, ARTICOLI.AR_ISSERVICE AS SERVIZIO, ARTICOLI.AR_REPARTO AS "
                "REPART, ARTICOLI.AR_DESBREVE AS DESBREVEART FROM ((( MOVIMENTI_RIGHE "
                "LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=MOVIMENTI_RIGHE.RV_CODART) "
                "LEFT JOIN RDC_REPARTI ON RDC_REPARTI.RP_ID=%1) LEFT JOIN SPEC1 ON "
                "SPEC1.SP1_ID=MOVIMENTI_RIGHE.RV_SPECIF1) LEFT JOIN SPEC2 ON SPEC2.SP2_ID=MOVIMENTI_RIGHE.RV_SPECIF2 "
                "WHERE RV_CODPV=? AND RV_ID=? AND (RV_DB IS NULL OR RV_DB<>'F')%2 ORDER BY RV_RIGA")
                .arg(reparto, ordine ? QStringLiteral(" AND (RV_STATO IS NULL OR RV_STATO<>'E')") : QString()),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, services::valori({gCodPV, id})))
        return std::nullopt;
    std::vector<RigaVendita> righe;
    for (; !rs.eof(); rs.moveNext()) {
        RigaVendita r;
        r.codice = rs.text("RV_CODART");
        r.descrizione = rs.text("RV_DESCRIZIONE");
        // A card row is stored under its card kind with the card number last
        // in the description: the row takes the number back, or the final
        // save would book no card movement for it.
        if (r.codice.compare(QLatin1String("CARDSCALARE"), Qt::CaseInsensitive) == 0 ||
            r.codice.compare(QLatin1String("GIFTCARD"), Qt::CaseInsensitive) == 0) {
            const QString numero = r.descrizione.section(QLatin1Char(' '), -1);
            if (!gPrefissoCardScalare.isEmpty() && numero.size() == 13 && numero.startsWith(gPrefissoCardScalare))
                r.codice = numero;
        }
        r.desBreve = rs.text("RV_DESCBREVE");
        r.quantita = rs.number("RV_QUANTITA");
        r.prezzo = rs.currency("RV_PREZZO");
        r.sconto = rs.number("RV_SCONTO");
        r.totale = rs.currency("RV_TOTSCO");
        r.reparto = rs.value("RV_REPARTO").isNull() ? -1 : static_cast<int>(rs.integer("RV_REPARTO"));
        r.nomeReparto = rs.text("DESREP");
        r.spec1 = rs.text("RV_SPECIF1");
        r.spec2 = rs.text("RV_SPECIF2");
        r.spec1Testo = rs.text("DESPEC1");
        r.spec2Testo = rs.text("DESPEC2");
        r.codIva = static_cast<int32_t>(rs.integer("RV_CODIVA"));
        r.codPromo = static_cast<int32_t>(rs.integer("RV_CODPROMO"));
        r.puntiUnita = static_cast<int32_t>(rs.integer("RV_PUNTIRIGA"));
        r.prezzoListino = rs.currency("RV_PREZZOLIS");
        r.servizio = rs.flag("SERVIZIO");
        if (ordine) {
            r.reparto = rs.value("REPART").isNull() ? -1 : static_cast<int>(rs.integer("REPART"));
            r.desBreve = rs.text("DESBREVEART");
        }
        const bool carta = !gPrefissoCardScalare.isEmpty() && r.codice.size() == 13 &&
                           r.codice.startsWith(gPrefissoCardScalare);
        const QString tipo = rs.text("RV_TIPO");
        if (tipo == QLatin1String("C") || r.codice.compare(kCommento, Qt::CaseInsensitive) == 0) {
            r.tipo = TipoRiga::Commento;
            if (r.descrizione.isEmpty()) r.descrizione = r.desBreve;
            if (r.desBreve.isEmpty()) r.desBreve = r.descrizione;
        } else if (tipo == QLatin1String("S") || (r.reparto < 0 && r.quantita == 0)) {
            // An offer row is made again by the totals from the rows it covers:
            // it carries the offer's code. A table's course header carries
            // the kitchen mark there instead (-1 sent), also once a held
            // sale stored it as a subtotal, and comes into the sale whether
            // it was sent or not.
            if (tipo != QLatin1String("P") && r.codPromo > 0 && r.quantita == 0) continue;
            // A card's payment stays a payment: it lowers what is due, not
            // the goods, and has no price.
            r.tipo = carta ? TipoRiga::PagamentoCarta : TipoRiga::Subtotale;
            r.importoSconto = Currency::fromDouble(r.sconto);
            r.sconto = 0;
            r.reparto = -1;
            if (carta) r.prezzo = Currency();
        } else if (tipo == QLatin1String("B")) {
            // A return voucher keeps its number where the list price goes.
            r.numeroBuono = QString::number(rs.currency("RV_PREZZOLIS").toDouble(), 'f', 0);
            r.prezzoListino = Currency();
        }
        // A void, a gift, a package use come back as what they were.
        applicaTipoRiga(r, rs.text("RV_TIPORIGA"));
        righe.push_back(std::move(r));
    }
    return righe;
}

QString EvadiOrdineCliente(db::Connection& conn, int32_t idOrdine, const std::vector<RigaVendita>& venduto,
                           const QDateTime& adesso, const ArticoliMagazzino& letti, EvasioneOrdine* evasione) {
    const QVariant stato =
        conn.scalar(QStringLiteral("SELECT COALESCE(TV_STATO,'') FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? "
                                   "AND TV_TIPODOC='C'"),
                    {gCodPV, idOrdine});
    if (stato.isNull() || stato.toString() == QLatin1String("E")) return QString();
    if (evasione) *evasione = {idOrdine, stato.toString(), {}};
    // What the sale sold, by article and variants as the engine compares them.
    using Chiave = std::tuple<QString, QString, QString>;
    const auto chiave = [&conn](const QString& codice, const QString& spec1, const QString& spec2) {
        return Chiave{services::chiaveConfronto(conn, services::trimBlanks(codice)),
                      services::chiaveConfronto(conn, spec1), services::chiaveConfronto(conn, spec2)};
    };
    std::map<Chiave, double> vendute;
    for (const RigaVendita& r : venduto)
        if (r.tipo == TipoRiga::Articolo) vendute[chiave(r.codice, r.spec1, r.spec2)] += r.quantita;
    std::vector<MovimentoMagazzino> impegni;
    int ultima = 0;
    for (const services::RigaDovuta& o : services::righeDovute(conn, idOrdine, false)) {
        const auto v = vendute.find(chiave(o.codice, o.spec1, o.spec2));
        // To the thousandth, as quantities are typed.
        if (v == vendute.end() || std::llround(v->second * 1000.0) <= 0) continue;
        const double presa =
            std::llround(v->second * 1000.0) >= std::llround(o.quantita * 1000.0) ? o.quantita : v->second;
        // A part takes a fulfilled row of its own, numbered after the last.
        const bool intera = presa + 1e-9 >= o.quantita;
        if (!services::evadiRiga(conn, idOrdine, o, presa, adesso, ultima)) continue;
        if (evasione && presa > 0)
            evasione->prese.push_back({o.riga, o.codice, o.spec1, o.spec2, presa, intera ? 0 : ultima, o.stato});
        v->second -= presa;
        impegni.push_back({o.codice, o.spec1, o.spec2, -presa});
    }
    if (impegni.empty()) return QString();
    AggiornaMagazzinoMolti(conn, tipomagazzino::Impegnato, impegni, 0, letti);
    return services::statoDopoEvasione(conn, idOrdine);
}

// ---------------------------------------------------------------- the keys

void frmVendita::cmdCaricaOrdine_Click() {
    Vendita& v = *m_vendita;
    if (v.numeroRighe() > 0) {
        services::messaggio(
            Traduci(QStringLiteral("Vendita in corso, terminarla o sospenderla prima di ricercare vendite sospese")), 8);
        return;
    }
    const auto& cerca = finestreDocumentiVendita().cercaOrdiniClienti;
    if (!cerca) {
        finestraNonDisponibile(Traduci(QStringLiteral("Ricerca degli ordini dei clienti")));
        return;
    }
    const QString tag = cerca(m_conn);
    if (tag.isEmpty()) return;
    const int32_t id = static_cast<int32_t>(Val(tag));
    const std::optional<TestataDaCaricare> t = testataDocumento(m_conn, id);
    // A fulfilled order owes nothing: loaded, it would be paid again.
    if (t && t->stato == QLatin1String("E")) {
        services::messaggio(Traduci(QStringLiteral("L'ordine risulta totalmente evaso")), 8);
        return;
    }
    // The order takes the place of a table's bill emptied on the screen.
    lasciaTavolo(m_conn, v);
    if (t) {
        v.mTavolo = QStringLiteral("0");
        v.mIDOrdine = id;
        clienteDaDocumento(t->chiaveCliente);
    }
    if (const std::optional<std::vector<RigaVendita>> righe = righeDocumento(m_conn, id, true))
        v.caricaRighe(*righe);
    aggiorna();
    if (txInput->isVisible()) txInput->setFocus();
}

void frmVendita::cmdTavoli_Click() {
    if (const auto& mostra = finestreDocumentiVendita().mostraTavoli)
        mostra(*this);
    else
        finestraNonDisponibile(Traduci(QStringLiteral("Gestione dei tavoli")));
}

void lasciaContoTavolo(db::Connection& conn) {
    const int32_t id = frmKeys.Conto.id;
    frmKeys.Conto = {};
    if (id <= 0) return;
    try {
        ristorante::LasciaConto(conn, id);
    } catch (const RuntimeError& e) {
        MostraErrore(e, Traduci(QStringLiteral("conto del tavolo")));
    }
}

void lasciaTavolo(db::Connection& conn, Vendita& v) {
    lasciaContoTavolo(conn);
    frmKeys.CurTable = -1;
    frmKeys.IdDocumento = 0;
    frmKeys.Aggiunte.clear();
    if (v.mIDTavolo > 0) {
        v.mIDTavolo = 0;
        v.mTavolo.clear();
        v.mNumeroTavolo = -1;
    }
}

ristorante::EsitoPresaConto caricaContoTavolo(db::Connection& conn, Vendita& v, int32_t id,
                                              const ristorante::PresaBlocchi& blocchi, QString* chiaveCliente) {
    lasciaContoTavolo(conn);
    frmKeys.IdDocumento = 0;
    ContoPreso conto;
    ristorante::EsitoPresaConto esito = ristorante::EsitoPresaConto::Annullato;
    try {
        esito = ristorante::PrendiConto(conn, id, blocchi, conto);
    } catch (const RuntimeError& e) {
        MostraErrore(e, Traduci(QStringLiteral("conto del tavolo")));
        return ristorante::EsitoPresaConto::Annullato;
    }
    if (esito != ristorante::EsitoPresaConto::Preso) return esito;
    frmKeys.Conto = std::move(conto);
    if (const std::optional<TestataDaCaricare> t = testataDocumento(conn, id)) {
        v.mTavolo = t->tavolo;
        if (chiaveCliente) *chiaveCliente = t->chiaveCliente;
    }
    // The table the sale pays: the receipt names it.
    v.mNumeroTavolo = frmKeys.Conto.tavolo;
    // The save releases this document, not one with the same number.
    v.mIDTavolo = id;
    frmKeys.IdDocumento = id;
    if (std::optional<std::vector<RigaVendita>> righe = righeDocumento(conn, id)) {
        // Its dishes leave the bill only at the table.
        for (RigaVendita& r : *righe)
            if (r.tipo == TipoRiga::Articolo && r.quantita > 0) r.pezziTavolo = r.quantita;
        v.caricaRighe(std::move(*righe));
    }
    return esito;
}

ristorante::EsitoPresaConto frmVendita::CaricaTavolo(int32_t idTavolo) {
    hide();
    Vendita& v = *m_vendita;
    // The table's bill replaces whatever was on the screen.
    v.azzeraPerTavolo();
    {
        const QSignalBlocker blocco(cbCliente);
        AnagraficheAlBisogno(m_conn, *cbCliente, *cbCodCli, QStringLiteral("C"));
        cbCliente->setEditText(promptCliente());
    }
    cbCliente_Click();
    gMessaggioInCorso.clear();
    if (gRicevutaFiscale || gNumeroRDC >= 1)
        lbNumSco->setText(CStr(static_cast<int64_t>(Numeratore(m_conn, tiponumeratore::Scontrini, false))));
    lbNumFatt->setText(CStr(static_cast<int64_t>(Numeratore(m_conn, tiponumeratore::Fatture, false))));
    QString cliente;
    const ristorante::EsitoPresaConto esito = caricaContoTavolo(
        m_conn, v, idTavolo,
        [](db::Connection& c) { return frmLocked::LockTables(c, ristorante::TabelleTavolo()); }, &cliente);
    QString avviso;
    if (esito != ristorante::EsitoPresaConto::Preso) {
        // Not this till's bill: the sale on the screen is no table's.
        const QString tavolo = QString::number(frmKeys.CurTable);
        frmKeys.CurTable = -1;
        switch (esito) {
        case ristorante::EsitoPresaConto::Occupato:
            avviso = Traduci(QStringLiteral("Il conto di questo tavolo è già aperto su un'altra postazione."));
            break;
        case ristorante::EsitoPresaConto::Emesso:
            avviso = Traduci(QStringLiteral("Il conto del tavolo %1 è già stato emesso da un'altra cassa."))
                         .arg(tavolo);
            break;
        case ristorante::EsitoPresaConto::Assente:
            avviso = Traduci(QStringLiteral("Il tavolo %1 non ha più una comanda aperta: è stato pagato o "
                                            "liberato da un'altra postazione."))
                         .arg(tavolo);
            break;
        default: break;
        }
    }
    if (!cliente.isEmpty()) clienteDaDocumento(cliente);
    aggiorna();
    show();
    if (txInput->isVisible()) txInput->setFocus();
    // Told over the empty sale, not over a blank area.
    if (!avviso.isEmpty()) services::messaggio(avviso, 8);
    return esito;
}

} // namespace bn
