/*
 * Fills the named fields of the printed invoice, credit note and delivery note from the stored
 * header and rows, passing values to the imposta callback with a field name and a section. The
 * inizio of a document restarts the page number and sends the company, customer and document data;
 * rigaCorpo then sends one body row per call, and piedeUltimaPagina sends the totals. For an
 * invoice, inizio also prepares payments and VAT rates, and what the tail has no lines for becomes
 * extra body rows. That preparation must therefore come before the first body row and the tail.
 */
#include "documents/CampiDocumento.h"

#include "core/CommonHelpers.h"
#include "core/DocumentoFE.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/Iva.h"
#include "base/Currency.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"

#include <algorithm>

namespace bn {

namespace {

// Only the outer blanks are trimmed: an empty part in the middle leaves two blanks between its
// neighbours.
QString unisci(const QStringList& parti) { return parti.join(QLatin1Char(' ')).trimmed(); }

QString soldi(double x) { return Format(x, gFormatoValuta); }

// A number sent as its plain decimal text.
QString numeroSemplice(double x) { return CStr(x); }

QString descrizioneRiga(const RigaStampa& r) {
    return unisci({r.S(RigaStampa::DESCRIZIONE), r.S(RigaStampa::SPEC1), r.S(RigaStampa::SPEC2)});
}

} // namespace

// When the store's row cannot be read or is not there, no company field is sent and the print goes
// on.
void CampiAzienda(db::Connection& conn, const ImpostaCampo& imposta, vistora::Section* sezione) {
    RecordDocumento negozio;
    if (!LeggiRecordDocumento(conn, QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV=?"), {gCodPV}, negozio) ||
        !negozio.trovato())
        return;
    const auto t = [&](const char* c) { return negozio.testo(QLatin1String(c)); };
    const auto campo = [&](const QString& v, const char* nome) { imposta(v, QLatin1String(nome), sezione); };
    campo(t("RAGIONESOCIALE"), "RAGIONESOCIALEAZIENDA");
    campo(t("RIGAMARCHIO"), "MARCHIOAZIENDA");
    campo(unisci({t("Indirizzo"), t("CAP"), t("CITTA")}), "INDIRIZZOCAPCITTAAZIENDA");
    campo(unisci({t("Telefono"), t("FAX")}), "TELEFONOFAXAZIENDA");
    campo(t("PARTITAIVA"), "PARTITAIVAAZIENDA");
    campo(unisci({t("Email"), t("SITOWEB")}), "MAILSITOAZIENDA");
    campo(t("RIGALIBERA"), "ULTIMARIGAAZIENDA");
}

void CampiDocumento::intestazione(vistora::Head& head) {
    campo(QString::number(paginaCorrente), "PAGINA", &head);
    // The number advances with each call, so the header must be asked for once a page; inizio sets
    // it back to 1.
    ++paginaCorrente;
}

// Treats the document's rows and righeAggiunte as one list, with rigaCorrente counting from 1.
// With 3 rows and 2 added ones, position 4 is the first added row, index 4 - 3 - 1 = 0.
void CampiDocumento::rigaCorpo(vistora::Body& body, bool& nessunaAltraRiga) {
    const int32_t delDocumento = static_cast<int32_t>(righe.size());
    const int32_t n = delDocumento + static_cast<int32_t>(righeAggiunte.size());
    // Covers a document without rows: nothing is sent and the end is reported at once.
    if (rigaCorrente > n) {
        nessunaAltraRiga = true;
        return;
    }
    if (rigaCorrente <= delDocumento)
        campiRiga(righe[static_cast<size_t>(rigaCorrente - 1)], body);
    else
        campiRigaAggiunta(righeAggiunte[rigaCorrente - delDocumento - 1], body);
    ++rigaCorrente;
    // The end is reported together with the last row, not one call later, so no further call is
    // needed to find it.
    if (rigaCorrente > n) nessunaAltraRiga = true;
}

// An added row has only a text, placed in the description column; the other columns of an invoice
// row are sent empty.
void CampiDocumento::campiRigaAggiunta(const QString& testo, vistora::Body& body) {
    campo(QString(), "CODART", &body);
    campo(testo, "DESART", &body);
    for (const char* nome : {"QUAART", "PREARTIVATO", "SCONTO", "TOTRIGIVATO", "CODIVA", "UDM"})
        campo(QString(), nome, &body);
}

// Counts the numbered fields of the final tail from 0 up to the first gap: IMPORTO0, IMPORTO1 and
// IMPORTO3 give 2. Without a layout the result is -1, which callers take as no limit, unlike 0, a
// layout that has no such field.
int CampiDocumento::righePiede(const char* parola) const {
    if (!piedeFinale) return -1;
    int n = 0;
    while (piedeFinale->Fields()->containsKey(QLatin1String(parola) + QString::number(n))) ++n;
    return n;
}

// Name and address come from the TV_ columns of the document's record, with no separate read of
// the customer.
void CampiDocumento::campiCliente(vistora::Head& head) {
    const auto t = [&](const char* c) { return record.testo(QLatin1String(c)); };
    campo(unisci({t("TV_COGNOME"), t("TV_NOME")}), "RAGSOC", &head);
    campo(t("TV_INDIRIZZO"), "INDIRIZZO", &head);
    campo(t("TV_CAP"), "CAP", &head);
    campo(t("TV_CITTA"), "CITTA", &head);
    campo(t("TV_PROVINCIA"), "PROVINCIA", &head);
    campo(t("TV_NAZIONE"), "NAZIONE", &head);
}

void CampiFattura::inizio(vistora::Head& head) {
    paginaCorrente = 1;
    CampiAzienda(*conn, imposta, &head);
    campiCliente(head);
    const QString piva = record.testo(QStringLiteral("TV_CF_PIVA"));
    const QString cf = record.testo(QStringLiteral("CF_CODFISC"));
    // A tax-free invoice shows the passport in place of the tax numbers, and the PIVA and CF
    // fields are not sent.
    if (taxFree) {
        campo(QStringLiteral("PASSAPORTO: ") + passaporto, "PARTIVA", &head);
    } else {
        // The numbers the customer has, once each: a missing one leaves no
        // stray "/" behind.
        QStringList numeri;
        for (const QString& n : {piva, cf})
            if (!n.trimmed().isEmpty() && !numeri.contains(n)) numeri << n;
        campo(QStringLiteral("P.IVA / C.F.: ") + numeri.join(QLatin1Char('/')), "PARTIVA", &head);
        campo(piva, "PIVA", &head);
        campo(cf, "CF", &head);
    }
    campo(record.numeroDocumento(), "NUMFAT", &head);
    campo(record.testo(QStringLiteral("TV_DATDOC")), "DATFAT", &head);
    QString numsco;
    // An associated receipt comes first; without one, the summary wording appears only when the
    // setting is 0. Otherwise the text stays empty until the VAT note below.
    if (record.numero(QStringLiteral("TV_SC_ASS")) > 0)
        numsco = QStringLiteral("Scontrino associato: ") + record.testo(QStringLiteral("TV_SC_ASS"));
    else if (Val(read(cfg::RDC::FatturaSenzaScontrino)) == 0)
        numsco = QStringLiteral("riepilogativa dei documenti indicati");
    // VAT the seller does not collect is said on the invoice, as its file says it.
    const QString esigibilita = record.testo(QStringLiteral("TV_ESIGIVA")).trimmed().toUpper();
    QString nota;
    if (esigibilita == QLatin1String("S"))
        nota = QStringLiteral("Scissione dei pagamenti (art. 17-ter DPR 633/72): IVA da versare a cura del committente");
    else if (esigibilita == QLatin1String("D"))
        nota = QStringLiteral("IVA a esigibilità differita (art. 6, c. 5, DPR 633/72)");
    // The VAT note shares the NUMSCO field, so it is joined to the text already there with " - "
    // and stands alone when there is none.
    if (!nota.isEmpty()) numsco = numsco.isEmpty() ? nota : numsco + QStringLiteral(" - ") + nota;
    campo(numsco, "NUMSCO", &head);

    // Must run before the first rigaCorpo, which counts righeAggiunte to know where the body ends.
    preparaPiede();
}

// Loads payments and rates once, for both the body and the tail. What exceeds the tail's numbered
// lines is turned into body text here, while piedeUltimaPagina sends the part that fits; the two
// must use the same limits or an entry would be printed twice or lost.
void CampiFattura::preparaPiede() {
    // Cleared first, so that a second inizio on the same object does not add the lines again.
    righeAggiunte.clear();
    // The payments: the cash rows of the invoice and, for a deferred one,
    // those of the documents it bills.
    std::vector<RigaCassaStampa> cassa;
    db::Recordset rs;
    // The left joins keep a cash row even when its type has no description. The order by CA_ID
    // matters, since PagamentiStampa keeps it and may fall back on the first payment.
    const QString sql = QStringLiteral(
                            "SELECT * FROM (CASSA LEFT JOIN RDC_TOTALI ON RDC_TOTALI.TOT_ID=CASSA.CA_TOTALE) LEFT JOIN "
                            "MODALITAPAGAMENTOFE ON MODALITAPAGAMENTOFE.MP_CODICE=RDC_TOTALI.TOT_MPFE WHERE ") +
                        CondizioneCassaDocumento() + QStringLiteral(" ORDER BY CA_ID");
    const QVariant negozio = record.valore(QStringLiteral("TV_CODPV")), id = record.valore(QStringLiteral("TV_ID"));
    // Store and id are passed twice, for the invoice's own cash rows and for those of the
    // documents it bills. When the query does not open, the payments stay empty and the rest is
    // still prepared.
    if (db::ApriRecordset(rs, sql, *conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                          {negozio, id, negozio, id})) {
        for (; !rs.eof(); rs.moveNext()) {
            RigaCassaStampa r;
            r.pagamento.mezzo = rs.text(QStringLiteral("MP_DESCRIZIONE"));
            r.pagamento.scadenza = rs.dateTime(QStringLiteral("CA_SCADENZA")).date();
            r.pagamento.pagato = rs.flag(QStringLiteral("CA_PAGATO"));
            r.pagamento.importo = rs.currency(QStringLiteral("CA_IMPORTO"));
            // The document and the type are kept beside the payment only so that PagamentiStampa
            // can match a change row with the payment it belongs to.
            r.documento = rs.value(QStringLiteral("CA_ID_VEN"));
            r.tipo = static_cast<int32_t>(rs.integer(QStringLiteral("CA_TOTALE")));
            cassa.push_back(r);
        }
        rs.close();
    }
    m_pagamenti = PagamentiStampa(std::move(cassa));
    // Payments are merged only when the tail has fewer lines than there are payments; without a
    // layout (-1) they stay separate.
    const int righePagamenti = righePiede("IMPORTO");
    if (righePagamenti >= 0 && static_cast<int>(m_pagamenti.size()) > righePagamenti)
        m_pagamenti = PagamentiRaggruppati(m_pagamenti);

    // The rates of the summary, every used slot in slot order.
    m_aliquote.clear();
    for (int n = 0; n < 8; ++n) {
        const QString k = QString::number(n);
        const double totale = record.numero(QStringLiteral("TV_TOTAL") + k);
        if (totale == 0) continue;
        const double iva = record.numero(QStringLiteral("TV_TOTIVA") + k);
        // The slot's total includes VAT, so the taxable amount is the difference: 122.00 with
        // 22.00 of VAT gives 100.00.
        m_aliquote.push_back({record.numero(QStringLiteral("TV_ALIVA") + k),
                              DescrizioneIva(*conn, static_cast<int32_t>(record.numero(QStringLiteral("TV_CODIVA") + k))),
                              Currency::fromDouble(totale - iva), Currency::fromDouble(iva)});
    }
    // What the tail has no room for follows the rows.
    const int righeIva = righePiede("IMPONIBILE");
    // With 4 lines in the tail and 6 rates, those at index 4 and 5 become body rows. With no
    // layout, or a layout without these fields, none is added.
    if (righeIva > 0)
        for (size_t i = static_cast<size_t>(righeIva); i < m_aliquote.size(); ++i) {
            const Aliquota& a = m_aliquote[i];
            // The four texts go to a single arg call, which replaces them in one pass, so a
            // percent sign in a description is not taken for a placeholder. The final simplified
            // closes the gap an empty description leaves.
            righeAggiunte << QStringLiteral("IVA %1% %2: imponibile %3, imposta %4")
                                 .arg(numeroSemplice(a.aliquota), a.descrizione, soldi(a.imponibile.toDouble()),
                                      soldi(a.imposta.toDouble()))
                                 .simplified();
        }
    // Same rule as for the rates. These rows come after the VAT ones, and simplified removes the
    // blanks left by a missing due date or by a payment not yet paid.
    if (righePagamenti > 0)
        for (size_t i = static_cast<size_t>(righePagamenti); i < m_pagamenti.size(); ++i) {
            const Pagamento& p = m_pagamenti[i];
            righeAggiunte << QStringLiteral("Pagamento %1 %2: %3 %4")
                                 .arg(p.mezzo,
                                      p.scadenza.isValid() ? Format(p.scadenza, QStringLiteral("dd/mm/yyyy")) : QString(),
                                      Format(p.importo, QStringLiteral("€ ") + gFormatoValuta),
                                      p.pagato ? QStringLiteral("pagato") : QString())
                                 .simplified();
        }
}

// The switch has no default: a new kind of row would send no field until it gets a case here and
// in the credit note.
void CampiFattura::campiRiga(const RigaStampa& r, vistora::Body& body) {
    const auto s = [&](int k) { return r.S(k); };
    switch (tipoRigaStampa(r)) {
    case TipoRigaStampa::Articolo:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        campo(s(RigaStampa::QUANTITA), "QUAART", &body);
        campo(s(RigaStampa::PREZZO), "PREARTIVATO", &body);
        campo(s(RigaStampa::SCONTO), "SCONTO", &body);
        campo(s(RigaStampa::TOTALE), "TOTRIGIVATO", &body);
        campo(s(RigaStampa::REPARTO), "CODIVA", &body);
        campo(s(RigaStampa::UDM), "UDM", &body);
        break;
    // The discount on the subtotal is shown as one piece at price 0; only the total carries the
    // amount.
    case TipoRigaStampa::ScontoSubtotale:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(QStringLiteral("SCONTO SU SUBTOTALE"), "DESART", &body);
        campo(QStringLiteral("1"), "QUAART", &body);
        campo(QStringLiteral("0"), "PREARTIVATO", &body);
        campo(QStringLiteral("0"), "SCONTO", &body);
        campo(s(RigaStampa::TOTALE), "TOTRIGIVATO", &body);
        campo(QString(), "CODIVA", &body);
        campo(QString(), "UDM", &body);
        break;
    // A descriptive row keeps its code and text and sends the numeric columns, VAT code and unit
    // empty.
    case TipoRigaStampa::Descrizione:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        for (const char* nome : {"QUAART", "PREARTIVATO", "SCONTO", "TOTRIGIVATO", "CODIVA", "UDM"})
            campo(QString(), nome, &body);
        break;
    }
}

void CampiFattura::piedeUltimaPagina(vistora::Tail& tail) {
    // The payments the tail has room for (every one without a layout).
    const int righePagamenti = righePiede("IMPORTO");
    // The payments beyond this limit were already turned into body rows by preparaPiede.
    const size_t pagamenti =
        righePagamenti < 0 ? m_pagamenti.size() : std::min(m_pagamenti.size(), static_cast<size_t>(righePagamenti));
    for (size_t i = 0; i < pagamenti; ++i) {
        const Pagamento& p = m_pagamenti[i];
        const QString n = QString::number(i);
        const auto nome = [&](const char* parola) { return QLatin1String(parola) + n; };
        imposta(p.pagato ? QStringLiteral("pagato") : QString(), nome("PAGATO"), &tail);
        imposta(Format(p.importo, QStringLiteral("€ ") + gFormatoValuta), nome("IMPORTO"), &tail);
        imposta(p.mezzo, nome("MEZZO"), &tail);
        imposta(p.scadenza.isValid() ? Format(p.scadenza, QStringLiteral("dd/mm/yyyy")) : QString(), nome("SCADENZA"),
                &tail);
    }
    // The rates, from the first line on; the lines left are sent empty.
    const int righeIva = righePiede("IMPONIBILE");
    // With a layout, exactly its lines are filled. Without one at least four are sent: 2 rates
    // give 4 lines, the last two empty, and 6 rates give 6.
    const size_t linee = righeIva < 0 ? std::max<size_t>(4, m_aliquote.size()) : static_cast<size_t>(righeIva);
    for (size_t n = 0; n < linee; ++n) {
        const QString k = QString::number(n);
        const bool usato = n < m_aliquote.size();
        // The empty value only avoids reading past the end of m_aliquote; usato keeps its figures
        // from being printed.
        const Aliquota a = usato ? m_aliquote[n] : Aliquota{};
        imposta(usato ? soldi(a.imponibile.toDouble()) : QString(), QStringLiteral("IMPONIBILE") + k, &tail);
        imposta(usato ? soldi(a.imposta.toDouble()) : QString(), QStringLiteral("IMPOSTA") + k, &tail);
        imposta(usato ? numeroSemplice(a.aliquota) : QString(), QStringLiteral("ALIVA") + k, &tail);
        imposta(usato ? a.descrizione : QString(), QStringLiteral("DESIVA") + k, &tail);
    }
    // The total is the one stored in the header, not a sum of the rates above.
    campo(soldi(record.numero(QStringLiteral("TV_TOTALEDOCUMENTO"))), "TOTFAT", &tail);
}

// Folds the change rows into the payments, so that the print shows what was really kept: 50.00 in
// cash with a change row of -12.00 becomes one payment of 38.00. The rows are taken by value
// because their amounts are altered here.
std::vector<CampiFattura::Pagamento> PagamentiStampa(std::vector<RigaCassaStampa> righe) {
    constexpr int32_t kResto = 9999;
    // The change goes to the payment of its own document with the lowest
    // type (cash before the other means), or the first payment there is.
    for (const RigaCassaStampa& r : righe) {
        if (r.tipo != kResto) continue;
        RigaCassaStampa* dove = nullptr;
        for (RigaCassaStampa& p : righe) {
            // The change is first sought a payment of its own document, since a deferred invoice
            // lists the cash rows of several documents together.
            if (p.tipo == kResto || p.documento != r.documento) continue;
            // The strict comparison keeps the earlier row when two payments have the same type.
            if (!dove || p.tipo < dove->tipo) dove = &p;
        }
        // No payment in the same document: the change goes to the first row that is not change,
        // whatever its document.
        if (!dove)
            for (RigaCassaStampa& p : righe)
                if (p.tipo != kResto) {
                    dove = &p;
                    break;
                }
        if (dove) dove->pagamento.importo += r.pagamento.importo;
    }
    std::vector<CampiFattura::Pagamento> out;
    for (const RigaCassaStampa& r : righe) {
        // True only when the list holds nothing but change; the row is then kept as it is, since
        // there was no payment to add it to.
        const bool restoSenzaPagamento =
            r.tipo == kResto && std::none_of(righe.begin(), righe.end(),
                                             [](const RigaCassaStampa& p) { return p.tipo != kResto; });
        // The amount is tested after the folding, so a payment its change cancels out, 10.00 and
        // -10.00, is left out.
        if ((r.tipo != kResto || restoSenzaPagamento) && !r.pagamento.importo.isZero()) out.push_back(r.pagamento);
    }
    return out;
}

// Adds up payments with the same means, due date and paid state, each group at the place of its
// first payment. Two of 20.00 and 30.00 in cash, both paid and due the same day, become one of
// 50.00; a paid and an unpaid one stay apart. The overall sum does not change.
std::vector<CampiFattura::Pagamento> PagamentiRaggruppati(const std::vector<CampiFattura::Pagamento>& pagamenti) {
    std::vector<CampiFattura::Pagamento> out;
    for (const CampiFattura::Pagamento& p : pagamenti) {
        auto stesso = std::find_if(out.begin(), out.end(), [&](const CampiFattura::Pagamento& x) {
            return x.mezzo == p.mezzo && x.scadenza == p.scadenza && x.pagato == p.pagato;
        });
        if (stesso == out.end())
            out.push_back(p);
        else
            stesso->importo += p.importo;
    }
    return out;
}

void CampiNotaCredito::inizio(vistora::Head& head) {
    paginaCorrente = 1;
    CampiAzienda(*conn, imposta, &head);
    campiCliente(head);
    // The bare number is sent here, without the caption the invoice puts before it in the same
    // field.
    campo(record.testo(QStringLiteral("TV_CF_PIVA")), "PARTIVA", &head);
    campo(record.numeroDocumento(), "NUMFAT", &head);
    campo(record.testo(QStringLiteral("TV_DATDOC")), "DATFAT", &head);
}

void CampiNotaCredito::campiRiga(const RigaStampa& r, vistora::Body& body) {
    const auto s = [&](int k) { return r.S(k); };
    // Quantities and totals change sign on a credit note, so a row stored as -25.00 prints 25.00.
    // Price and discount are sent as they are.
    const QString totale = soldi(-LeggiNumero(s(RigaStampa::TOTALE)));
    switch (tipoRigaStampa(r)) {
    case TipoRigaStampa::Articolo:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        // The quantity is turned back into a number to change its sign, then formatted again for
        // its unit of measure.
        campo(FormatoQuantita(*conn, static_cast<float>(-LeggiNumero(s(RigaStampa::QUANTITA))), s(RigaStampa::UDM)),
              "QUAART", &body);
        campo(s(RigaStampa::PREZZO), "PREARTIVATO", &body);
        campo(s(RigaStampa::SCONTO), "SCONTO", &body);
        campo(totale, "TOTRIGIVATO", &body);
        campo(s(RigaStampa::REPARTO), "CODIVA", &body);
        campo(s(RigaStampa::UDM), "UDM", &body);
        break;
    case TipoRigaStampa::ScontoSubtotale:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(QStringLiteral("SCONTO SU SUBTOTALE"), "DESART", &body);
        campo(QStringLiteral("1"), "QUAART", &body);
        campo(QStringLiteral("0"), "PREARTIVATO", &body);
        campo(QStringLiteral("0"), "SCONTO", &body);
        campo(totale, "TOTRIGIVATO", &body);
        campo(QString(), "CODIVA", &body);
        campo(QString(), "UDM", &body);
        break;
    case TipoRigaStampa::Descrizione:
        campo(s(RigaStampa::CODART), "CODART", &body);
        campo(descrizioneRiga(r), "DESART", &body);
        for (const char* nome : {"QUAART", "PREARTIVATO", "SCONTO", "TOTRIGIVATO", "CODIVA", "UDM"})
            campo(QString(), nome, &body);
        break;
    }
}

// Sends a fixed set of four rate lines, whatever the layout holds, and reads the header slots
// directly by position: an unused slot leaves its line empty instead of being closed up as on the
// invoice.
void CampiNotaCredito::piedeUltimaPagina(vistora::Tail& tail) {
    for (int n = 0; n < 4; ++n) {
        const QString k = QString::number(n);
        const double totale = record.numero(QStringLiteral("TV_TOTAL") + k);
        const double iva = record.numero(QStringLiteral("TV_TOTIVA") + k);
        const double aliquota = record.numero(QStringLiteral("TV_ALIVA") + k);
        // Slot 0 shows each figure that is there; the others only a used slot.
        const bool usato = totale != 0;
        // This is the taxable amount with its sign reversed: a total of -122.00 with VAT of -22.00
        // gives -22 + 122 = 100.00.
        imposta(usato ? soldi(iva - totale) : QString(), QStringLiteral("IMPONIBILE") + k, &tail);
        imposta((n == 0 ? iva != 0 : usato) ? soldi(-iva) : QString(), QStringLiteral("IMPOSTA") + k, &tail);
        imposta((n == 0 ? aliquota != 0 : usato) ? numeroSemplice(aliquota) : QString(), QStringLiteral("ALIVA") + k,
                &tail);
    }
    campo(soldi(-record.numero(QStringLiteral("TV_TOTALEDOCUMENTO"))), "TOTFAT", &tail);
}

void CampiDDT::inizio(vistora::Head& head) {
    paginaCorrente = 1;
    CampiAzienda(*conn, imposta, &head);
    campiCliente(head);
    campo(record.testo(QStringLiteral("TV_CF_PIVA")), "PARTIVA", &head);
    QString numero = record.testo(QStringLiteral("TV_NUMDOC"));
    // The letter is added only when there is one: number 15 with letter A gives "15/A", without it
    // plain "15".
    if (!record.testo(QStringLiteral("TV_LETDOC")).isEmpty())
        numero += QLatin1Char('/') + record.testo(QStringLiteral("TV_LETDOC"));
    campo(numero, "NUMDDT", &head);
    campo(record.testo(QStringLiteral("TV_DATDOC")), "DATDDT", &head);
    campo(record.testo(QStringLiteral("TV_DESCAU")), "DESCAU", &head);
}

void CampiDDT::campiRiga(const RigaStampa& r, vistora::Body& body) {
    const auto s = [&](int k) { return r.S(k); };
    campo(s(RigaStampa::CODART), "CODART", &body);
    campo(descrizioneRiga(r), "DESART", &body);
    // Only rows of type A carry figures; the others show code and description, with the remaining
    // columns sent empty, including the two taxable ones the invoice does not have.
    if (s(RigaStampa::TIPO) != QLatin1String("A")) {
        for (const char* nome : {"QUAART", "PREARTIVATO", "PREARTIMPON", "SCONTO", "TOTRIGIVATO", "TOTRIGIMPON",
                                 "CODIVA", "UDM"})
            campo(QString(), nome, &body);
        return;
    }
    const bool fornitore = record.testo(QStringLiteral("CA_CLIFOR")) == QLatin1String("F");
    const double totale = LeggiNumero(s(RigaStampa::TOTALE));
    campo(s(RigaStampa::QUANTITA), "QUAART", &body);
    campo(s(RigaStampa::PREZZO), "PREARTIVATO", &body);
    campo(s(RigaStampa::PREZZOIMPON), "PREARTIMPON", &body);
    campo(s(RigaStampa::SCONTO), "SCONTO", &body);
    campo(s(RigaStampa::TOTALE), "TOTRIGIVATO", &body);
    // REPARTO is used here as the VAT percentage. For a supplier the row total is taken as already
    // without VAT; otherwise VAT is taken out, so 122.00 at 22 gives 122 / 1.22 = 100.00.
    campo(soldi(fornitore ? totale : totale / (1 + LeggiNumero(s(RigaStampa::REPARTO)) / 100)), "TOTRIGIMPON", &body);
    campo(s(RigaStampa::REPARTO), "CODIVA", &body);
    campo(s(RigaStampa::UDM), "UDM", &body);
}

void CampiDDT::piedeUltimaPagina(vistora::Tail& tail) {
    // VAT is added up as Currency rather than double, so binary rounding does not build up over
    // the eight slots.
    Currency iva;
    for (int n = 0; n < 8; ++n)
        iva += Currency::fromDouble(record.numero(QStringLiteral("TV_TOTIVA") + QString::number(n)));
    const Currency totale = Currency::fromDouble(record.numero(QStringLiteral("TV_TOTALEDOCUMENTO")));
    campo(Format(totale, gFormatoValuta), "TOTDDT", &tail);
    campo(Format(iva, gFormatoValuta), "TOTIVA", &tail);
    // The taxable total is derived, so the three printed figures agree: 244.00 with VAT of 22.00
    // in two slots gives 44.00 and 200.00.
    campo(Format(totale - iva, gFormatoValuta), "TOTIMP", &tail);
    // The same field name is also sent to the head by inizio; here it goes to the tail section.
    campo(record.testo(QStringLiteral("TV_DESCAU")), "DESCAU", &tail);
}

} // namespace bn
