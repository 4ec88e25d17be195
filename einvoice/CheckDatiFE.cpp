// The issuing decision and the invoice header: transmission, seller, buyer,
// the customer's destination and a public administration's order reference.
#include "einvoice/EmissioneFE.h"

#include "core/CheckEmail.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <QRegularExpression>

#include <cmath>

namespace bn::fe {

namespace {

// The dialog when there is no user interface: nothing can be asked, so
// every show ends as a cancellation.
class DialogoNonDisponibile : public DialogoDatoFE {
public:
    void ShowPecDest(const QString&, const QString&, const QString&, const QString&) override { avvisa(); }
    void ShowOrdine(const QString&, const QString&) override { avvisa(); }
    // Never "OK", so every caller that compares the tag after a show takes its cancel path and
    // leaves the empty getters below unread.
    QString Tag() const override { return {}; }
    QString txDestinazione() const override { return {}; }
    QString txPEC() const override { return {}; }
    int opTipoOrdine() const override { return 0; }
    QString txNumeroDoc() const override { return {}; }
    QDate dpDataDocumento() const override { return {}; }
    QString txCodiceCommessaConvenzione() const override { return {}; }
    QString txCodiceCUP() const override { return {}; }
    QString txCodiceCIG() const override { return {}; }

private:
    static void avvisa() {
        MsgBoxSistema(QStringLiteral("Finestra dei dati della fattura elettronica non disponibile"), 0);
    }
};

// The provider in use until setFinestreFE installs another. It owns one dialog and one invoice
// model; the model is built on demand and kept from one call to the next.
class FinestreSenzaInterfaccia : public FinestreFE {
public:
    DialogoDatoFE& frmDatoFe() override { return m_dialogo; }
    void scaricaDatoFe() override {}
    FatturaElettronicaXml& FE() override {
        // Built on the first request, and again after mostraFatturaConErrori has dropped the old
        // one.
        if (!m_modello)
            m_modello = std::make_unique<ModelloSenzaFinestra>();
        return m_modello->fattura();
    }
    void ClearFE() override {
        // Called only for its effect: it makes sure m_modello exists before the next line
        // dereferences it.
        FE();
        m_modello->Clear();
    }
    // Without the window the refused invoice is told as text.
    void mostraFatturaConErrori() override {
        QString testo = QStringLiteral("Fattura elettronica non valida:");
        for (const auto& e : *FE().Errors)
            testo += QStringLiteral("\n") + e->Field + QStringLiteral(": ") + e->Description;
        MsgBoxSistema(testo, 0);
        // The message must be complete before this, because the errors belong to the model.
        // References obtained earlier from FE() dangle from here on; the next FE() starts with a
        // new, empty invoice.
        m_modello.reset();
    }

private:
    DialogoNonDisponibile m_dialogo;
    std::unique_ptr<ModelloSenzaFinestra> m_modello;
};

std::unique_ptr<FinestreFE>& finestreInUso() {
    // Built on first use, so no other static object has to exist before it. The pointer itself is
    // returned by reference so that setFinestreFE can replace its content.
    static std::unique_ptr<FinestreFE> f = std::make_unique<FinestreSenzaInterfaccia>();
    return f;
}

QString nomeCliente(const db::Recordset& rs) {
    // Trimming also removes the joining blank when one of the two names is empty.
    return (rs.text(QStringLiteral("CF_COGNOME")) + QLatin1Char(' ') + rs.text(QStringLiteral("CF_NOME"))).trimmed();
}

// An invalid date becomes an empty string, which is how a reference without a date is stored in
// the lists.
QString dataFE(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// Compared as whole, case-sensitive text with TV_TIPORIF in riferimentoSalvato; changing one here
// makes the documents already stored under the old wording lose their reference.
const QString kOrdine = QStringLiteral("ordine di acquisto");
const QString kConvenzione = QStringLiteral("commessa/convenzione");
const QString kContratto = QStringLiteral("contratto");

// The reference stored on an existing document, offered again.
void riferimentoSalvato(db::Connection& conn, int32_t idVendita, DatiGeneraliType& dg) {
    // Puts the document's reference into the one list that matches its type, where presetOrdine
    // can find it. A failed query, a missing row or an unknown type leaves the lists as they were.
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {gCodPV, idVendita}))
        return;
    if (rs.eof())
        return;
    const QString tipo = rs.text(QStringLiteral("TV_TIPORIF"));
    ListaRiferimenti* lista = nullptr;
    if (tipo == kOrdine)
        lista = dg.DatiOrdineAcquisto.get().get();
    else if (tipo == kContratto)
        lista = dg.DatiContratto.get().get();
    else if (tipo == kConvenzione)
        lista = dg.DatiConvenzione.get().get();
    if (lista)
        lista->Add(rs.text(QStringLiteral("TV_ORDNUMPA")), dataFE(rs.dateTime(QStringLiteral("TV_DATORDPA")).date()),
                   QString(), rs.text(QStringLiteral("TV_COMMESSA")), rs.text(QStringLiteral("TV_CUP")),
                   rs.text(QStringLiteral("TV_CIG")));
}

// False: the order dialog was cancelled.
bool passoPubblicaAmministrazione(db::Connection& conn, int32_t idVendita, const QString& cliente,
                                  const QString& messaggio, DatiGeneraliType& dg) {
    // The saved reference has to be in the lists before the dialog is shown. An id of zero or less
    // means no stored document, so nothing is loaded.
    if (idVendita > 0)
        riferimentoSalvato(conn, idVendita, dg);
    DialogoDatoFE& d = finestreFE().frmDatoFe();
    d.ShowOrdine(cliente, messaggio);
    if (d.Tag() != QLatin1String("OK"))
        return false;
    // All three lists start again empty, so the confirmed reference is the only one left. Without
    // this, a saved contract confirmed as a purchase order would appear in the invoice under both
    // headings.
    dg.DatiContratto = std::make_shared<DatiContratto>();
    dg.DatiConvenzione = std::make_shared<DatiConvenzione>();
    dg.DatiOrdineAcquisto = std::make_shared<DatiOrdineAcquisto>();
    // Fetched after the replacement above, since earlier raw pointers would refer to the discarded
    // lists. The purchase order is the fallback for every option other than 1 and 2.
    ListaRiferimenti* lista = dg.DatiOrdineAcquisto.get().get();
    if (d.opTipoOrdine() == 1)
        lista = dg.DatiContratto.get().get();
    else if (d.opTipoOrdine() == 2)
        lista = dg.DatiConvenzione.get().get();
    lista->Add(d.txNumeroDoc(), dataFE(d.dpDataDocumento()), QString(), d.txCodiceCommessaConvenzione(),
               d.txCodiceCUP(), d.txCodiceCIG());
    return true;
}

// The result and emettiFE are read together. True with emettiFE false means the document goes on
// without an electronic invoice; true with emettiFE true means the header is filled; false means
// the operation stops, on a cancelled dialog, a missing customer or a failed query.
bool eseguiCheckDatiFE(db::Connection& conn, const QString& codPV, const QString& codCliente,
                       const QString& messaggio, bool& emettiFE, int32_t idVendita, bool ignoraImpostazioni) {
    emettiFE = false;
    if (!gAzFEAbil)
        return true;
    // ignoraImpostazioni skips only these two settings; the company's own switch above and the
    // customer's CF_FATELE flag still decide.
    if (!ignoraImpostazioni) {
        const double senzaScontrino = numericValue(read(cfg::RDC::FatturaSenzaScontrino));
        const QString conScontrino =
            LeggiIni(QStringLiteral("SUFATTURACONSCONTRINO"), QStringLiteral("1"), QStringLiteral("FATTURAELETTRONICA"));
        // Either setting is enough to go on. With 0 in the first and "0" in the ini file no
        // invoice is issued; with 0 and a missing ini key the default "1" lets it continue.
        if (senzaScontrino == 0 && conScontrino != QLatin1String("1"))
            return true;
    }

    db::Recordset cli;
    if (!db::ApriRecordset(cli, QStringLiteral("SELECT * FROM CLIFOR WHERE CF_CODPV=? AND CF_CODICE=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {codPV, codCliente}))
        return false;
    if (cli.eof()) {
        MsgBoxSistema(QStringLiteral("Cliente inesistente"), 0);
        return false;
    }
    if (!cli.flag(QStringLiteral("CF_FATELE")))
        return true;

    FinestreFE& finestre = finestreFE();
    // The provider keeps the same model between invoices, so it is cleared before filling;
    // otherwise fields not written this time could carry over from the previous customer.
    finestre.ClearFE();
    FatturaElettronicaXml& fe = finestre.FE();
    FatturaElettronicaHeader& h = *fe.FatturaElettronicaHeader;
    DatiTrasmissioneType& dt = *h.DatiTrasmissione;
    dt.IdTrasmittente->IdPaese = QStringLiteral("IT");
    dt.IdTrasmittente->IdCodice = gAzCF;
    dt.ProgressivoInvio = ProgressivoInvio(Clock::now());
    CedentePrestatoreType& ced = *h.CedentePrestatore;
    ced.DatiAnagrafici->IdFiscaleIVA->IdPaese = QStringLiteral("IT");
    ced.DatiAnagrafici->IdFiscaleIVA->IdCodice = gAzPartitaIva;
    ced.DatiAnagrafici->CodiceFiscale = gAzCF;
    ced.DatiAnagrafici->RegimeFiscale = gAzRegimeFiscale;
    ced.DatiAnagrafici->Anagrafica->Denominazione = gRagioneSociale;
    ced.IscrizioneRea->Ufficio = gAzProvinciaREA;
    ced.IscrizioneRea->NumeroREA = gAzNumeroREA;
    ced.IscrizioneRea->CapitaleSociale = gAzCapitaleSoc;
    // Codes of the FatturaPA format: SU for a single shareholder, SM for several; below, LS for a
    // company in liquidation, LN for one that is not.
    ced.IscrizioneRea->SocioUnico = gAzSocioUnico ? QStringLiteral("SU") : QStringLiteral("SM");
    ced.IscrizioneRea->StatoLiquidazione = gAzLiquidazione ? QStringLiteral("LS") : QStringLiteral("LN");
    ced.Sede->CAP = gAzSedeCAP;
    ced.Sede->Comune = gAzSedeComune;
    ced.Sede->Indirizzo = gAzSedeIndirizzo;
    ced.Sede->Nazione = QStringLiteral("IT");
    ced.Sede->Provincia = gAzSedeProvincia;

    // The destination.
    const QString c = cli.text(QStringLiteral("CF_IDUNI"));
    const QString sesso = cli.text(QStringLiteral("CF_SESSO"));
    // Any other value, empty included, is treated as a company. This decides both the destination
    // below and how the buyer's name is written.
    const bool persona = sesso == QLatin1String("M") || sesso == QLatin1String("F");
    const QString cliente = nomeCliente(cli);
    DatiGeneraliType& dg = *fe.FatturaElettronicaBody->DatiGenerali;
    const QString zero = QStringLiteral("0000000");
    // The length of the code selects the format: six characters are a public administration office
    // (FPA12), which also needs the order reference; seven, other than all zeros, are a private
    // recipient (FPR12). Everything else is settled in the last branch.
    if (c.size() == 6) {
        dt.FormatoTrasmissione = QStringLiteral("FPA12");
        dt.CodiceDestinatario = c;
        if (!passoPubblicaAmministrazione(conn, idVendita, cliente, messaggio, dg))
            return false;
    } else if (c.size() == 7 && c.trimmed() != zero) {
        dt.FormatoTrasmissione = QStringLiteral("FPR12");
        dt.CodiceDestinatario = c;
    } else {
        QString destinazione, pec;
        const QString pecSalvata = cli.text(QStringLiteral("CF_PEC"));
        // A private person without a code is never asked for one: the invoice carries seven zeros
        // and no PEC.
        if (persona && (c.isEmpty() || c.trimmed() == zero)) {
            destinazione = zero;
        } else if (PecAccettabile(pecSalvata)) {
            pec = pecSalvata;
        } else {
            DialogoDatoFE& d = finestre.frmDatoFe();
            d.ShowPecDest(c, pecSalvata, cliente, messaggio);
            if (d.Tag() != QLatin1String("OK"))
                return false;
            const QString dd = d.txDestinazione().trimmed();
            const QString pp = d.txPEC().trimmed();
            // OK with both fields empty leaves the customer's record alone, and the invoice goes
            // out with seven zeros and no PEC.
            if (!dd.isEmpty() || !d.txPEC().isEmpty()) {
                destinazione = dd;
                pec = pp;
                // Confirmed as they stood, they are not written and no update
                // is announced.
                if (destinazione != c || pec != pecSalvata) {
                    conn.execute(
                        QStringLiteral("UPDATE CLIFOR SET CF_IDUNI=?, CF_PEC=? WHERE CF_CODPV=? AND CF_CODICE=?"),
                        {destinazione, pec, codPV, codCliente});
                    MsgBoxSistema(QStringLiteral("Cliente aggiornato"), 0);
                }
            }
        }
        // Only a code typed in the dialog can have six characters at this point, so the customer
        // turns out to be a public administration and the order step is needed after all.
        if (destinazione.size() == 6) {
            dt.FormatoTrasmissione = QStringLiteral("FPA12");
            dt.CodiceDestinatario = destinazione;
            if (!passoPubblicaAmministrazione(conn, idVendita, cliente, messaggio, dg))
                return false;
        } else {
            dt.FormatoTrasmissione = QStringLiteral("FPR12");
            // A real seven-character code wins over a PEC entered with it. Any other length, three
            // characters for example, falls back to seven zeros plus the PEC.
            if (destinazione.size() == 7 && destinazione != zero) {
                dt.CodiceDestinatario = destinazione;
                dt.PECDestinatario.clear();
            } else {
                dt.CodiceDestinatario = zero;
                // A PEC the exchange system would refuse never reaches the file.
                dt.PECDestinatario = PecAccettabile(pec) ? pec : QString();
            }
        }
    }
    // The dialog's answers have all been copied by now; nothing may read it after this call.
    finestre.scaricaDatoFe();

    // The buyer.
    CessionarioCommittenteType& ces = *h.CessionarioCommittente;
    const QString cognome = cli.text(QStringLiteral("CF_COGNOME"));
    const QString nome = cli.text(QStringLiteral("CF_NOME"));
    if (persona) {
        ces.DatiAnagrafici->Anagrafica->Cognome = cognome;
        ces.DatiAnagrafici->Anagrafica->Nome = nome;
    } else {
        ces.DatiAnagrafici->Anagrafica->Denominazione = (cognome + QLatin1Char(' ') + nome).trimmed();
    }
    const QString piva = cli.text(QStringLiteral("CF_CF_PIVA")).trimmed();
    // The VAT number takes precedence: when it is present, the tax code is not written to the
    // invoice.
    if (!piva.isEmpty()) {
        ces.DatiAnagrafici->IdFiscaleIVA->IdPaese = cli.text(QStringLiteral("CF_RESFISC")).trimmed();
        ces.DatiAnagrafici->IdFiscaleIVA->IdCodice = piva;
    } else {
        ces.DatiAnagrafici->CodiceFiscale = cli.text(QStringLiteral("CF_CODFISC")).trimmed();
    }
    ces.Sede->CAP = cli.text(QStringLiteral("CF_CAP")).trimmed();
    ces.Sede->Comune = cli.text(QStringLiteral("CF_CITTA")).trimmed();
    ces.Sede->Indirizzo = cli.text(QStringLiteral("CF_INDIRIZZO")).trimmed();
    ces.Sede->Provincia = cli.text(QStringLiteral("CF_PROVINCIA")).trimmed();
    ces.Sede->Nazione = cli.text(QStringLiteral("CF_NAZIONE"));

    // Set only once the header is complete, so every earlier exit leaves it false.
    emettiFE = true;
    return true;
}

} // namespace

FinestreFE& finestreFE() { return *finestreInUso(); }

void setFinestreFE(std::unique_ptr<FinestreFE> finestre) {
    // A null argument restores the provider without interface. The previous provider is destroyed
    // here together with what it owns, so references taken from finestreFE() must not be kept
    // across this call.
    finestreInUso() = finestre ? std::move(finestre) : std::make_unique<FinestreSenzaInterfaccia>();
}

ModelloSenzaFinestra::ModelloSenzaFinestra()
    : m_fattura(std::make_unique<FatturaElettronicaXml>()), m_controllo(std::make_unique<ControlloFE>()) {
    // The invoice receives a plain pointer; the checker remains owned by this object and has to
    // live as long as the invoice uses it.
    m_fattura->setValidazione(m_controllo.get());
}

ModelloSenzaFinestra::~ModelloSenzaFinestra() = default;

void ModelloSenzaFinestra::Clear() { m_fattura->Clear(); }

bool PecAccettabile(const QString& pec) {
    if (!CheckEmail(pec) || pec.size() > 256)
        return false;
    // The schema's dot-atom form on both sides; its quoted and bracketed
    // forms are not offered to the exchange system.
    static const QRegularExpression forma(QStringLiteral(
        R"(^[!#-'*+/-9=?A-Z^-~-]+(\.[!#-'*+/-9=?A-Z^-~-]+)*@[!#-'*+/-9=?A-Z^-~-]+(\.[!#-'*+/-9=?A-Z^-~-]+)*$)"));
    return forma.match(pec).hasMatch();
}

// Reads back the reference held in the lists as starting values for the order dialog. The given
// type survives only when all three lists are empty.
PresetOrdine presetOrdine(const DatiGeneraliType& dg, int tipo) {
    PresetOrdine p;
    p.tipo = tipo;
    const ListaRiferimenti* liste[] = {dg.DatiOrdineAcquisto.get().get(), dg.DatiContratto.get().get(),
                                      dg.DatiConvenzione.get().get()};
    // The index doubles as the option number used by passoPubblicaAmministrazione, so the array
    // order must stay order, contract, convention. When several lists are filled the last one
    // wins: an order and a convention give type 2.
    for (int i = 0; i < 3; ++i) {
        if (liste[i]->Count() == 0)
            continue;
        const DatiOrdineAcquistoType& e = *liste[i]->Item(1);
        p.tipo = i;
        p.numero = e.IdDocumento;
        const QDate data = QDate::fromString(e.Data.left(10), QStringLiteral("yyyy-MM-dd"));
        // Text that cannot be parsed leaves the date already in the preset untouched.
        if (data.isValid())
            p.data = data;
        p.cig = e.CodiceCIG;
        p.commessa = e.CodiceCommessaConvenzione;
        p.cup = e.CodiceCUP;
    }
    return p;
}

QString ProgressivoInvio(const QDateTime& quando) {
    QDateTime secondo = quando;
    // Milliseconds are dropped, so two calls within the same second return the same number.
    secondo.setTime(QTime(quando.time().hour(), quando.time().minute(), quando.time().second()));
    const double giorni = std::floor(dateToSerial(secondo) * 600000.0);
    // Traced with a serial of 45000: the line above gives 27000000000, the division about
    // 1.0371053238, and the result is 371053238. A serial of 43390 gives 0 and smaller ones go
    // negative.
    const double valore = std::floor((giorni / 26034000000.0 - 1.0) * 10000000000.0);
    return QString::number(static_cast<qint64>(valore));
}

bool CheckDatiFE(db::Connection& Connessione, const QString& CodPVCliente, const QString& CodCliente,
                 const QString& Messaggio, bool& EmettiFE, int32_t IdVendita, bool IgnoraImpostazioni) {
    // Only RuntimeError is turned into a message and a false result; other exceptions reach the
    // caller. A customer update already executed is not undone here, and the partly filled invoice
    // stays in the model until the next ClearFE.
    try {
        return eseguiCheckDatiFE(Connessione, CodPVCliente, CodCliente, Messaggio, EmettiFE, IdVendita,
                                 IgnoraImpostazioni);
    } catch (const RuntimeError& e) {
        EmettiFE = false;
        MsgBoxSistema(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                          e.description() + QStringLiteral(") nella procedura CheckDatiFE"),
                      0);
        return false;
    }
}

} // namespace bn::fe
