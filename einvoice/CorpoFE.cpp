// The lines, payment and VAT summary of the electronic invoice of a sales
// document, and the check of them that runs before a document is numbered.
#include "einvoice/CorpoFE.h"

#include "base/Clock.h"
#include "core/IniFile.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/services/Iva.h"
#include "core/services/ServiceSupport.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "einvoice/ControlloFE.h"
#include "einvoice/DocumentoXml.h"
#include "einvoice/EmissioneFE.h"
#include "einvoice/FatturaElettronicaXml.h"
#include "einvoice/ValidazioneSchema.h"
#include "base/RuntimeError.h"
#include "einvoice/RigheControllo.h"
#include "einvoice/TabelleFE.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace bn::fe {

namespace {

// The change given back: it lowers the first payment instead of being one.
constexpr int32_t kResto = 9999;

// The rate of a VAT code as the document stored it, the VAT table's only
// when no slot holds that code, so lines and summary agree.
double aliquotaDi(db::Connection& conn, int32_t codice, const std::array<SlotIvaFE, 8>& slot) {
    for (const SlotIvaFE& s : slot)
        if (s.totale != Currency() && s.codice == codice) return s.aliquota;
    return AliquotaIva(conn, codice);
}

struct TipoPagamentoFE {
    bool trovato = false;
    QString descrizione;
    QString modalita; // TOT_MPFE
    int64_t giorni = 0;
};

// The payment types the document's cash rows name, read together.
QHash<int32_t, TipoPagamentoFE> tipiPagamento(db::Connection& conn, const DocumentoFE& d) {
    QHash<int32_t, TipoPagamentoFE> tipi;
    QVariantList ids;
    for (const PagamentoFE& p : d.pagamenti)
        if (!ids.contains(p.tipo)) ids << p.tipo;
    if (ids.isEmpty()) return tipi;
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT TOT_ID, TOT_DESCRIZIONE, TOT_MPFE, TOT_GIORNI FROM RDC_TOTALI "
                           "WHERE TOT_ID IN (") +
                services::segnaposti(ids.size()) + QLatin1Char(')'),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, ids))
        return tipi;
    for (; !rs.eof(); rs.moveNext())
        tipi.insert(static_cast<int32_t>(rs.integer(QStringLiteral("TOT_ID"))),
                    {true, rs.text(QStringLiteral("TOT_DESCRIZIONE")), rs.text(QStringLiteral("TOT_MPFE")),
                     rs.integer(QStringLiteral("TOT_GIORNI"))});
    return tipi;
}

// A rate as the file writes it, in hundredths, with the nature that goes
// with a rate of 0: the key under which the exchange pairs lines and
// summaries.
struct ChiaveAliquota {
    int64_t centesimi = 0;
    QString natura;
    bool operator==(const ChiaveAliquota&) const = default;
};
ChiaveAliquota chiave(float aliquota, const QString& natura) {
    const int64_t c = std::llround(static_cast<double>(aliquota) * 100.0);
    return {c, c == 0 ? natura.trimmed().toUpper() : QString()};
}

} // namespace

void LeggiRigheECassaFE(db::Connection& conn, int32_t idVendita, DocumentoFE& d) {
    d.righe.clear();
    d.pagamenti.clear();
    db::Recordset rv;
    if (db::ApriRecordset(
            rv, QStringLiteral("SELECT * FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {gCodPV, idVendita})) {
        for (; !rv.eof(); rv.moveNext()) {
            RigaDocumentoFE r;
            r.tipo = rv.text(QStringLiteral("RV_TIPO"));
            r.db = rv.text(QStringLiteral("RV_DB"));
            r.reparto = static_cast<int32_t>(rv.integer(QStringLiteral("RV_REPARTO")));
            r.descrizione = rv.text(QStringLiteral("RV_DESCRIZIONE"));
            r.quantita = rv.number(QStringLiteral("RV_QUANTITA"));
            r.udm = rv.text(QStringLiteral("RV_UDM"));
            r.totale = rv.currency(QStringLiteral("RV_TOTSCO"));
            r.codIva = static_cast<int32_t>(rv.integer(QStringLiteral("RV_CODIVA")));
            if (!rv.isNull(QStringLiteral("RV_NETTO"))) r.netto = rv.currency(QStringLiteral("RV_NETTO"));
            d.righe.push_back(r);
        }
        rv.close();
    }
    // A deferred invoice is paid by what its receipts were paid, or still
    // owe, and by its own receivable.
    db::Recordset ca;
    if (db::ApriRecordset(ca,
                          QStringLiteral("SELECT CA_TOTALE, CA_IMPORTO, CA_SCADENZA FROM CASSA WHERE ") +
                              CondizioneCassaDocumento() + QStringLiteral(" AND CA_IMPORTO<>0 ORDER BY CA_TOTALE, CA_ID"),
                          conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                          {gCodPV, idVendita, gCodPV, idVendita})) {
        for (; !ca.eof(); ca.moveNext())
            d.pagamenti.push_back({static_cast<int32_t>(ca.integer(QStringLiteral("CA_TOTALE"))),
                                   ca.currency(QStringLiteral("CA_IMPORTO")),
                                   ca.dateTime(QStringLiteral("CA_SCADENZA")).date()});
        ca.close();
    }
}

bool RiempiCorpoFE(db::Connection& conn, const DocumentoFE& d, FatturaElettronicaBody& body, QString& rifiuto,
                   const std::function<void(const QString&)>& avviso) {
    const int segno = d.tipoDoc == QLatin1String("N") ? -1 : 1;
    const double s = static_cast<double>(segno);

    // Lines.
    DettaglioLinee& linee = *body.DatiBeniServizi->DettaglioLinee;
    const auto codici = std::make_shared<CodiceArticolo>();
    const auto sconti = std::make_shared<ScontoMaggiorazioneDettaglio>();
    const auto altri = std::make_shared<AltriDatiGestionaliType>();
    const int64_t repartoOmaggio = static_cast<int64_t>(numericValue(read(cfg::CONFIG::REPARTOOMAGGIO))) - 1;
    int32_t contatore = 0;
    Currency progressivo;
    int32_t codiceCommenti = 0;
    QList<int32_t> codiciLinee; // the VAT code of each line, for the summary of a rate no slot holds
    // Rows that keep what they were paid carry the sale's subtotal discounts
    // and offers already, as the summary does: the discount rows add nothing.
    bool conNetto = false;
    for (const RigaDocumentoFE& r : d.righe) conNetto = conNetto || r.netto.has_value();
    for (const RigaDocumentoFE& riga : d.righe) {
        RigaDocumentoFE r = riga;
        if (r.netto) r.totale = *r.netto;
        const bool componente = r.db == QLatin1String("F");
        const QString descrizione = r.descrizione.left(1000);
        if (r.tipo == QLatin1String("A") && !componente) {
            const bool omaggio = r.reparto == repartoOmaggio;
            // A row that takes off what another charged (the gift key's
            // row, a price below zero) is in its department's total and so
            // in the summary: it is a line of its own, as a gift is.
            const bool abbuono = !omaggio && r.quantita * segno > 0 && r.totale * s < Currency();
            if (!omaggio && !abbuono) {
                if (r.quantita * segno < 0) {
                    rifiuto = QStringLiteral("Impossibile emettere fatture elettroniche con righe a quantità "
                                             "negativa o note di credito con righe a quantità positiva");
                    return false;
                }
                if (r.quantita * segno == 0 || r.totale * s <= Currency()) continue;
            }
            const double aliquota = aliquotaDi(conn, r.codIva, d.slot);
            const QString natura = aliquota == 0 ? NaturaIva(conn, r.codIva) : QString();
            const double quantita = omaggio ? -r.quantita : r.quantita * segno;
            linee.Add(++contatore, omaggio || abbuono ? QStringLiteral("AB") : QString(), codici, descrizione,
                      static_cast<float>(quantita), r.udm, QString(), QString(), 0, sconti,
                      omaggio ? r.totale : r.totale * s, static_cast<float>(aliquota), QString(), natura,
                      QString(), altri);
            codiciLinee << r.codIva;
            if (!omaggio && !abbuono) progressivo += r.totale * s;
        } else if (r.tipo == QLatin1String("B") && r.reparto >= 0 && r.totale * s < Currency()) {
            // A return voucher used as a row lowers its department's total,
            // and so the summary: a line that takes its amount off.
            const double aliquota = aliquotaDi(conn, r.codIva, d.slot);
            linee.Add(++contatore, QStringLiteral("AB"), codici, descrizione,
                      static_cast<float>(r.quantita == 0 ? 1 : std::fabs(r.quantita)), r.udm, QString(),
                      QString(), 0, sconti, r.totale * s, static_cast<float>(aliquota), QString(),
                      aliquota == 0 ? NaturaIva(conn, r.codIva) : QString(), QString(), altri);
            codiciLinee << r.codIva;
        } else if (r.tipo == QLatin1String("S") && r.totale != Currency() && !conNetto) {
            // Nothing to share over while no article line has a total.
            if (progressivo == Currency()) continue;
            for (const auto& l : linee)
                l->PrezzoTotale =
                    Currency::fromDouble(l->PrezzoTotale.toDouble() +
                                         (r.totale * l->PrezzoTotale).toDouble() / progressivo.toDouble());
        } else if (r.tipo == QLatin1String("C")) {
            codiceCommenti = static_cast<int32_t>(numericValue(LeggiIniApp(
                QStringLiteral("IVACODEFORCOMMENTS"), QStringLiteral("22"), QStringLiteral("CONFIG"))));
            const double aliquota = aliquotaDi(conn, codiceCommenti, d.slot);
            linee.Add(++contatore, QString(), codici, descrizione, 0, QString(), QString(), QString(), 0,
                      sconti, Currency(), static_cast<float>(aliquota), QString(),
                      aliquota == 0 ? NaturaIva(conn, codiceCommenti) : QString(), QString(), altri);
            codiciLinee << codiceCommenti;
        }
    }
    for (const auto& l : linee) {
        if (l->Quantita == 0) continue;
        l->PrezzoTotale = ScorporaIva(l->PrezzoTotale, l->AliquotaIva, true);
        l->PrezzoUnitario = l->PrezzoTotale.toDouble() / static_cast<double>(l->Quantita);
    }

    // Payment: what was paid, or is paid back on a credit note, as an
    // amount of money (a credit note's cash rows are stored negative).
    const QHash<int32_t, TipoPagamentoFE> tipi = tipiPagamento(conn, d);
    const auto dettagli = std::make_shared<DettaglioPagamento>();
    QSet<QString> scadenze;
    for (const PagamentoFE& p : d.pagamenti) {
        if (p.importo == Currency()) continue;
        // Type 0 is a payment like any other (cash at the till, the
        // deferred invoice's amount due); only the change has no detail.
        if (p.tipo != kResto) {
            const TipoPagamentoFE t = tipi.value(p.tipo);
            const QDate scadenza = p.scadenza.isValid() ? p.scadenza : Clock::today().addDays(t.giorni);
            dettagli->Add(t.modalita, scadenza.toString(QStringLiteral("yyyy-MM-dd")), p.importo * s, QString(),
                          QString(), QString(), t.trovato ? QString::number(p.tipo) : QStringLiteral("0"));
            scadenze << scadenza.toString(QStringLiteral("yyyy-MM-dd"));
        } else if (dettagli->Count() > 0) {
            dettagli->Item(1)->ImportoPagamento += p.importo * s;
        } else if (avviso) {
            avviso(QStringLiteral("Errore in generazione fattura elettronica: resto senza incassi"));
        }
    }
    if (dettagli->Count() == 0) {
        // A split-payment customer is asked for the document without its
        // VAT, which the customer pays to the State.
        Currency dovuto = d.totale;
        if (d.esigibilita == QLatin1String("S"))
            for (const SlotIvaFE& slot : d.slot) dovuto -= slot.iva;
        dettagli->Add(QStringLiteral("MP01"), QString(), dovuto * s, QString(), QString(), QString(), QString());
    }
    // Instalments are payments that fall due on different days; a document
    // paid whole at once with two means (card and cash) is paid in full.
    body.DatiPagamento->Add(scadenze.size() > 1 ? QStringLiteral("TP01") : QStringLiteral("TP02"), dettagli);

    // VAT summary, from the amounts stored with the document.
    DatiRiepilogo& riepilogo = *body.DatiBeniServizi->DatiRiepilogo;
    for (const SlotIvaFE& slot : d.slot) {
        if (slot.totale == Currency()) continue;
        riepilogo.Add(static_cast<float>(slot.aliquota),
                      slot.aliquota == 0 ? NaturaIva(conn, slot.codice) : QString(), Currency(), Currency(),
                      (slot.totale - slot.iva) * s, slot.iva * s, d.esigibilita,
                      slot.aliquota > 0 ? QString() : DescrizioneIva(conn, slot.codice).left(100));
    }
    const auto presente = [&riepilogo](float aliquota, const QString& natura) {
        for (const auto& r : riepilogo)
            if (chiave(r->AliquotaIva, r->Natura) == chiave(aliquota, natura)) return true;
        return false;
    };
    if (codiceCommenti > 0) {
        const double aliquota = aliquotaDi(conn, codiceCommenti, d.slot);
        const QString natura = aliquota == 0 ? NaturaIva(conn, codiceCommenti) : QString();
        if (!presente(static_cast<float>(aliquota), natura))
            riepilogo.Add(static_cast<float>(aliquota), natura, Currency(), Currency(), Currency(),
                          Currency(), QStringLiteral("I"),
                          aliquota > 0 ? QString() : DescrizioneIva(conn, codiceCommenti).left(100));
    }
    // Lines of a rate no slot holds, whose totals cancel out (a gift that
    // takes its row's department to zero), get a summary with nothing to
    // sum, so that every rate of the lines has its summary. Lines of such a
    // rate that add up to something are left for the checks to refuse.
    int i = 0;
    for (const auto& l : linee) {
        const int32_t codice = codiciLinee.value(i++);
        if (presente(l->AliquotaIva, l->Natura)) continue;
        int64_t centesimi = 0;
        for (const auto& altra : linee)
            if (chiave(altra->AliquotaIva, altra->Natura) == chiave(l->AliquotaIva, l->Natura))
                centesimi += std::llround(altra->PrezzoTotale.toDouble() * 100.0);
        if (centesimi != 0) continue;
        riepilogo.Add(l->AliquotaIva, l->Natura, Currency(), Currency(), Currency(), Currency(),
                      d.esigibilita, l->AliquotaIva > 0 ? QString() : DescrizioneIva(conn, codice).left(100));
    }
    return true;
}

namespace {

// Each payment the exchange cannot name, as the shop knows it.
QStringList pagamentiSenzaModalita(db::Connection& conn, const DocumentoFE& d) {
    QStringList errori;
    if (!colModalitaPagamento || colModalitaPagamento->Count() == 0) CaricaTabelleFE();
    const QHash<int32_t, TipoPagamentoFE> tipi = tipiPagamento(conn, d);
    for (const PagamentoFE& p : d.pagamenti) {
        if (p.importo == Currency() || p.tipo == kResto) continue;
        const TipoPagamentoFE t = tipi.value(p.tipo);
        const QString& modalita = t.modalita;
        bool valida = false;
        for (const auto& e : *colModalitaPagamento)
            valida = valida || e->Key == modalita;
        if (valida) continue;
        QString nome = t.descrizione.trimmed();
        // Meal vouchers are paid on types 1000 and above, without a register
        // total: FatturaPA has no payment mode for them.
        if (!t.trovato && p.tipo >= 1000 && p.tipo < 2000) {
            const QVariant buono = conn.scalar(
                QStringLiteral("SELECT BP_DESCRIZIONE FROM BUONIPASTO WHERE BP_CODICE=?"), {p.tipo - 1000});
            nome = QStringLiteral("buono pasto") +
                   (buono.isNull() ? QString() : QLatin1Char(' ') + buono.toString());
            errori << QStringLiteral(
                          "Pagamento con %1: la fattura elettronica non ha una modalità di pagamento per "
                          "i buoni pasto; incassare la fattura con un altro pagamento")
                          .arg(nome);
            continue;
        }
        if (nome.isEmpty()) nome = QStringLiteral("tipo ") + QString::number(p.tipo);
        errori << (modalita.trimmed().isEmpty()
                       ? QStringLiteral(
                             "Pagamento %1: manca la modalità di pagamento della fattura elettronica")
                             .arg(nome)
                       : QStringLiteral(
                             "Pagamento %1: modalità di pagamento %2 non valida per la fattura elettronica")
                             .arg(nome, modalita));
    }
    return errori;
}

// The checks' rows after what was said already; a payment named for its
// missing mode is not told again.
void aggiungiErrori(const ControlloFE& controllo, bool senzaModalita, QStringList& errori) {
    for (const auto& e : *controllo.errori()) {
        if (senzaModalita && e->Field.endsWith(QLatin1String("ModalitaPagamento"))) continue;
        const QString testo = e->Field + QStringLiteral(": ") + e->Description;
        if (!errori.contains(testo)) errori << testo;
    }
}

QString testoErrore(const std::exception& e) {
    const RuntimeError* re = dynamic_cast<const RuntimeError*>(&e);
    return QStringLiteral("Errore ") + QString::number(re ? re->number() : 0) + QStringLiteral(": ") +
           (re ? re->description() : QString::fromLocal8Bit(e.what()));
}

} // namespace

QStringList ControllaCorpoFE(db::Connection& conn, const DocumentoFE& d) {
    QStringList errori = pagamentiSenzaModalita(conn, d);
    const bool senzaModalita = !errori.isEmpty();

    // The body as the issuing would make it, through the model's checks.
    FatturaElettronicaBody body;
    QString rifiuto;
    if (!RiempiCorpoFE(conn, d, body, rifiuto, {})) {
        errori << rifiuto;
        return errori;
    }
    ControlloFE controllo;
    controllaLineeRiepilogoPagamenti(controllo, body);
    controllaCorpoInterscambio(controllo, body);
    aggiungiErrori(controllo, senzaModalita, errori);
    return errori;
}

void RiempiDatiDocumentoFE(const DocumentoFE& d, const QString& numero, const QDate& data,
                           DatiGeneraliDocumentoType& doc) {
    if (d.tipoDoc == QLatin1String("F"))
        doc.TipoDocumento = d.differita ? QStringLiteral("TD24") : QStringLiteral("TD01");
    else
        doc.TipoDocumento = QStringLiteral("TD04");
    doc.Numero = numero.trimmed();
    doc.Data = data.toString(QStringLiteral("yyyy-MM-dd"));
    doc.ImportoTotaleDocumento = d.totale * (d.tipoDoc == QLatin1String("N") ? -1.0 : 1.0);
    doc.Divisa = QStringLiteral("EUR");
    doc.Causale = d.causale;
    const QString nota = LeggiIni(QStringLiteral("NOTACAUSALE"), QString(), QStringLiteral("FATTURAELETTRONICA"));
    if (!nota.isEmpty())
        doc.Causale2 = nota;
}

QStringList ControllaFatturaFE(db::Connection& conn, const DocumentoFE& d,
                               const std::shared_ptr<FatturaElettronicaHeader>& header,
                               const std::shared_ptr<DatiGeneraliType>& generali) {
    QStringList errori = pagamentiSenzaModalita(conn, d);
    const bool senzaModalita = !errori.isEmpty();
    if (!header) {
        errori << QStringLiteral("Intestazione della fattura elettronica mancante");
        return errori;
    }

    // The document as the issuing will make it, under a number still to
    // come: the customer's data, the references and the body.
    FatturaElettronicaBody body;
    if (generali) {
        body.DatiGenerali->DatiOrdineAcquisto = generali->DatiOrdineAcquisto.get();
        body.DatiGenerali->DatiContratto = generali->DatiContratto.get();
        body.DatiGenerali->DatiConvenzione = generali->DatiConvenzione.get();
    }
    RiempiDatiDocumentoFE(d, QStringLiteral("1"), Clock::today(), *body.DatiGenerali->DatiGeneraliDocumento);
    for (const auto& [numero, data] : d.ddt) body.DatiGenerali->DatiDDT->Add(numero, data);
    QString rifiuto;
    if (!RiempiCorpoFE(conn, d, body, rifiuto, {})) {
        errori << rifiuto;
        return errori;
    }
    ControlloFE controllo;
    try {
        FatturaElettronicaHeader& h = *header;
        controllaTrasmissioneCedente(controllo, h);
        controllaCessionario(controllo, h);
        controllaDatiGeneraliDocumento(controllo, body);
        controllaDocumentiCollegati(controllo, body);
        controllaTrasporto(controllo, body);
        controllaLineeRiepilogoPagamenti(controllo, body);
        controllaSistemaInterscambio(controllo, h, body);
    } catch (const std::exception& e) {
        // A model that cannot be read is refused, never passed.
        errori << controllo.prefisso() + QStringLiteral(": ") + testoErrore(e);
    }
    aggiungiErrori(controllo, senzaModalita, errori);
    if (!errori.isEmpty()) return errori;

    // What the writer refuses beyond the checks: the file's name, the schema.
    try {
        if (const QString nome = erroreNomeFileFE(*header); !nome.isEmpty()) {
            errori << nome;
            return errori;
        }
        TestoXml testo;
        costruisciDocumento(testo, *header, body);
        for (const ErroreSchema& e : validaSchemaFE(testo.testo().toUtf8()))
            errori << e.elemento + QStringLiteral(": ") + e.messaggio;
    } catch (const std::exception& e) {
        errori << testoErrore(e);
    }
    return errori;
}

QStringList ControllaFatturaEmessaFE(db::Connection& conn, const DocumentoFE& d) {
    FatturaElettronicaXml& fe = finestreFE().FE();
    const std::shared_ptr<DatiGeneraliType> generali =
        fe.FatturaElettronicaBody ? fe.FatturaElettronicaBody->DatiGenerali : nullptr;
    return ControllaFatturaFE(conn, d, fe.FatturaElettronicaHeader, generali);
}

} // namespace bn::fe
