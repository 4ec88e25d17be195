// The body of the electronic invoice from a saved sales document, its file
// and its recording on the document.
#include "einvoice/EmissioneFE.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/services/Iva.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>

namespace bn::fe {

namespace {

constexpr int kNotifica = 8, kDomanda = 4, kDomandaNo = 260, kNo = 7;

int avviso(const QString& testo, int stile) { return gMsg ? gMsg->MsgBox(testo, stile) : kNo; }

QString cartellaDocumenti() { return gDataPath + QStringLiteral("DOCUMENTIELETTRONICI"); }

QString fileDi(const QString& nome) { return cartellaDocumenti() + QLatin1Char('/') + nome + QStringLiteral(".xml"); }

// A recorded name is used to delete a file only when it is a plain name of
// a file inside the folder.
bool nomeSemplice(const QString& nome) {
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..") &&
           !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\')) && !nome.contains(QChar(0));
}

// A slot of the document's VAT summary.
struct SlotIva {
    int32_t codice = 0;
    double aliquota = 0;
    Currency totale, totaleIva;
};

// The rate of a VAT code as the document stored it, the VAT table's only
// when no slot holds that code, so lines and summary agree.
double aliquotaDi(db::Connection& conn, int32_t codice, const std::array<SlotIva, 8>& slot) {
    for (const SlotIva& s : slot)
        if (s.totale != Currency() && s.codice == codice)
            return s.aliquota;
    return AliquotaIva(conn, codice);
}

struct Riferimento {
    QString tipo;
    std::shared_ptr<DatiOrdineAcquistoType> elemento;
};

// Records the file on the document in one transaction: time of issuing,
// name and the public-administration reference.
void registra(db::Connection& conn, int32_t idVendita, const QString& nome, const DatiGeneraliType& dg) {
    db::Transaction tr(conn);
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_DATAFATELE=?, TV_NOMEFATELE=? "
                                "WHERE TV_CODPV=? AND TV_ID=?"),
                 {Clock::now(), nome, gCodPV, idVendita});
    std::vector<Riferimento> riferimenti;
    for (const auto& e : *dg.DatiOrdineAcquisto)
        riferimenti.push_back({QStringLiteral("ordine di acquisto"), e});
    for (const auto& e : *dg.DatiConvenzione)
        riferimenti.push_back({QStringLiteral("commessa/convenzione"), e});
    for (const auto& e : *dg.DatiContratto)
        riferimenti.push_back({QStringLiteral("contratto"), e});
    for (const Riferimento& r : riferimenti) {
        const QDate data = QDate::fromString(r.elemento->Data, QStringLiteral("yyyy-MM-dd"));
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_TIPORIF=?, TV_ORDNUMPA=?, TV_DATORDPA=?, "
                                    "TV_COMMESSA=?, TV_CUP=?, TV_CIG=? WHERE TV_CODPV=? AND TV_ID=?"),
                     {r.tipo, r.elemento->IdDocumento,
                      data.isValid() ? QVariant(QDateTime(data, QTime(0, 0))) : QVariant(QMetaType(QMetaType::QDateTime)),
                      r.elemento->CodiceCommessaConvenzione, r.elemento->CodiceCUP, r.elemento->CodiceCIG, gCodPV,
                      idVendita});
    }
    tr.commit();
}

QString erroreProcedura(const RuntimeError& e) {
    return QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") + e.description() +
           QStringLiteral(") nella procedura EmettiFatturaElettronica");
}

void emetti(db::Connection& conn, int32_t idVendita, bool chiediConferma) {
    db::Recordset tv;
    if (!db::ApriRecordset(tv, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {gCodPV, idVendita}))
        return;
    if (tv.eof()) {
        avviso(QStringLiteral("Vendita non trovata; documento elettronico non emesso"), kNotifica);
        return;
    }
    NascondiOccupato();

    // The file of an earlier issue is replaced only once the new one is
    // written and recorded.
    QString nomeVecchio;
    const QDateTime emessa = tv.dateTime(QStringLiteral("TV_DATAFATELE"));
    if (!tv.isNull(QStringLiteral("TV_DATAFATELE"))) {
        const QString domanda =
            QStringLiteral("Attenzione, risulta già emesso documento elettronico in data ") +
            emessa.toString(QStringLiteral("dd/MM/yyyy")) +
            QStringLiteral(". Si desidera sostituire il file? (Si tenga presente che se il file è già stato "
                           "inviato questo creerà problemi).");
        if (avviso(domanda, kDomandaNo) == kNo)
            return;
        nomeVecchio = tv.text(QStringLiteral("TV_NOMEFATELE"));
    } else if (chiediConferma) {
        if (avviso(QStringLiteral("Confermi generazione documento elettronico? )."), kDomanda) == kNo)
            return;
    }

    FatturaElettronicaXml& fe = finestreFE().FE();
    FatturaElettronicaBody& body = *fe.FatturaElettronicaBody;
    DatiGeneraliType& dg = *body.DatiGenerali;

    // General document data.
    const QString tipoDoc = tv.text(QStringLiteral("TV_TIPODOC"));
    const int segno = tipoDoc == QLatin1String("N") ? -1 : 1;
    DatiGeneraliDocumentoType& doc = *dg.DatiGeneraliDocumento;
    if (tipoDoc == QLatin1String("F"))
        doc.TipoDocumento = tv.flag(QStringLiteral("TV_ISDIFF")) ? QStringLiteral("TD24") : QStringLiteral("TD01");
    else
        doc.TipoDocumento = QStringLiteral("TD04");
    QString numero = QString::number(tv.integer(QStringLiteral("TV_NUMDOC")));
    const QString serie = tv.text(QStringLiteral("TV_LETDOC"));
    if (!serie.trimmed().isEmpty())
        numero += QLatin1Char('/') + serie;
    doc.Numero = numero.trimmed();
    doc.Data = tv.dateTime(QStringLiteral("TV_DATDOC")).date().toString(QStringLiteral("yyyy-MM-dd"));
    const Currency totaleDocumento = tv.currency(QStringLiteral("TV_TOTALEDOCUMENTO"));
    doc.ImportoTotaleDocumento = totaleDocumento * static_cast<double>(segno);
    doc.Divisa = QStringLiteral("EUR");
    doc.Causale = tv.text(QStringLiteral("TV_DESCAU"));
    const QString nota = LeggiIni(QStringLiteral("NOTACAUSALE"), QString(), QStringLiteral("FATTURAELETTRONICA"));
    if (!nota.isEmpty())
        doc.Causale2 = nota;

    std::array<SlotIva, 8> slot;
    for (int n = 0; n < 8; ++n) {
        const QString i = QString::number(n);
        slot[n].codice = static_cast<int32_t>(tv.integer(QStringLiteral("TV_CODIVA") + i));
        slot[n].aliquota = tv.number(QStringLiteral("TV_ALIVA") + i);
        slot[n].totale = tv.currency(QStringLiteral("TV_TOTAL") + i);
        slot[n].totaleIva = tv.currency(QStringLiteral("TV_TOTIVA") + i);
    }
    const QString esigibilita =
        tv.isNull(QStringLiteral("TV_ESIGIVA")) ? QStringLiteral("I") : tv.text(QStringLiteral("TV_ESIGIVA"));

    // Lines.
    DettaglioLinee& linee = *body.DatiBeniServizi->DettaglioLinee;
    const auto codici = std::make_shared<CodiceArticolo>();
    const auto sconti = std::make_shared<ScontoMaggiorazioneDettaglio>();
    const auto altri = std::make_shared<AltriDatiGestionaliType>();
    const int64_t repartoOmaggio = static_cast<int64_t>(numericValue(read(cfg::CONFIG::REPARTOOMAGGIO))) - 1;
    int32_t contatore = 0;
    Currency progressivo;
    int32_t codiceCommenti = 0;
    db::Recordset rv;
    if (db::ApriRecordset(rv,
                          QStringLiteral("SELECT * FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA"),
                          conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {gCodPV, idVendita})) {
        for (; !rv.eof(); rv.moveNext()) {
            const QString tipo = rv.text(QStringLiteral("RV_TIPO"));
            const bool componente = rv.text(QStringLiteral("RV_DB")) == QLatin1String("F");
            const QString descrizione = rv.text(QStringLiteral("RV_DESCRIZIONE")).left(1000);
            const double quantita = rv.number(QStringLiteral("RV_QUANTITA"));
            const Currency totale = rv.currency(QStringLiteral("RV_TOTSCO"));
            const int32_t codiceIva = static_cast<int32_t>(rv.integer(QStringLiteral("RV_CODIVA")));
            if (tipo == QLatin1String("A") && !componente) {
                const bool omaggio = rv.integer(QStringLiteral("RV_REPARTO")) == repartoOmaggio;
                if (!omaggio) {
                    if (quantita * segno < 0) {
                        avviso(QStringLiteral("Impossibile emettere fatture elettroniche con righe a quantità "
                                              "negativa o note di credito con righe a quantità positiva"),
                               kNotifica);
                        return;
                    }
                    if (quantita * segno == 0 || totale * static_cast<double>(segno) <= Currency())
                        continue;
                }
                const double aliquota = aliquotaDi(conn, codiceIva, slot);
                const QString natura = aliquota == 0 ? NaturaIva(conn, codiceIva) : QString();
                linee.Add(++contatore, omaggio ? QStringLiteral("AB") : QString(), codici, descrizione,
                          static_cast<float>(omaggio ? -quantita : quantita * segno),
                          rv.text(QStringLiteral("RV_UDM")), QString(), QString(), 0, sconti,
                          omaggio ? totale : totale * static_cast<double>(segno), static_cast<float>(aliquota),
                          QString(), natura, QString(), altri);
                if (!omaggio)
                    progressivo += totale * static_cast<double>(segno);
            } else if (tipo == QLatin1String("S") && totale != Currency()) {
                // Nothing to share over while no article line has a total.
                if (progressivo == Currency())
                    continue;
                for (const auto& l : linee)
                    l->PrezzoTotale =
                        Currency::fromDouble(l->PrezzoTotale.toDouble() + (totale * l->PrezzoTotale).toDouble() /
                                                                              progressivo.toDouble());
            } else if (tipo == QLatin1String("C")) {
                codiceCommenti = static_cast<int32_t>(
                    numericValue(LeggiIniApp(QStringLiteral("IVACODEFORCOMMENTS"), QStringLiteral("22"),
                                             QStringLiteral("CONFIG"))));
                const double aliquota = aliquotaDi(conn, codiceCommenti, slot);
                linee.Add(++contatore, QString(), codici, descrizione, 0, QString(), QString(), QString(), 0, sconti,
                          Currency(), static_cast<float>(aliquota), QString(),
                          aliquota == 0 ? NaturaIva(conn, codiceCommenti) : QString(), QString(), altri);
            }
        }
        rv.close();
    }
    for (const auto& l : linee) {
        if (l->Quantita == 0)
            continue;
        l->PrezzoTotale = ScorporaIva(l->PrezzoTotale, l->AliquotaIva, true);
        l->PrezzoUnitario = l->PrezzoTotale.toDouble() / static_cast<double>(l->Quantita);
    }

    // Payment.
    const auto dettagli = std::make_shared<DettaglioPagamento>();
    int pagamenti = 0;
    db::Recordset ca;
    if (db::ApriRecordset(ca,
                          QStringLiteral("SELECT * FROM CASSA LEFT JOIN RDC_TOTALI ON CASSA.CA_TOTALE=RDC_TOTALI.TOT_ID "
                                         "WHERE CA_CODPV=? AND CA_ID_VEN=? AND CA_IMPORTO<>0 ORDER BY CA_TOTALE"),
                          conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {gCodPV, idVendita})) {
        for (; !ca.eof(); ca.moveNext()) {
            const Currency importo = ca.currency(QStringLiteral("CA_IMPORTO"));
            // Type 0 is a payment like any other (cash at the till, the
            // deferred invoice's amount due); only the change has no detail.
            if (ca.integer(QStringLiteral("CA_TOTALE")) != 9999) {
                const QDate scadenza = Clock::today().addDays(ca.integer(QStringLiteral("TOT_GIORNI")));
                dettagli->Add(ca.text(QStringLiteral("TOT_MPFE")), scadenza.toString(QStringLiteral("yyyy-MM-dd")),
                              importo, QString(), QString(), QString(),
                              QString::number(ca.integer(QStringLiteral("TOT_ID"))));
                ++pagamenti;
            } else if (dettagli->Count() > 0) {
                dettagli->Item(1)->ImportoPagamento += importo;
            } else {
                avviso(QStringLiteral("Errore in generazione fattura elettronica: resto senza incassi"), kNotifica);
            }
        }
        ca.close();
    }
    if (dettagli->Count() == 0)
        dettagli->Add(QStringLiteral("MP01"), QString(), totaleDocumento, QString(), QString(), QString(), QString());
    body.DatiPagamento->Add(pagamenti > 1 ? QStringLiteral("TP01") : QStringLiteral("TP02"), dettagli);

    // VAT summary, from the amounts stored with the document.
    DatiRiepilogo& riepilogo = *body.DatiBeniServizi->DatiRiepilogo;
    for (const SlotIva& s : slot) {
        if (s.totale == Currency())
            continue;
        riepilogo.Add(static_cast<float>(s.aliquota), s.aliquota == 0 ? NaturaIva(conn, s.codice) : QString(),
                      Currency(), Currency(), (s.totale - s.totaleIva) * static_cast<double>(segno),
                      s.totaleIva * static_cast<double>(segno), esigibilita,
                      s.aliquota > 0 ? QString() : DescrizioneIva(conn, s.codice).left(100));
    }
    if (codiceCommenti > 0) {
        const double aliquota = aliquotaDi(conn, codiceCommenti, slot);
        const QString natura = aliquota == 0 ? NaturaIva(conn, codiceCommenti) : QString();
        bool presente = false;
        for (const auto& r : riepilogo)
            presente = presente || (static_cast<double>(r->AliquotaIva) == static_cast<double>(static_cast<float>(aliquota)) &&
                                    r->Natura == natura);
        if (!presente)
            riepilogo.Add(static_cast<float>(aliquota), natura, Currency(), Currency(), Currency(), Currency(),
                          QStringLiteral("I"), aliquota > 0 ? QString() : DescrizioneIva(conn, codiceCommenti).left(100));
    }
    tv.close();

    // The file.
    fe.setXMLPath(cartellaDocumenti());
    if (!fe.CreateXML()) {
        finestreFE().mostraFatturaConErrori();
        return;
    }
    const QString nome = fe.LastXMLFileName();
    try {
        registra(conn, idVendita, nome, dg);
    } catch (const RuntimeError& e) {
        QFile::remove(fileDi(nome));
        avviso(erroreProcedura(e), kNotifica);
        avviso(QStringLiteral("Documento elettronico non emesso"), kNotifica);
        return;
    }
    if (nomeSemplice(nomeVecchio) && nomeVecchio != nome) {
        const QString vecchio = fileDi(nomeVecchio);
        if (QFileInfo(vecchio).isFile())
            QFile::remove(vecchio);
    }
    avviso(QStringLiteral("Creato documento elettronico in ") + cartellaDocumenti() + QStringLiteral("/\r\n") + nome +
               QStringLiteral(".xml"),
           kNotifica);
}

} // namespace

void EmettiFatturaElettronica(db::Connection& Connessione, int32_t IdVendita, bool ChiediConferma) {
    try {
        emetti(Connessione, IdVendita, ChiediConferma);
    } catch (const RuntimeError& e) {
        avviso(erroreProcedura(e), kNotifica);
    }
}

} // namespace bn::fe
