/*
 * Carries out the sales archive's actions on one sale: reprinting its document, printing a gift
 * receipt, copying a customer into its header and switching a row's state. The reprint picks a
 * function from the StampeDocumenti it is given, skips it when it is empty, and for invoices and
 * credit notes goes on to the e-invoice callbacks. The gift receipt is first built as a plain list
 * of records; only when the register answers is the list sent, record by record, and then closed.
 */
#include "documents/OperazioniArchivio.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StampeDocumenti.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "core/services/ServiziFinestre.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "documents/ArchivioVendite.h"
#include "register/ReceiptDispatcher.h"

#include <QElapsedTimer>

namespace bn {

namespace {

const QString kRiga(46, QLatin1Char('-'));

} // namespace

// Takes a snapshot of the settings, so that ristampaDocumento depends only on the values passed to
// it and not on the globals.
ImpostazioniRistampa ImpostazioniRistampa::correnti() {
    ImpostazioniRistampa i;
    // The exact text "1" switches this on; a blank or other value leaves it off.
    i.fatturaSuRegistratore = read(cfg::RDC::FatturaSuRegistratore) == QLatin1String("1");
    i.ricevutaFiscale = gRicevutaFiscale;
    i.portaFiscale = gPortaRicevutaFiscale;
    i.copiaNonFiscale = gCopiaNonFiscale;
    i.portaNonFiscale = gPortaRicevutaNonFiscale;
    return i;
}

// One instance for the process, made on first use with both callbacks empty. Until both are
// filled, fatturaElettronica does nothing.
EmissioneFE& emissioneFE() {
    static EmissioneFE e;
    return e;
}

namespace {

// Reads the sale's customer and number in the current store, lets the check decide, and issues
// only when the check returns true and has also set elettronica. A sale that is not found ends it
// silently. The title and the number form the text given to the check: "Fattura " and 12 make
// "Fattura 12".
void fatturaElettronica(db::Connection& conn, int32_t id, const QString& titolo, const EmissioneFE& fe) {
    if (!fe.check || !fe.emetti) return;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT TV_CF_CODPV, TV_CLIENTE, TV_NUMDOC, TV_ID FROM MOVIMENTI_TESTATE WHERE "
                           "TV_CODPV=? AND TV_ID=?"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
    if (rs.eof()) return;
    const QString codPV =
        rs.isNull(QStringLiteral("TV_CF_CODPV")) ? QString() : rs.text(QStringLiteral("TV_CF_CODPV"));
    const QString cliente =
        rs.isNull(QStringLiteral("TV_CLIENTE")) ? QString() : rs.text(QStringLiteral("TV_CLIENTE"));
    const QString documento =
        titolo + QString::number(static_cast<qlonglong>(rs.number(QStringLiteral("TV_NUMDOC"))));
    // The needed values have been copied out, so the recordset is closed before the callbacks work
    // on the same connection.
    rs.close();
    bool elettronica = false;
    if (fe.check(conn, codPV, cliente, documento, elettronica, id) && elettronica) fe.emetti(conn, id, true);
}

} // namespace

// The kind letter selects the print, and a letter not handled here does nothing. The question in
// chiedi is put only for kind "R", and only when both a fiscal and a non-fiscal print are
// possible, so chiedi must be callable in that case.
void ristampaDocumento(db::Connection& conn, int32_t id, const QString& tipoDoc,
                       const ImpostazioniRistampa& imp, const StampeDocumenti& s,
                       const std::function<bool()>& chiedi, const EmissioneFE& fe) {
    auto fiscale = [&] {
        // The fiscal receipt is asked for in two copies, the non-fiscal one below in a single
        // copy.
        if (s.ricevuta) s.ricevuta(conn, id, static_cast<int16_t>(imp.portaFiscale), 2, true);
    };
    auto nonFiscale = [&] {
        if (s.ricevuta) s.ricevuta(conn, id, static_cast<int16_t>(imp.portaNonFiscale), 1, true);
    };
    if (tipoDoc == QLatin1String("F")) {
        // The fiscal form needs both the setting and a port above zero. With the setting on and
        // port 0 the invoice takes the ordinary print.
        if (imp.ricevutaFiscale && imp.portaFiscale > 0) {
            if (s.fatturaFiscale) s.fatturaFiscale(conn, id, static_cast<int16_t>(imp.portaFiscale), 2, true);
        } else if (s.fattura) {
            s.fattura(conn, id, imp.fatturaSuRegistratore);
        }
        // Runs after either print branch, and also when no print function was installed.
        fatturaElettronica(conn, id, QStringLiteral("Fattura "), fe);
    } else if (tipoDoc == QLatin1String("N")) {
        if (s.notaCredito) s.notaCredito(conn, id, imp.fatturaSuRegistratore);
        fatturaElettronica(conn, id, QStringLiteral("Nota di credito "), fe);
    } else if (tipoDoc == QLatin1String("B")) {
        if (s.buono) s.buono(conn, id);
    } else if (tipoDoc == QLatin1String("R")) {
        // With the copy enabled, portaNonFiscale 2 and portaFiscale 0, the copy goes to port 2
        // without a question. With neither route usable nothing is printed.
        const bool copia = imp.copiaNonFiscale && imp.portaNonFiscale > 0;
        if (copia && imp.portaFiscale > 0) {
            if (chiedi())
                fiscale();
            else
                nonFiscale();
        } else if (copia) {
            nonFiscale();
        } else if (imp.portaFiscale > 0) {
            fiscale();
        }
    }
}

std::vector<RecordRegalo> recordScontrinoRegalo(int32_t idVendita, const std::vector<RigaRegalo>& righe) {
    std::vector<RecordRegalo> r;
    // The opening record is the one that carries a quantity, -1; the others keep the default 0.
    r.push_back({1, QString(), -1});
    r.push_back({7, kRiga});
    r.push_back({7, read(cfg::CONFIG::SCONTRINOREGALOTX(1))});
    r.push_back({7, kRiga});
    // The quantity is padded to three places but not cut: "2" and "Maglia" give "2  X Maglia", and
    // a longer quantity moves the description to the right.
    for (const RigaRegalo& g : righe)
        r.push_back({7, g.quantita.leftJustified(3) + QStringLiteral("X ") + g.descrizione});
    r.push_back({7, kRiga});
    for (int i = 2; i <= 5; ++i) {
        // A key present but blank leaves its line out.
        if (services::trimBlanks(read(cfg::CONFIG::SCONTRINOREGALOTX_Probe(i))).isEmpty()) continue;
        r.push_back({7, read(cfg::CONFIG::SCONTRINOREGALOTX(i))});
    }
    r.push_back({7, kRiga});
    const QString codice = barcodeRegalo(idVendita);
    if (!codice.isEmpty()) r.push_back({12, codice});
    r.push_back({7, kRiga});
    r.push_back({7, QStringLiteral("rif.: ") + QString::number(idVendita)});
    r.push_back({7, kRiga});
    r.push_back({0, QString()});
    return r;
}

// Handed out by reference, so assigning to it changes the wait for the whole process.
int& attesaRegistratoreRegaloMs() {
    static int ms = 5000;
    return ms;
}

namespace {

// Each round retries ApriScontrino until it succeeds or the time limit passes, then makes one
// deciding attempt. If that fails the user is asked: answer 6 starts another round with a full
// wait, another answer gives up with false.
bool attendiRegistratore() {
    for (;;) {
        QElapsedTimer t;
        t.start();
        // The call gets a copy taken afresh from gNumeroRDC before each attempt, so nothing it
        // does to its argument reaches the global.
        int16_t n = gNumeroRDC;
        while (!ApriScontrino(n) && t.elapsed() < attesaRegistratoreRegaloMs()) {
            Attesa(20);
            n = gNumeroRDC;
        }
        n = gNumeroRDC;
        // This attempt alone decides the result. It also runs when the loop ended with a success,
        // so ApriScontrino is then called twice in a row.
        if (ApriScontrino(n)) return true;
        // The busy window must not cover the question. It comes back only for another round.
        NascondiOccupato();
        const QString testo =
            Val(read(cfg::RDC::Stato)) == 1
                ? Traduci(
                      QStringLiteral("Attenzione: la connessione con il registratore di cassa non funziona. "
                                     "Controllare il cavo e il registratore. Ritento?"))
                : Traduci(
                      QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il "
                                     "programma Tillbox2 e il registratore. Ritento?"));
        if (services::messaggio(testo, 4) != 6) return false;
        MostraOccupato();
    }
}

} // namespace

// The result starts as Rinunciato, which is what the caller gets when the wait is given up. A
// RuntimeError from the wait, the records or the closing becomes Rifiutato with the error's own
// description.
RisultatoRegalo stampaScontrinoRegalo(int32_t idVendita, const std::vector<RigaRegalo>& righe) {
    RisultatoRegalo esito;
    MostraOccupato();
    try {
        if (!attendiRegistratore()) {
            NascondiOccupato();
            return esito;
        }
        // In mode 0 a record that returns false does not stop the receipt; the loop goes on with
        // the next one.
        const bool conRegistratore = ModoRegistratore() != 0;
        for (const RecordRegalo& r : recordScontrinoRegalo(idVendita, righe)) {
            // Fresh variables for each record, so whatever the call does to its arguments cannot
            // carry over to the next record or into the list.
            int16_t n = gNumeroRDC;
            float q = r.quantita;
            Currency prezzo;
            float sconto = 0;
            QString reparto;
            int32_t op = r.operazione;
            QString testo = r.testo;
            if (!ScriviRigaScontrino(n, q, prezzo, sconto, reparto, op, testo) && conRegistratore) {
                // The document begun by the earlier records is abandoned before the refusal is
                // reported.
                AbbandonaScontrino(QStringLiteral("scontrino regalo ") + QString::number(idVendita));
                esito.esito = EsitoRegalo::Rifiutato;
                esito.messaggio =
                    Traduci(QStringLiteral("Il registratore di cassa ha rifiutato lo scontrino regalo")) +
                    (ModoRegistratore() == 1
                         ? QStringLiteral(" (") + QString::number(UltimoEsitoRegistratore()) +
                               QLatin1Char(')')
                         : QString());
                NascondiOccupato();
                return esito;
            }
        }
        int16_t n = gNumeroRDC;
        // A failed close counts as a refusal only in modes other than 0 and 1. In those two the
        // receipt is reported as printed whatever ChiudiScontrino returns.
        if (!ChiudiScontrino(n) && ModoRegistratore() != 0 && ModoRegistratore() != 1) {
            esito.esito = EsitoRegalo::Rifiutato;
            esito.messaggio =
                Traduci(QStringLiteral("Lo scontrino regalo non è stato consegnato al registratore"));
        } else {
            esito.esito = EsitoRegalo::Stampato;
        }
    } catch (const RuntimeError& e) {
        AbbandonaScontrino(QStringLiteral("scontrino regalo ") + QString::number(idVendita));
        esito.esito = EsitoRegalo::Rifiutato;
        esito.messaggio = e.description();
    }
    NascondiOccupato();
    return esito;
}

std::optional<QString> cambiaCliente(db::Connection& conn, int32_t idVendita, const QString& codPVCliente,
                                     const QString& codiceCliente) {
    db::Recordset cf;
    cf.open(
        QStringLiteral("SELECT CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, "
                       "CF_PROVINCIA, CF_NAZIONE, CF_CF_PIVA, CF_CODFISC FROM CLIFOR WHERE CF_CODPV=? AND "
                       "CF_CODICE=?"),
        conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codPVCliente, codiceCliente});
    if (cf.eof()) return std::nullopt;
    auto v = [&](const char* c) {
        // QStringLiteral("") is an empty but not a null QString, so a Null column is passed on as
        // empty text.
        return cf.isNull(QLatin1String(c)) ? QStringLiteral("") : cf.text(QLatin1String(c));
    };
    // CF_CF_PIVA is preferred; when it is blank, CF_CODFISC goes into the sale's TV_CF_PIVA
    // instead.
    const QString piva = v("CF_CF_PIVA").trimmed().isEmpty() ? v("CF_CODFISC") : v("CF_CF_PIVA");
    // The trim drops the joining space when the surname or the name is empty.
    const QString nome = (v("CF_COGNOME") + QLatin1Char(' ') + v("CF_NOME")).trimmed();
    // The order must follow the question marks of the update: ten column values, then the sale's
    // key. The first value is the customer's store, while gCodPV near the end is the store of the
    // sale.
    const QVariantList valori{v("CF_CODPV"),     v("CF_CODICE"), v("CF_COGNOME"), v("CF_NOME"),
                              v("CF_INDIRIZZO"), v("CF_CAP"),    v("CF_CITTA"),   v("CF_PROVINCIA"),
                              v("CF_NAZIONE"),   piva,           gCodPV,          idVendita};
    cf.close();
    const int64_t scritte = conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_CF_CODPV=?, TV_CLIENTE=?, TV_COGNOME=?, TV_NOME=?, "
                       "TV_INDIRIZZO=?, TV_CAP=?, TV_CITTA=?, TV_PROVINCIA=?, TV_NAZIONE=?, TV_CF_PIVA=? "
                       "WHERE TV_CODPV=? AND TV_ID=?"),
        valori);
    if (scritte == 0) return std::nullopt;
    return nome;
}

// Surrounding blanks are ignored but case is not: "C " gives an empty state, "c" gives "C".
QString nuovoStatoRiga(const QString& stato) {
    return stato.trimmed() == QLatin1String("C") ? QStringLiteral("") : QStringLiteral("C");
}

void scriviStatoRiga(db::Connection& conn, const QString& codPV, int32_t id, int32_t riga,
                     const QString& stato) {
    // The store comes from the caller here, not from gCodPV. The number of rows written is not
    // looked at, so a key that matches nothing goes unreported.
    conn.execute(
        QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_STATO=?, RV_UMOD=? WHERE RV_CODPV=? AND RV_ID=? AND "
                       "RV_RIGA=?"),
        {stato, Clock::now(), codPV, id, riga});
}

} // namespace bn
