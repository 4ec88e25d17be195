// The document header of a sale: its number by kind, the customer copy and
// the VAT summary; and the id of a newly suspended sale.
#include "sales/salva/Stadi.h"
#include "sales/salva/Annullamento.h"

#include "sales/TavoloCorrente.h"
#include "sales/Vendita.h"

#include "core/CodiceFiscale.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/Iva.h"
#include "core/services/Numeratore.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiceSupport.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Globals.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QHash>
#include <array>

namespace bn {

namespace {

// A counter that answered 0 has shown its message: the save stops, so no
// document is ever numbered 0 by a failure.
int32_t prossimo(db::Connection& conn, int32_t tipo) {
    const int32_t n = Numeratore(conn, tipo, true);
    if (n == 0) throw ErroreSegnalato(Traduci(QStringLiteral("Numerazione del documento non riuscita")));
    return n;
}

struct Colonne {
    QStringList nomi;
    QVariantList valori;
    void set(const QString& nome, const QVariant& valore) {
        const qsizetype i = nomi.indexOf(nome);
        if (i >= 0) {
            valori[i] = valore;
        } else {
            nomi << nome;
            valori << valore;
        }
    }
};

QVariant soldi(Currency c) { return QVariant::fromValue(c); }

// The rate and description of the VAT codes of a sale, read together; a
// code with no row has rate 0 and an empty description.
struct DatiIva {
    double aliquota = 0;
    QString descrizione;
};

// The VAT codes of the departments the sale sells in, in department order.
QList<int32_t> codiciIva(Vendita& vendita) {
    QList<int32_t> codici;
    for (int j = 0; j < 8; ++j)
        if (!vendita.totaliReparto()[j].isZero() && !codici.contains(vendita.reparti()[j].codIva))
            codici << vendita.reparti()[j].codIva;
    return codici;
}

QString letturaIva(const QList<int32_t>& codici, QVariantList& valori) {
    for (int32_t c : codici) valori << c;
    return QStringLiteral("SELECT IV_CODICE, IV_ALIQUOTA, IV_DESCRIZIONE FROM IVA WHERE IV_CODICE IN (") +
           services::segnaposti(codici.size()) + QLatin1Char(')');
}

// What the header copies of the customer.
const char* const kCopiaCliente[][2] = {
    {"TV_COGNOME", "CF_COGNOME"}, {"TV_NOME", "CF_NOME"},         {"TV_INDIRIZZO", "CF_INDIRIZZO"},
    {"TV_CAP", "CF_CAP"},         {"TV_CITTA", "CF_CITTA"},       {"TV_PROVINCIA", "CF_PROVINCIA"},
    {"TV_NAZIONE", "CF_NAZIONE"}, {"TV_CF_PIVA", "CF_CF_PIVA"},
};

// Where reads go ahead (the server), the header's id is taken with them and
// the header goes with the next statement instead of on its own.
const QString kProssimoId = QStringLiteral("SELECT nextval(pg_get_serial_sequence('movimenti_testate', 'tv_id'))");

QString letturaCliente(const StatoSalvataggio& stato, QVariantList& valori) {
    valori = services::valori({stato.codPVCliente, stato.codCliente});
    QStringList colonne;
    for (const auto& p : kCopiaCliente) colonne << QString::fromLatin1(p[1]);
    return QStringLiteral("SELECT %1, CF_CODFISC FROM CLIFOR WHERE CF_CODPV=? AND CF_CODICE=?")
        .arg(colonne.join(QStringLiteral(", ")));
}

QHash<int32_t, DatiIva> leggiIva(db::Connection& conn, const QList<int32_t>& codici) {
    QHash<int32_t, DatiIva> iva;
    if (codici.isEmpty()) return iva;
    QVariantList valori;
    const QString sql = letturaIva(codici, valori);
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant aliquota = rs.value(QStringLiteral("IV_ALIQUOTA"));
        iva.insert(static_cast<int32_t>(rs.integer(QStringLiteral("IV_CODICE"))),
                   {aliquota.isNull() ? 0.0 : aliquota.toDouble(), rs.value(QStringLiteral("IV_DESCRIZIONE")).toString()});
    }
    return iva;
}

// The counters a header advances, in order, and its TV_LETDOC. A receipt
// selling only monopoly goods becomes non-fiscal here, before anything is
// numbered. Both the header and the reads asked ahead use it, so that a
// counter advanced ahead is always the one the header takes.
struct Numerazione {
    QList<int32_t> contatori;
    QString letDoc = QString(QLatin1String("")); // written as an empty text, not as null
};

Numerazione numerazione(Vendita& vendita, StatoSalvataggio& stato) {
    const QString& tipo = stato.tipoDoc;
    Numerazione n;
    if (tipo == QLatin1String("B")) {
        n.contatori << tiponumeratore::BuoniReso;
        if (gModoRT && !vendita.modo(ModoVendita::NonFiscale)) n.contatori << tiponumeratore::Scontrini;
    } else if (tipo == QLatin1String("S")) {
        if (gMonopoli) {
            bool soloMonopoli = true;
            for (const RigaVendita& r : vendita.righe()) {
                if (r.reparto >= 0 && r.tipo != TipoRiga::Commento && !gMonopoliRep.at(r.reparto)) {
                    soloMonopoli = false;
                    break;
                }
            }
            if (soloMonopoli) {
                vendita.setModo(ModoVendita::NonFiscale, true);
                stato.registratore = cancelloRegistratore(vendita, tipo);
            }
        }
        if (!vendita.modo(ModoVendita::NonFiscale)) n.contatori << tiponumeratore::Scontrini;
    } else if (tipo == QLatin1String("R")) {
        if (!vendita.modo(ModoVendita::NonFiscale)) n.contatori << tiponumeratore::RicevuteFiscali;
    } else if (tipo == QLatin1String("F")) {
        if (stato.fatturaElettronica && stato.codiceDestinatario.size() == 6) {
            n.letDoc = QStringLiteral("PA");
            n.contatori << tiponumeratore::FatturePA;
        } else if (stato.taxFree && gNumeratoreFattTaxFree != 0) {
            n.letDoc = gLetteraleFattTaxFree;
            n.contatori << gNumeratoreFattTaxFree;
        } else {
            n.letDoc = gLetteraleFatture;
            n.contatori << tiponumeratore::Fatture;
        }
        if (Val(read(cfg::RDC::FatturaSenzaScontrino)) == 0) n.contatori << tiponumeratore::Scontrini;
    } else if (tipo == QLatin1String("N")) {
        n.letDoc = gLetteraleFatture;
        n.contatori << tiponumeratore::Fatture;
    }
    return n;
}

} // namespace

std::optional<QString> NewIDSospesa(db::Connection& conn) {
    try {
        const QDateTime mezzanotte(Clock::today(), QTime(0, 0));
        // The bound past any date finds nothing less: a range closed on both
        // sides is what a server without statistics of the documents expects
        // few rows of, and reads through the index of TV_DATORA; open on one
        // side it expected a third of them and read every document.
        const QVariant massimo = conn.scalar(
            QStringLiteral("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_DATORA>? AND TV_DATORA<=?"),
            {mezzanotte, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))});
        const QString testo = QString::number(massimo.toLongLong() + 1);
        return testo.right(4);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral(" in frmVendita.NewIDSospesa"));
        return std::nullopt;
    }
}

void PreparaLettureTestata(Vendita& vendita, StatoSalvataggio& stato) {
    db::Connection& conn = vendita.connessione();
    if (conn.readsAhead())
        for (int32_t contatore : numerazione(vendita, stato).contatori) PreparaNumeratore(conn, contatore);
    QVariantList valori;
    if (stato.clienteScelto) {
        const QString sql = letturaCliente(stato, valori);
        conn.prefetch(sql, valori);
    }
    const QList<int32_t> codici = codiciIva(vendita);
    if (!codici.isEmpty()) {
        valori.clear();
        const QString sql = letturaIva(codici, valori);
        conn.prefetch(sql, valori);
    }
    if (conn.readsAhead()) conn.prefetch(kProssimoId);
}

void ScriviTestata(Vendita& vendita, StatoSalvataggio& stato) {
    db::Connection& conn = vendita.connessione();
    const QString& tipo = stato.tipoDoc;
    Colonne c;
    c.set(QStringLiteral("TV_CODPV"), gCodPV);
    c.set(QStringLiteral("TV_DATORA"), stato.adesso);
    c.set(QStringLiteral("TV_TIPODOC"), tipo);
    c.set(QStringLiteral("TV_LETDOC"), QString(QLatin1String("")));

    // The numbers, in the order the kind takes them.
    const Numerazione n = numerazione(vendita, stato);
    QList<int32_t> numeri;
    for (int32_t contatore : n.contatori) numeri << prossimo(conn, contatore);
    c.set(QStringLiteral("TV_LETDOC"), n.letDoc);
    int32_t numero = numeri.value(0);
    if (tipo == QLatin1String("B")) {
        // A refund on an RT register is a receipt: it keeps the receipt's
        // number and pays the goods back in cash. Any other return document
        // is a voucher, numbered as one, with no money going out.
        if (rimborsoRT(vendita, tipo)) {
            numero = numeri.constLast();
            stato.pagamenti.push_back({vendita.totale(), 0, 0});
            if (vendita.rScontrino > 0) {
                // What it takes back, so that what a receipt gave back already is known.
                if (vendita.mIDScontrinoReso > 0) c.set(QStringLiteral("TV_RIFID"), vendita.mIDScontrinoReso);
                c.set(QStringLiteral("TV_RIFNUMDOC"), vendita.rScontrino);
                c.set(QStringLiteral("TV_RIFCHIUSURA"), vendita.rChiusura);
                c.set(QStringLiteral("TV_RIFDATA"), QDateTime(serialToDate(vendita.rData).date(), QTime(0, 0)));
            }
        } else if (buonoResoRT(vendita, tipo) && vendita.mIDScontrinoReso > 0) {
            // A voucher for goods of a stored receipt: the receipt it takes
            // from, so that no later return takes the same goods again. It
            // stays a voucher: no receipt number of its own to refer to.
            c.set(QStringLiteral("TV_RIFID"), vendita.mIDScontrinoReso);
        }
        c.set(QStringLiteral("TV_SC_ASS"), -1);
    } else if (tipo == QLatin1String("S")) {
        if (gRistorazione) {
            // The table whose bill the sale carries, held at this till or
            // held as a sale and taken back, whatever table the tables
            // window shows.
            const int32_t tavolo = frmKeys.Conto.id > 0 ? frmKeys.Conto.tavolo : vendita.mNumeroTavolo;
            c.set(QStringLiteral("TV_TAVOLO"), QString::number(tavolo >= 0 ? tavolo : -1));
            if (tavolo >= 0)
                c.set(QStringLiteral("TV_STATO"),
                      vendita.modo(ModoVendita::NonFiscale) ? QStringLiteral("P") : QStringLiteral("C"));
        }
        c.set(QStringLiteral("TV_SC_ASS"), -1);
    } else if (tipo == QLatin1String("R")) {
        c.set(QStringLiteral("TV_SC_ASS"), -1);
    } else if (tipo == QLatin1String("F")) {
        c.set(QStringLiteral("TV_SC_ASS"), numeri.value(1));
    } else if (tipo == QLatin1String("V")) {
        numero = -1;
        c.set(QStringLiteral("TV_SC_ASS"), -1);
        QString tavolo = vendita.mTavolo;
        if (tavolo.isEmpty()) {
            const std::optional<QString> id = NewIDSospesa(conn);
            if (!id) throw ErroreSegnalato(Traduci(QStringLiteral("Numero della vendita sospesa non disponibile")));
            tavolo = *id;
        }
        c.set(QStringLiteral("TV_TAVOLO"), tavolo);
        // A table's bill held keeps its table for the receipt that pays it.
        if (vendita.mNumeroTavolo >= 0) c.set(QStringLiteral("TV_NUMTAVOLO"), vendita.mNumeroTavolo);
        // A return held with the receipt it takes back keeps it, so that
        // taken back it is still a return against that receipt.
        if (vendita.rScontrino > 0) {
            c.set(QStringLiteral("TV_RIFID"),
                  vendita.mIDScontrinoReso > 0 ? QVariant(vendita.mIDScontrinoReso) : QVariant());
            c.set(QStringLiteral("TV_RIFNUMDOC"), vendita.rScontrino);
            c.set(QStringLiteral("TV_RIFCHIUSURA"), vendita.rChiusura);
            c.set(QStringLiteral("TV_RIFDATA"),
                  vendita.rData > 0 ? QVariant(serialToDate(vendita.rData)) : QVariant());
        }
    }
    c.set(QStringLiteral("TV_NUMDOC"), numero);
    // What a credit note takes back of the document it refers to, so that no
    // later return takes the same goods again.
    if (notaDiResoRT(vendita, tipo)) c.set(QStringLiteral("TV_RIFID"), vendita.mIDScontrinoReso);

    c.set(QStringLiteral("TV_DATDOC"), QDateTime(stato.adesso.date(), QTime(0, 0)));
    c.set(QStringLiteral("TV_CAUSALE"), QStringLiteral("VE"));
    c.set(QStringLiteral("TV_DESCAU"), Traduci(QStringLiteral("Vendita")));
    if (stato.clienteScelto) {
        c.set(QStringLiteral("TV_CF_CODPV"), stato.codPVCliente);
        c.set(QStringLiteral("TV_CLIENTE"), stato.codCliente);
        // Read only what the header copies (read ahead, see PreparaLettureTestata).
        QVariantList valori;
        const QString sql = letturaCliente(stato, valori);
        db::Recordset rs;
        rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
        if (rs.eof()) services::messaggio(QStringLiteral("Codice anagrafica inesistente"), 8);
        if (!rs.eof()) {
            for (const auto& p : kCopiaCliente)
                c.set(QString::fromLatin1(p[0]), rs.text(QString::fromLatin1(p[1])));
            stato.cfScontrino = rs.text(QStringLiteral("CF_CF_PIVA")).trimmed();
            stato.cfCliente = rs.text(QStringLiteral("CF_CODFISC")).trimmed();
        }
    } else if (!vendita.mTestoCliente.isEmpty()) {
        // A tax code typed in the customer box, no customer chosen.
        QString codice = vendita.mTestoCliente;
        if (ControllaCodiceFiscale(codice).isEmpty()) {
            stato.cfScontrino = codice.toUpper();
            c.set(QStringLiteral("TV_CF_PIVA"), stato.cfScontrino);
        }
    }
    if (!vendita.mCodiceFiscale.isEmpty()) stato.cfScontrino = vendita.mCodiceFiscale;

    c.set(QStringLiteral("TV_PAGAMENTO"), QString(QLatin1String("")));
    c.set(QStringLiteral("TV_SPEDIZIONE"), QString(QLatin1String("")));
    c.set(QStringLiteral("TV_ASPETTO"), QString(QLatin1String("")));
    c.set(QStringLiteral("TV_COLLI"), 0);
    c.set(QStringLiteral("TV_OPERATORE"), gOperatore);
    // The document's total holds its VAT, also the VAT a split-payment
    // customer does not pay (the register's document and the e-invoice
    // total it so); the header's VAT summary and chargeability carry it.
    const Currency totaleDocumento = vendita.totale() + vendita.ivaSplit();
    c.set(QStringLiteral("TV_TOTMERCE"), soldi(totaleDocumento - vendita.sconto()));
    c.set(QStringLiteral("TV_SPESETRASPORTO"), soldi(Currency()));
    c.set(QStringLiteral("TV_SCONTOCASSA"), soldi(-vendita.sconto()));
    c.set(QStringLiteral("TV_TOTALEDOCUMENTO"), soldi(totaleDocumento));

    // One slot per VAT code, in the order of the departments.
    struct Slot {
        int32_t codice = 0;
        Currency totale;
        Currency iva;
    };
    std::array<Slot, 8> slot{};
    const QHash<int32_t, DatiIva> iva = leggiIva(conn, codiciIva(vendita));
    for (int j = 0; j < 8; ++j) {
        const Currency tot = vendita.totaliReparto()[j];
        if (tot.isZero()) continue;
        const int32_t codice = vendita.reparti()[j].codIva;
        const double aliquota = iva.value(codice).aliquota;
        const Currency iva = tot - ScorporaIva(tot, aliquota, true);
        for (Slot& s : slot) {
            if (s.codice == codice && s.codice != 0) {
                s.totale += tot;
                s.iva += iva;
                break;
            }
            if (s.codice == 0) {
                s = {codice, tot, iva};
                break;
            }
        }
    }
    // The VAT a split-payment customer does not pay is an amount in cents:
    // what the sale was paid less is just that.
    if (!vendita.ivaSplit().isZero())
        for (Slot& s : slot) s.iva = alCentesimo(s.iva);
    for (int i = 0; i < 8; ++i) {
        if (slot[i].codice == 0 && slot[i].totale.isZero()) continue;
        c.set(QStringLiteral("TV_CODIVA%1").arg(i), slot[i].codice);
        c.set(QStringLiteral("TV_DESIVA%1").arg(i), iva.value(slot[i].codice).descrizione);
        c.set(QStringLiteral("TV_ALIVA%1").arg(i), static_cast<float>(iva.value(slot[i].codice).aliquota));
        c.set(QStringLiteral("TV_TOTAL%1").arg(i), soldi(slot[i].totale));
        c.set(QStringLiteral("TV_TOTIVA%1").arg(i), soldi(slot[i].iva));
    }
    c.set(QStringLiteral("TV_UMOD"), stato.adesso);
    c.set(QStringLiteral("TV_ESIGIVA"), vendita.cliente().esigibilitaIva);
    // The till's register: each register numbers its own receipts.
    c.set(QStringLiteral("TV_NUMRDC"), static_cast<int>(gNumeroRDC));

    int64_t id = 0;
    if (conn.readsAhead()) {
        db::Recordset rs;
        rs.open(kProssimoId, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        id = rs.eof() ? 0 : rs.integer(rs.fieldName(0));
        if (id <= 0) throw ErroreSegnalato(Traduci(QStringLiteral("Numerazione del documento non riuscita")));
        c.set(QStringLiteral("TV_ID"), static_cast<qlonglong>(id));
    }
    QStringList marche;
    for (qsizetype i = 0; i < c.nomi.size(); ++i) marche << QStringLiteral("?");
    const QString inserisci = QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (%1) VALUES (%2)")
                                  .arg(c.nomi.join(QLatin1Char(',')), marche.join(QLatin1Char(',')));
    if (id > 0)
        conn.executeLater(inserisci, c.valori);
    else
        id = conn.insertReturningId(inserisci, QStringLiteral("TV_ID"), c.valori);
    stato.idVendita = static_cast<int32_t>(id);
    stato.numeroDoc = numero;
}

} // namespace bn

// ---------------------------------------------------------------- the undo

namespace bn {

QString VerificaAnnulloTestata(db::Connection&, const VenditaRegistrata& v) {
    // A return document is the voucher it issued: taken back with it, unless
    // a sale has used it since. That sale is cancelled first.
    if (v.tipoDoc == QLatin1String("B") && v.stato == QLatin1String("U"))
        return Traduci(QStringLiteral("Il buono di reso n.")) + QLatin1Char(' ') + QString::number(v.numDoc) +
               QLatin1Char(' ') +
               Traduci(QStringLiteral("è già stato utilizzato: annullare prima la vendita che lo ha usato."));
    return QString();
}

void AnnullaTestata(db::Connection& conn, const VenditaRegistrata& v) {
    if (conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), {gCodPV, v.id}) != 1)
        throw RuntimeError(0, Traduci(QStringLiteral("Il documento non esiste più")));
}

} // namespace bn
