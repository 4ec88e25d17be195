/*
 * Gathers receipts and sale delivery notes of one customer into a single deferred invoice.
 * CaricaDocumentiDaFatturare lists the open documents with their ids in the first column, and
 * EmettiFatturaDifferita takes such ids. It first reads the sources, their rows and their VAT
 * without a lock, then checks the electronic invoice, then locks the tables and checks the sources
 * again before it writes header, rows, cash row and source marks in one transaction. The
 * electronic invoice follows the commit while the lock object still lives, and printing comes
 * last. The electronic part goes through replaceable functions held in one shared object.
 */
#include "cash/FatturaDifferita.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "cash/RegistroCassa.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/DocumentoFE.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StampeDocumenti.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/Numeratore.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"

#include <algorithm>
#include <array>

namespace bn {

namespace {

// Number of VAT slots in a document header, columns TV_CODIVA0 to TV_CODIVA7 and their companions.
// The loops below build the column names from it, so it cannot change without the table.
constexpr int kSlot = 8;

// One VAT code summed over the source documents. A codice of 0 marks a free slot. Net and VAT are
// kept apart, and the gross amount is their sum when the header is written.
struct SlotIva {
    int32_t codice = 0;
    double aliquota = 0;
    QString descrizione;
    Currency imponibile;
    Currency iva;
};

// What is remembered of a source after the gathering: enough to check it again under the lock, to
// mark it as invoiced and to name it in a message.
struct Documento {
    int64_t id = 0;
    QString tipo;
    int32_t numero = 0;
    QDateTime data;
};

// A source invoiced by another workstation between the gathering and the write.
struct GiaFatturato {
    // Already in display form, from nomeDocumento. The struct is not a RuntimeError, so it reaches
    // its own handler and gets its own outcome.
    QString documento;
};

// A receipt whose goods a return or credit note gave back, in part or whole.
struct ConMerceResa {
    // The full sentence built by merceResa, passed to the operator unchanged.
    QString motivo;
};

// The fallback is a null QString, which is why texts read through here pass through vuoto before
// they are bound.
QString txt(const db::Recordset& rs, const QString& campo) { return NzStr(rs.value(campo), QString()); }
QString vuoto(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
Currency soldi(const db::Recordset& rs, const QString& campo) { return Currency::fromVariant(Nz(rs.value(campo))); }
QVariant valore(Currency c) { return c.toDouble(); }

// Type S is named as a receipt and any other type as a delivery note, for example "DDT n. 12 del"
// followed by the date.
QString nomeDocumento(const Documento& d) {
    return (d.tipo.toUpper() == QLatin1String("S") ? QStringLiteral("Scontrino") : QStringLiteral("DDT")) +
           QStringLiteral(" n. ") + QString::number(d.numero) + QStringLiteral(" del ") +
           Format(d.data, QStringLiteral("dd/mm/yyyy"));
}

// Why a receipt cannot be invoiced for the goods it sold: a stored return or
// credit note refers to it (a held return gave nothing back yet); empty when
// none does. The invoice would bill goods paid back.
QString merceResa(db::Connection& conn, const QString& codPV, const Documento& d) {
    // Delivery notes leave at once with an empty reason; the query below concerns receipts.
    if (d.tipo.toUpper() != QLatin1String("S")) return QString();
    db::Recordset rs;
    // A document refers to the receipt through TV_RIFID, and type V is left out as the held
    // return. With several returns the one with the lowest TV_ID is named. This runs twice for a
    // receipt, at the gathering and again under the lock, since a return may be stored in between.
    rs.open(QStringLiteral("SELECT TV_TIPODOC, TV_NUMDOC, TV_DATDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                           "TV_RIFID=? AND TV_TIPODOC<>'V' ORDER BY TV_ID"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codPV, static_cast<qlonglong>(d.id)});
    if (rs.eof()) return QString();
    // Type N is worded as a credit note, whatever else was found as a return.
    const bool nota = rs.text(QStringLiteral("TV_TIPODOC")).trimmed().toUpper() == QLatin1String("N");
    return nomeDocumento(d) + QStringLiteral(": merce resa con ") +
           (nota ? QStringLiteral("la nota di credito n. ") : QStringLiteral("il reso n. ")) +
           QString::number(rs.integer(QStringLiteral("TV_NUMDOC"))) + QStringLiteral(" del ") +
           Format(dataCassa(rs.value(QStringLiteral("TV_DATDOC"))), QStringLiteral("dd/mm/yyyy")) +
           QStringLiteral(": lo scontrino non si può fatturare");
}

// A flag that is null or 0 reads as a customer without electronic invoices.
bool fatturaElettronicaCliente(db::Connection& conn, const QString& codPV, const QString& cliente) {
    const QVariant v = conn.scalar(QStringLiteral("SELECT CF_FATELE FROM CLIFOR WHERE CF_CODPV=? AND CF_CODICE=?"),
                                   {codPV, cliente});
    return Nz(v).toInt() != 0;
}

// The functions in force until others are installed. The check lets customers without electronic
// invoices through with fe false and stops the others with a message, so with this check in place
// no electronic invoice is attempted.
ServiziFatturaElettronica servizipredefiniti() {
    ServiziFatturaElettronica s;
    s.checkDatiFE = [](db::Connection& conn, const QString& codPV, const QString& cliente, const QString&,
                       bool& fe) {
        fe = false;
        if (!fatturaElettronicaCliente(conn, codPV, cliente)) return true;
        if (gMsg)
            gMsg->MsgBox(Traduci(QStringLiteral("Il cliente riceve fatture elettroniche, ma l'emissione della "
                                                "fattura elettronica non è ancora disponibile: fattura non emessa")),
                         8);
        return false;
    };
    // Reports failure through errore instead of throwing. The text reaches the operator if a
    // replaced check sets fe while this function is still the default.
    s.emettiFatturaElettronica = [](db::Connection&, int64_t, const QList<RiferimentoDDT>&, QString& errore) {
        errore = QStringLiteral("fattura elettronica non ancora disponibile");
        return false;
    };
    return s;
}

// What the documents were paid, or still owe, on their own cash rows: the
// payment of their invoice.
std::vector<PagamentoFE> pagamentiSorgenti(db::Connection& conn, const QString& codPV,
                                           const std::vector<Documento>& documenti) {
    // CA_ID_VEN links a cash row to its document. Each row with an amount other than zero becomes
    // one payment, so a receipt paid partly in cash and partly by card gives two.
    std::vector<PagamentoFE> out;
    for (const Documento& d : documenti) {
        db::Recordset ca;
        if (!db::ApriRecordset(ca,
                               QStringLiteral("SELECT CA_TOTALE, CA_IMPORTO, CA_SCADENZA FROM CASSA WHERE CA_CODPV=? "
                                              "AND CA_ID_VEN=? AND CA_IMPORTO<>0 ORDER BY CA_TOTALE, CA_ID"),
                               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                               {codPV, static_cast<qlonglong>(d.id)}))
            continue;
        for (; !ca.eof(); ca.moveNext())
            out.push_back({static_cast<int32_t>(ca.integer(QStringLiteral("CA_TOTALE"))),
                           ca.currency(QStringLiteral("CA_IMPORTO")), ca.dateTime(QStringLiteral("CA_SCADENZA")).date()});
    }
    return out;
}

} // namespace

// One object for the whole program, built at the first call. It is returned by reference, so
// assigning to its members changes what later invoices use.
ServiziFatturaElettronica& serviziFatturaElettronica() {
    static ServiziFatturaElettronica s = servizipredefiniti();
    return s;
}

// From the 16th on, the period starts on the first of the current month; up to the 15th, on the
// first of the month before. Going back 16 days from a day up to 15 lands in the previous month:
// 20 March gives 1 March, 10 March gives 1 February, and 10 January gives 1 December of the
// previous year.
QDate DataInizioFatturazione(const QDate& oggi) {
    if (oggi.day() > 15) return QDate(oggi.year(), oggi.month(), 1);
    const QDate indietro = oggi.addDays(-16);
    return QDate(indietro.year(), indietro.month(), 1);
}

// The month is written without a leading zero: a start in March reads 01/3/ and the year.
QString TestoInizioFatturazione(const QDate& oggi) {
    const QDate d = DataInizioFatturazione(oggi);
    return QStringLiteral("01/%1/%2").arg(d.month()).arg(d.year());
}

// Offers receipts, and delivery notes with reason VE, of the customer in the "store|code" key,
// from the start day's midnight on. State F means already invoiced. NULL is tested on its own
// because in SQL a comparison of NULL with 'F' is not true and would hide those documents.
bool CaricaDocumentiDaFatturare(db::Connection& conn, const QString& codPV, const QString& chiave,
                                const QDate& inizio, QList<QStringList>& righe) {
    // Cleared before the query, so a failure does not leave another customer's documents on show.
    righe.clear();
    const QStringList parti = chiave.split(QLatin1Char('|'));
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT TV_ID, TV_DATDOC, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                           "WHERE TV_CODPV=? AND (TV_TIPODOC='S' OR (TV_TIPODOC='D' AND TV_CAUSALE='VE')) AND "
                           "(TV_STATO<>'F' OR TV_STATO IS NULL) AND TV_CF_CODPV=? AND TV_CLIENTE=? AND "
                           "TV_DATDOC>=? ORDER BY TV_ID"),
            conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
            {codPV, parti.value(0), parti.value(1), QDateTime(inizio, QTime(0, 0))}))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        const QDateTime data = dataCassa(rs.value(QStringLiteral("TV_DATDOC")));
        // The first column is the TV_ID that EmettiFatturaDifferita needs; the other three are for
        // display. An invalid date shows as an empty text.
        righe << QStringList{
            QString::number(Nz(rs.value(QStringLiteral("TV_ID"))).toLongLong()),
            data.isValid() ? Format(data, QStringLiteral("dd/mm/yyyy")) : QString(),
            (txt(rs, QStringLiteral("TV_TIPODOC")) == QLatin1String("S") ? QStringLiteral("Scontrino ")
                                                                         : QStringLiteral("DDT ")) +
                QString::number(Nz(rs.value(QStringLiteral("TV_NUMDOC"))).toLongLong()),
            Format(soldi(rs, QStringLiteral("TV_TOTALEDOCUMENTO")), gFormatoValuta)};
    }
    return true;
}

// The ids must belong to one customer, because the header has room for one. Each exit sets
// r.esito. On a failure after the gathering r.righe may already be filled, so callers must go by
// the outcome and not by the rows.
RisultatoFattura EmettiFatturaDifferita(db::Connection& conn, const QString& codPV, const QList<int64_t>& ids) {
    RisultatoFattura r;
    if (ids.isEmpty()) {
        r.esito = EsitoFattura::NessunDocumento;
        return r;
    }
    if (!areaConsentita(QStringLiteral("incassi"))) {
        r.esito = EsitoFattura::NonAbilitato;
        return r;
    }
    // Read once and used throughout, so header, reference rows and cash row carry the same day
    // even if the issue runs past midnight.
    const QDateTime adesso = Clock::now();
    const QDate oggi = adesso.date();
    // Value-initialised: all slots start with code 0, that is free.
    std::array<SlotIva, kSlot> slot{};
    // The first four add up the header amounts of all sources. dovuto is separate: it grows with
    // delivery notes alone and becomes the cash row of the invoice.
    Currency merce, trasporto, scontoCassa, totale, dovuto;
    QString cfCodPV, cliente;
    QStringList cf(8);
    QString esigIva = QStringLiteral("I");
    std::vector<Documento> documenti;

    // Gathering, before any lock.
    try {
        for (int64_t id : ids) {
            db::Recordset t;
            // An id that cannot be read in this store is passed over. If that happens to all of
            // them, the empty check after the loop answers NessunDocumento.
            if (!db::ApriRecordset(t, QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"),
                                   conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                                   {codPV, static_cast<qlonglong>(id)}) ||
                t.eof())
                continue;
            Documento d;
            d.id = id;
            d.tipo = txt(t, QStringLiteral("TV_TIPODOC"));
            d.numero = static_cast<int32_t>(Nz(t.value(QStringLiteral("TV_NUMDOC"))).toLongLong());
            d.data = dataCassa(t.value(QStringLiteral("TV_DATDOC")));
            // One receipt with returned goods stops the whole invoice, not just that receipt.
            // Nothing is locked or written yet, so a plain return is enough.
            if (const QString motivo = merceResa(conn, codPV, d); !motivo.isEmpty()) {
                r.esito = EsitoFattura::MerceResa;
                r.messaggio = motivo;
                return r;
            }
            documenti.push_back(d);
            // Overwritten at each document, as are the customer's data below, so the header takes
            // those of the last source read. This is where the one-customer rule matters.
            cfCodPV = txt(t, QStringLiteral("TV_CF_CODPV"));
            cliente = txt(t, QStringLiteral("TV_CLIENTE"));
            db::Recordset c;
            if (!db::ApriRecordset(c, QStringLiteral("SELECT * FROM CLIFOR WHERE CF_CODPV=? AND CF_CODICE=?"), conn,
                                   db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {cfCodPV, cliente}) ||
                c.eof()) {
                r.esito = EsitoFattura::ClienteInesistente;
                r.messaggio = QStringLiteral("Cliente inesistente");
                return r;
            }
            // Same order as TV_COGNOME to TV_CF_PIVA in the header's column list, where cf is
            // appended by position.
            int i = 0;
            for (const char* campo : {"CF_COGNOME", "CF_NOME", "CF_INDIRIZZO", "CF_CAP", "CF_CITTA", "CF_PROVINCIA",
                                      "CF_NAZIONE", "CF_CF_PIVA"})
                cf[i++] = txt(c, QString::fromLatin1(campo));
            esigIva = NzStr(c.value(QStringLiteral("CF_ESIGIVA")), QStringLiteral("I"));

            merce += soldi(t, QStringLiteral("TV_TOTMERCE"));
            trasporto += soldi(t, QStringLiteral("TV_SPESETRASPORTO"));
            scontoCassa += soldi(t, QStringLiteral("TV_SCONTOCASSA"));
            totale += soldi(t, QStringLiteral("TV_TOTALEDOCUMENTO"));
            Currency imponibileDocumento;
            // Merges the document's VAT slots into the invoice's by code, since a code may sit in
            // different slots on different documents. Two documents with the same code, one 122.00
            // gross with 22.00 VAT and one 61.00 with 11.00, leave 150.00 net and 33.00 VAT in one
            // slot.
            for (int n = 0; n < kSlot; ++n) {
                const int32_t codice = Nz(t.value(QStringLiteral("TV_CODIVA%1").arg(n))).toInt();
                const Currency lordo = soldi(t, QStringLiteral("TV_TOTAL%1").arg(n));
                const Currency iva = soldi(t, QStringLiteral("TV_TOTIVA%1").arg(n));
                imponibileDocumento += lordo - iva;
                SlotIva* s = nullptr;
                if (codice > 0)
                    for (SlotIva& x : slot)
                        if (x.codice == codice) {
                            s = &x;
                            break;
                        }
                if (!s) {
                    for (SlotIva& x : slot)
                        if (x.codice == 0) {
                            s = &x;
                            s->codice = codice;
                            // Rate and description come from the document that opens the slot;
                            // later documents with the same code add their amounts and leave these
                            // alone.
                            s->aliquota = Nz(t.value(QStringLiteral("TV_ALIVA%1").arg(n))).toDouble();
                            s->descrizione = txt(t, QStringLiteral("TV_DESIVA%1").arg(n));
                            break;
                        }
                }
                if (!s) {
                    // The header has eight VAT slots: a ninth code cannot be carried.
                    r.esito = EsitoFattura::TroppeAliquote;
                    r.messaggio = QStringLiteral("I documenti selezionati hanno più di otto aliquote IVA diverse: "
                                                 "fattura non emessa");
                    return r;
                }
                s->imponibile += lordo - iva;
                s->iva += iva;
            }
            // With payability S the customer owes the net amount, otherwise the document total: a
            // delivery note of 122.00 with 22.00 VAT adds 100.00 or 122.00.
            if (d.tipo.toUpper() == QLatin1String("D"))
                dovuto += esigIva == QLatin1String("S") ? imponibileDocumento : soldi(t, QStringLiteral("TV_TOTALEDOCUMENTO"));

            // A row of type C naming the source goes ahead of that source's own rows, so the
            // invoice shows which document the goods came from. For a receipt the short form
            // starts with "Sc." and the long one with "Scontrino"; for a delivery note both are
            // alike.
            RigaFattura rif;
            rif.tipo = QStringLiteral("C");
            rif.db = QStringLiteral(" ");
            const QString resto = QStringLiteral(" n. ") + QString::number(d.numero) + QStringLiteral(" del ") +
                                  Format(d.data, QStringLiteral("dd/mm/yyyy"));
            const bool scontrino = d.tipo.toUpper() == QLatin1String("S");
            rif.descBreve = (scontrino ? QStringLiteral("Sc.") : QStringLiteral("DDT")) + resto;
            rif.descrizione = (scontrino ? QStringLiteral("Scontrino") : QStringLiteral("DDT")) + resto;
            rif.reparto = -1;
            rif.umod = QDateTime(oggi, QTime(0, 0));
            r.righe.push_back(rif);

            db::Recordset rr;
            // Rows with RV_DB equal to F are left behind, while NULL is accepted explicitly for
            // the same reason as the state in the list query. RV_RIGA keeps the order of the
            // source document.
            if (!db::ApriRecordset(rr,
                                   QStringLiteral("SELECT * FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? AND "
                                                  "RV_TIPO IN ('A','S','C') AND (RV_DB <>'F' OR RV_DB IS NULL) "
                                                  "ORDER BY RV_RIGA"),
                                   conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                                   {codPV, static_cast<qlonglong>(id)}))
                continue;
            for (; !rr.eof(); rr.moveNext()) {
                RigaFattura x;
                x.tipo = txt(rr, QStringLiteral("RV_TIPO"));
                x.db = txt(rr, QStringLiteral("RV_DB"));
                x.codArt = txt(rr, QStringLiteral("RV_CODART"));
                x.specif1 = txt(rr, QStringLiteral("RV_SPECIF1"));
                x.specif2 = txt(rr, QStringLiteral("RV_SPECIF2"));
                x.descBreve = txt(rr, QStringLiteral("RV_DESCBREVE"));
                x.descrizione = txt(rr, QStringLiteral("RV_DESCRIZIONE"));
                x.quantita = Nz(rr.value(QStringLiteral("RV_QUANTITA"))).toDouble();
                x.costo = soldi(rr, QStringLiteral("RV_COSTO"));
                x.prezzo = soldi(rr, QStringLiteral("RV_PREZZO"));
                x.sconto = soldi(rr, QStringLiteral("RV_SCONTO"));
                x.scPerc = Nz(rr.value(QStringLiteral("RV_SCPERC"))).toInt() != 0;
                x.totSco = soldi(rr, QStringLiteral("RV_TOTSCO"));
                x.reparto = Nz(rr.value(QStringLiteral("RV_REPARTO"))).toInt();
                x.codIva = Nz(rr.value(QStringLiteral("RV_CODIVA"))).toInt();
                x.codPromo = Nz(rr.value(QStringLiteral("RV_CODPROMO"))).toInt();
                x.punti = Nz(rr.value(QStringLiteral("RV_PUNTIRIGA"))).toDouble();
                x.udm = txt(rr, QStringLiteral("RV_UDM"));
                // Kept as the raw variant, so the source row's own stamp, or its null, is written
                // to the invoice row.
                x.umod = rr.value(QStringLiteral("RV_UMOD"));
                x.prezzoLis = soldi(rr, QStringLiteral("RV_PREZZOLIS"));
                // What the receipt shared of its subtotal discounts goes with
                // the row: the invoice's lines add up to its summary.
                x.netto = rr.value(QStringLiteral("RV_NETTO"));
                // A null must stay null: it means the row carries no net amount, which differs
                // from a net of zero. Other values pass through Currency so that they are stored
                // like the other amounts.
                if (!x.netto.isNull()) x.netto = valore(Currency::fromVariant(x.netto));
                r.righe.push_back(x);
            }
        }
    } catch (const RuntimeError& e) {
        // No lock and no transaction exist at this point, so clearing the connection's errors is
        // all the clean-up needed.
        conn.clearErrors();
        r.esito = EsitoFattura::Errore;
        r.messaggio = e.description();
        return r;
    }
    if (documenti.empty()) {
        r.esito = EsitoFattura::NessunDocumento;
        return r;
    }
    // Only delivery notes become references, with the date in ISO form. The list goes to the
    // function that issues the electronic invoice.
    for (const Documento& d : documenti)
        if (d.tipo.toUpper() == QLatin1String("D"))
            r.ddt << RiferimentoDDT{QString::number(d.numero), d.data.date().toString(QStringLiteral("yyyy-MM-dd"))};

    // The e-invoice check, then the lock.
    bool fe = false;
    // An unset check counts as passed and leaves fe false. A check that returns false ends as
    // Fermata with no text in the result; the default one has already shown its own message.
    if (serviziFatturaElettronica().checkDatiFE &&
        !serviziFatturaElettronica().checkDatiFE(conn, cfCodPV, cliente,
                                                 QStringLiteral("Emissione fattura riepilogativa"), fe)) {
        r.esito = EsitoFattura::Fermata;
        return r;
    }
    r.fatturaElettronica = fe;
    // A shop that issues electronic invoices is told when this one gets none.
    const bool senzaElettronica = !fe && gAzFEAbil && !fatturaElettronicaCliente(conn, cfCodPV, cliente);
    // What the electronic invoice would refuse stops the invoice before its
    // number: a numbered invoice must get its file.
    if (fe) {
        // A trial copy made from the same slots and rows that are written later, so what is
        // checked here is what the invoice will hold.
        DocumentoFE documento;
        documento.tipoDoc = QStringLiteral("F");
        documento.totale = totale;
        for (int n = 0; n < kSlot; ++n)
            documento.slot[static_cast<size_t>(n)] = {slot[n].codice, slot[n].aliquota,
                                                      slot[n].imponibile + slot[n].iva, slot[n].iva};
        // The net amount is set on the trial row just when the source row had one, which keeps "no
        // net" apart from zero.
        for (const RigaFattura& x : r.righe) {
            RigaDocumentoFE riga{x.tipo, x.db, x.reparto, x.descrizione, x.quantita, x.udm, x.totSco, x.codIva, {}};
            if (!x.netto.isNull()) riga.netto = Currency::fromVariant(x.netto);
            documento.righe.push_back(riga);
        }
        // The payments of the sources are joined by what the delivery notes leave to pay, as type
        // 0 due today, the same type and day as the cash row written below. The stable sort groups
        // them by type and keeps the reading order within a type.
        documento.pagamenti = pagamentiSorgenti(conn, codPV, documenti);
        if (dovuto > Currency()) documento.pagamenti.push_back({0, dovuto, oggi});
        std::stable_sort(documento.pagamenti.begin(), documento.pagamenti.end(),
                         [](const PagamentoFE& a, const PagamentoFE& b) { return a.tipo < b.tipo; });
        const QStringList errori = ControllaDocumentoFE(conn, documento);
        if (!errori.isEmpty()) {
            r.esito = EsitoFattura::FatturaElettronicaNonValida;
            r.messaggio = QStringLiteral("Fattura non emessa: la fattura elettronica verrebbe scartata:\n") +
                          errori.join(QLatin1Char('\n'));
            return r;
        }
    }
    // Taken after all the preparation, so the other workstations are not held up by the gathering
    // or by a message waiting for the operator in the check.
    if (!bloccaTabelle(conn, QStringLiteral("MOVIMENTI_TESTATE|MOVIMENTI_RIGHE"))) {
        r.esito = EsitoFattura::NonBloccato;
        return r;
    }
    MostraOccupato();
    {
        // Lives longer than the transaction and the electronic invoice, so both are over before
        // its scope ends.
        SbloccoTabelle fine(conn, true);
        try {
            // Destroyed by unwinding before a handler below runs; without the commit nothing of
            // the invoice stays.
            db::Transaction tx(conn);
            // The sources again, under the lock: one invoiced meanwhile stops the issue.
            for (const Documento& d : documenti) {
                const QVariant stato = conn.scalar(
                    QStringLiteral("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"),
                    {codPV, static_cast<qlonglong>(d.id)});
                // The first reading was made without a lock, so both conditions that may have
                // changed since, the state and the returned goods, are tested again. A throw here
                // comes before the number is taken.
                if (NzStr(stato, QString()) == QLatin1String("F")) throw GiaFatturato{nomeDocumento(d)};
                if (const QString motivo = merceResa(conn, codPV, d); !motivo.isEmpty()) throw ConMerceResa{motivo};
            }
            // A counter of 0 means deferred invoices have no numbering of their own: they then
            // share the counter and the letter of ordinary invoices. Number and letter must be
            // chosen together.
            const bool differita = gNumeratoreFattDiff != 0;
            const int32_t numero =
                Numeratore(conn, differita ? gNumeratoreFattDiff : tiponumeratore::Fatture, true);
            if (numero <= 0) throw RuntimeError(0, QStringLiteral("numerazione fattura non riuscita"));
            const QString lettera = differita ? gLetteraleFattDiff : gLetteraleFatture;
            // The 30 fixed columns match the values below by position. The VAT loop then adds five
            // per slot to both lists, 70 in all.
            QStringList colonne{"TV_CODPV",     "TV_DATORA",     "TV_TIPODOC",    "TV_LETDOC",     "TV_NUMDOC",
                                "TV_SC_ASS",    "TV_DATDOC",     "TV_CAUSALE",    "TV_DESCAU",     "TV_CF_CODPV",
                                "TV_CLIENTE",   "TV_COGNOME",    "TV_NOME",       "TV_INDIRIZZO",  "TV_CAP",
                                "TV_CITTA",     "TV_PROVINCIA",  "TV_NAZIONE",    "TV_CF_PIVA",    "TV_PAGAMENTO",
                                "TV_SPEDIZIONE", "TV_ASPETTO",   "TV_COLLI",      "TV_OPERATORE",  "TV_TOTMERCE",
                                "TV_SPESETRASPORTO", "TV_SCONTOCASSA", "TV_TOTALEDOCUMENTO", "TV_ISDIFF", "TV_UMOD"};
            QVariantList valori{codPV, adesso, QStringLiteral("F"), vuoto(lettera), numero, -1,
                                QDateTime(oggi, QTime(0, 0)), QStringLiteral("FD"), QStringLiteral("Fattura differita"),
                                cfCodPV, cliente};
            for (const QString& v : cf) valori << vuoto(v);
            valori << QStringLiteral("") << QStringLiteral("") << QStringLiteral("") << 0 << vuoto(gOperatore)
                   << valore(merce) << valore(trasporto) << valore(scontoCassa) << valore(totale) << 1 << adesso;
            // All eight slots are written, free ones with code 0. TV_TOTAL takes the gross amount:
            // 150.00 net and 33.00 VAT are stored as 183.00 and 33.00.
            for (int n = 0; n < kSlot; ++n) {
                colonne << QStringLiteral("TV_CODIVA%1").arg(n) << QStringLiteral("TV_DESIVA%1").arg(n)
                        << QStringLiteral("TV_ALIVA%1").arg(n) << QStringLiteral("TV_TOTAL%1").arg(n)
                        << QStringLiteral("TV_TOTIVA%1").arg(n);
                valori << slot[n].codice << vuoto(slot[n].descrizione) << slot[n].aliquota
                       << valore(slot[n].imponibile + slot[n].iva) << valore(slot[n].iva);
            }
            QStringList segni;
            for (int i = 0; i < colonne.size(); ++i) segni << QStringLiteral("?");
            // The returned id ties everything else to this header: the rows, the cash row and the
            // mark on each source.
            const int64_t id = conn.insertReturningId(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (") +
                                                          colonne.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                                          segni.join(QLatin1Char(',')) + QLatin1Char(')'),
                                                      QStringLiteral("TV_ID"), valori);
            // Rows are numbered afresh across all sources, because the original RV_RIGA values
            // would repeat from one document to the next. The first reference row is 100, the row
            // after it 200, and so on.
            int posizione = 0;
            for (const RigaFattura& x : r.righe) {
                ++posizione;
                // An empty RV_DB is written as a single space, the value the reference rows also
                // carry.
                conn.execute(
                    QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, "
                                   "RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, "
                                   "RV_PREZZO, RV_SCONTO, RV_SCPERC, RV_TOTSCO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, "
                                   "RV_PUNTIRIGA, RV_UDM, RV_UMOD, RV_PREZZOLIS, RV_NETTO) "
                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {codPV, static_cast<qlonglong>(id), posizione * 100, vuoto(x.tipo),
                     x.db.isEmpty() ? QStringLiteral(" ") : x.db, vuoto(x.codArt), vuoto(x.specif1), vuoto(x.specif2),
                     vuoto(x.descBreve), vuoto(x.descrizione), x.quantita, valore(x.costo), valore(x.prezzo),
                     valore(x.sconto), x.scPerc, valore(x.totSco), x.reparto, x.codIva, x.codPromo, x.punti,
                     vuoto(x.udm), x.umod, valore(x.prezzoLis), x.netto});
            }
            // Number and letter joined, 15 and "D" giving "15D". It is set before the commit
            // because the cash row quotes it, so the handlers below have to clear it.
            r.numeroTesto = QString::number(numero) + lettera;
            // What the delivery notes leave to pay is owed on the invoice. A
            // receipt was paid at the till, or is owed on its own cash row
            // until paid back: the invoice owes nothing more for it, so the
            // customer's account and the takings count it once.
            if (dovuto > Currency())
                conn.execute(
                    QStringLiteral("INSERT INTO CASSA (CA_TIPO, CA_TOTALE, CA_CLIENTE, CA_DOCUM, CA_DATA, "
                                   "CA_IMPORTO, CA_SCADENZA, CA_PAGATO, CA_U_MOD, CA_ID_VEN, CA_CF_CODPV, "
                                   "CA_CODPV) VALUES ('V', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {cliente,
                     QStringLiteral("Fattura n. ") + r.numeroTesto + QStringLiteral(" del ") +
                         Format(oggi, QStringLiteral("dd/mm/yyyy")),
                     QDateTime(oggi, QTime(0, 0)), valore(dovuto), QDateTime(oggi, QTime(0, 0)), false,
                     adesso, static_cast<qlonglong>(id), cfCodPV, codPV});
            // Marks the sources in the same transaction as the invoice, so a document is never
            // marked without one. TV_SC_ASS records the id of the invoice that took it.
            for (const Documento& d : documenti) {
                const int64_t n = conn.execute(
                    QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO='F', TV_SC_ASS=? WHERE TV_CODPV=? AND "
                                   "TV_ID=? AND (TV_STATO<>'F' OR TV_STATO IS NULL)"),
                    {static_cast<qlonglong>(id), codPV, static_cast<qlonglong>(d.id)});
                // The update skips a source already in state F, so a count other than 1 means it
                // was taken, and the throw abandons the whole invoice. An id passed twice ends
                // here too: the first update sets F and the second finds no row.
                if (n != 1) throw GiaFatturato{nomeDocumento(d)};
            }
            tx.commit();
            // Id and number enter the result after the commit, so a failed issue leaves them at
            // their defaults.
            r.id = id;
            r.numero = numero;
        } catch (const ConMerceResa& m) {
            // The three handlers differ in outcome and message. Each one clears the connection's
            // errors and the number text, so the caller is not given a number that was not stored.
            conn.clearErrors();
            r.esito = EsitoFattura::MerceResa;
            r.messaggio = m.motivo;
            r.numeroTesto.clear();
            return r;
        } catch (const GiaFatturato& g) {
            conn.clearErrors();
            r.esito = EsitoFattura::GiaFatturato;
            r.messaggio = g.documento + QStringLiteral(" risulta già fatturato: fattura non emessa");
            r.numeroTesto.clear();
            return r;
        } catch (const RuntimeError& e) {
            conn.clearErrors();
            r.esito = EsitoFattura::Errore;
            r.messaggio = e.description();
            r.numeroTesto.clear();
            return r;
        }
        // The electronic invoice while the lock is held; its failure leaves the invoice.
        if (fe && serviziFatturaElettronica().emettiFatturaElettronica) {
            // The paper invoice is already committed, so a failure here becomes a message and the
            // outcome is still Emessa.
            QString errore;
            if (!serviziFatturaElettronica().emettiFatturaElettronica(conn, r.id, r.ddt, errore))
                r.messaggio = QStringLiteral("Fattura elettronica non emessa: ") + errore;
        }
    }
    r.esito = EsitoFattura::Emessa;
    // senzaElettronica requires fe to be false, so this assignment cannot overwrite the message of
    // a failed electronic invoice.
    if (senzaElettronica)
        r.messaggio = QStringLiteral("Documento elettronico non emesso: il cliente non riceve fatture elettroniche");
    // Printing is optional and happens outside the lock's scope, so a slow printer does not keep
    // the tables from the other workstations.
    if (stampeDocumenti().fattura) {
        try {
            stampeDocumenti().fattura(conn, static_cast<int32_t>(r.id),
                                      read(cfg::RDC::FatturaSuRegistratore) == QLatin1String("1"));
        } catch (const RuntimeError& e) {
            conn.clearErrors();
            // Appended on a new line and not assigned, since r.messaggio may already tell about
            // the electronic invoice. The outcome stays Emessa: the stored invoice does not depend
            // on the print.
            r.messaggio += (r.messaggio.isEmpty() ? QString() : QStringLiteral("\n")) +
                           QStringLiteral("Stampa della fattura non riuscita: ") + e.description();
        }
    }
    return r;
}

} // namespace bn
