// The document rows of a sale, with kit components and stock; the card and
// voucher movements, package entries and the closing of a loaded order.
#include "sales/salva/Stadi.h"
#include "sales/VenditeSospese.h"
#include "sales/salva/Annullamento.h"

#include "sales/Vendita.h"
#include "sales/CaricaDocumenti.h"
#include "sales/Pacchetti.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/AggiornaMagazzino.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CarteScalari.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/ServiceSupport.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace bn {

namespace {

// The width of RV_DESCBREVE.
constexpr int kLarghezzaDescBreve = 255;

const QStringList kColonneRiga{
    QStringLiteral("RV_CODPV"),       QStringLiteral("RV_ID"),       QStringLiteral("RV_RIGA"),
    QStringLiteral("RV_TIPO"),        QStringLiteral("RV_DB"),       QStringLiteral("RV_CODART"),
    QStringLiteral("RV_SPECIF1"),     QStringLiteral("RV_SPECIF2"),  QStringLiteral("RV_DESCBREVE"),
    QStringLiteral("RV_DESCRIZIONE"), QStringLiteral("RV_QUANTITA"), QStringLiteral("RV_UDM"),
    QStringLiteral("RV_COSTO"),       QStringLiteral("RV_PREZZO"),   QStringLiteral("RV_SCONTO"),
    QStringLiteral("RV_SCPERC"),      QStringLiteral("RV_TOTSCO"),   QStringLiteral("RV_REPARTO"),
    QStringLiteral("RV_CODIVA"),      QStringLiteral("RV_CODPROMO"), QStringLiteral("RV_PUNTIRIGA"),
    QStringLiteral("RV_PREZZOLIS"),   QStringLiteral("RV_UMOD"),     QStringLiteral("RV_TIPORIGA"),
    QStringLiteral("RV_NETTO")};

// Texts start empty, not Null: a column a row leaves empty holds "".
struct Riga {
    int32_t numero = 0;
    QString tipo;
    QString db = QStringLiteral(" ");
    QString codArt = QStringLiteral("");
    QString spec1 = QStringLiteral("");
    QString spec2 = QStringLiteral("");
    QString descBreve = QStringLiteral("");
    QString descrizione = QStringLiteral("");
    double quantita = 0;
    QString udm = QStringLiteral("");
    Currency costo;
    Currency prezzo;
    double sconto = 0;
    Currency totale;
    int32_t reparto = -1;
    int32_t codIva = -1;
    int32_t codPromo = 0;
    double punti = 0;
    Currency prezzoListino;
    QVariant tipoRiga; // RV_TIPORIGA: null on an ordinary row
    QVariant netto;    // RV_NETTO: the goods row's share after the sale's discounts
};

// The rows of the sale, stored together: one statement for many rows.
void scrivi(db::Connection& conn, const StatoSalvataggio& stato, const std::vector<Riga>& righe) {
    constexpr size_t kRighePerIstruzione = 100;
    // The same moment on every row: put in the engine's form once.
    const QVariant adesso = conn.toEngineValue(stato.adesso);
    for (size_t da = 0; da < righe.size(); da += kRighePerIstruzione) {
        const size_t a = std::min(righe.size(), da + kRighePerIstruzione);
        std::vector<QVariantList> valori;
        valori.reserve(a - da);
        for (size_t i = da; i < a; ++i) {
            const Riga& r = righe[i];
            valori.push_back({gCodPV,
                              stato.idVendita,
                              r.numero,
                              r.tipo,
                              r.db,
                              r.codArt,
                              r.spec1,
                              r.spec2,
                              r.descBreve,
                              r.descrizione,
                              r.quantita,
                              r.udm,
                              QVariant::fromValue(r.costo),
                              QVariant::fromValue(r.prezzo),
                              r.sconto,
                              true,
                              QVariant::fromValue(r.totale),
                              r.reparto,
                              r.codIva,
                              r.codPromo,
                              r.punti,
                              QVariant::fromValue(r.prezzoListino),
                              adesso,
                              r.tipoRiga,
                              r.netto});
        }
        const db::Connection::Statement s =
            conn.insertRows(QStringLiteral("MOVIMENTI_RIGHE"), kColonneRiga, valori);
        // Nothing is read back: on the server it goes with the next statement.
        conn.executeLater(s.sql, s.values);
    }
}

void voceCliente(db::Connection& conn, const StatoSalvataggio& stato, const QString& articolo, double quantita) {
    conn.execute(QStringLiteral("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, "
                                "PAC_TIPODOC, PAC_NUMDOC, PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) "
                                "VALUES (?,?,?,?,?,?,?,?,?)"),
                 {stato.codPVCliente, stato.codCliente, articolo, quantita, stato.tipoDoc, stato.numeroDoc,
                  QDateTime(stato.adesso.date(), QTime(0, 0)), stato.adesso, gOperatore});
}

// The sales unit and the kit mark of a row's code. An article code is read
// directly; anything else (a barcode, a code that is no article) goes
// through the article lookup as UnitaVendita does.
using AttributiLetti = QHash<QString, AttributiRiga>; // by the code as the engine compares it

AttributiRiga attributi(db::Connection& conn, const QString& codice, const AttributiLetti& letti) {
    const QString chiave = codice.trimmed();
    if (!chiave.isEmpty()) {
        const auto a = letti.constFind(services::chiaveConfronto(conn, chiave));
        if (a != letti.constEnd()) return *a;
    }
    AttributiRiga a;
    QString perUnita = codice;
    a.udm = UnitaVendita(conn, perUnita);
    a.kit = ArticoloHasDB(conn, codice);
    return a;
}

bool rigaCarta(const QString& codice) {
    return !gPrefissoCardScalare.isEmpty() && codice.size() == 13 && codice.startsWith(gPrefissoCardScalare);
}

// The balance a card showed when it was presented may have been spent since,
// by another till or while the sale was held: the card is held and read
// again in the save's own transaction, and a charge it no longer covers
// stops the save, so that nothing of the sale is stored.
void controllaCredito(db::Connection& conn, const QString& codice, Currency addebito) {
    const Currency residuo = ResiduoCardPerAddebito(conn, codice);
    if (residuo >= addebito) return;
    throw ErroreAvviso(0, Traduci(QStringLiteral("Credito insufficiente sulla carta n.")) + QLatin1Char(' ') + codice +
                              QStringLiteral(": ") + Traduci(QStringLiteral("disponibili €")) + QLatin1Char(' ') +
                              Format(residuo, gFormatoValuta) + QLatin1Char('.'));
}

} // namespace

namespace {

// What the save reads of each row's cells (worked out once for the save),
// and the variants they name.
std::vector<VarianteArticolo> celleRighe(Vendita& vendita, StatoSalvataggio& stato) {
    std::vector<VarianteArticolo> varianti;
    if (stato.letture.celle.size() != vendita.righe().size()) {
        stato.letture.celle.clear();
        for (const RigaVendita& rv : vendita.righe()) stato.letture.celle.push_back(letturaCelle(rv));
    }
    varianti.reserve(stato.letture.celle.size());
    for (const LetturaCelle& c : stato.letture.celle) varianti.push_back({c.codice, c.spec1, c.spec2});
    return varianti;
}

} // namespace

void PreparaLettureRighe(Vendita& vendita, StatoSalvataggio& stato) {
    db::Connection& conn = vendita.connessione();
    if (stato.letture.fatte || !conn.readsAhead()) return;
    PreparaCostiMedi(conn, celleRighe(vendita, stato), 0, true);
}

void LeggiRigheVendita(Vendita& vendita, StatoSalvataggio& stato) {
    db::Connection& conn = vendita.connessione();
    const std::vector<VarianteArticolo> varianti = celleRighe(vendita, stato);
    // The costs, the rows' attributes and what the stock moves need of the
    // same articles, in one read. Codes it does not read (a barcode, blanks
    // around) are looked up row by row.
    ArticoliLetti articoli;
    stato.letture.costi = CostiMedi(conn, varianti, true, 0, &articoli);
    stato.letture.attributi.clear();
    stato.letture.magazzino.clear();
    for (auto a = articoli.cbegin(); a != articoli.cend(); ++a) {
        if (a->trovato) stato.letture.attributi.insert(a.key(), {a->udmVendita, a->kit});
        stato.letture.magazzino.insert(a.key(), {a->trovato, a->servizio, a->rapporto});
    }
    stato.letture.fatte = true;
}

void ScriviRigheVendita(Vendita& vendita, StatoSalvataggio& stato) {
    db::Connection& conn = vendita.connessione();
    const QString& tipo = stato.tipoDoc;
    const bool sospesa = tipo == QLatin1String("V");
    const bool pacchetti = vendita.modo(ModoVendita::Pacchetti);

    if (!stato.letture.fatte || stato.letture.celle.size() != vendita.righe().size())
        LeggiRigheVendita(vendita, stato);
    const AttributiLetti& letti = stato.letture.attributi;
    const std::vector<Currency>& costi = stato.letture.costi;
    // The rows and the stock moves are stored together at the end.
    std::vector<Riga> righe;
    std::vector<MovimentoMagazzino> movimenti;

    if (tipo == QLatin1String("N")) {
        Riga rif;
        rif.numero = 0;
        rif.tipo = QStringLiteral("C");
        rif.db = QStringLiteral("0");
        rif.descBreve = stato.riferimentoNotaCredito.trimmed().left(kLarghezzaDescBreve);
        rif.descrizione = stato.riferimentoNotaCredito.trimmed();
        righe.push_back(rif);
    }

    int i = 0;
    for (const LetturaCelle& lv : stato.letture.celle) {
        ++i;
        Riga r;
        r.numero = i * 100;
        const QString& codice = lv.codice;
        const double q = lv.quantita;
        if (rigaCarta(codice)) {
            const bool cliente = stato.clienteScelto;
            const QString parola = Traduci(cliente ? QStringLiteral("CARD SCALARE") : QStringLiteral("GIFTCARD"));
            const QString numerata =
                Traduci(cliente ? QStringLiteral("CARD SCALARE n.") : QStringLiteral("GIFTCARD n.")) +
                QLatin1Char(' ');
            const QString movimento =
                q > 0 ? QStringLiteral("CARICO") : Traduci(QStringLiteral("Pagamento con")) + QLatin1Char(' ');
            r.codArt = cliente ? QStringLiteral("CARDSCALARE") : QStringLiteral("GIFTCARD");
            r.descBreve = movimento + parola;
            r.descrizione = movimento + numerata + codice;
            // Cards are booked by the final save only: a suspended sale taken
            // back would book them twice.
            if (!sospesa) {
                const bool carico = q > 0;
                const Currency importo =
                    carico ? Currency::fromDouble(lv.prezzo) : -Currency::fromDouble(lv.sconto);
                if (!carico && importo > Currency()) controllaCredito(conn, codice, importo);
                if (!MovimentaCard(conn, codice, importo, stato.clienteScelto ? vendita.cliente().chiave : QString(),
                                   carico ? QStringLiteral("C") : QStringLiteral("S"), stato.idVendita, QString()))
                    throw ErroreSegnalato(Traduci(QStringLiteral("Movimento della carta non riuscito")));
            }
        } else {
            r.codArt = codice;
            r.spec1 = lv.spec1;
            r.spec2 = lv.spec2;
            r.descBreve = lv.desBreve;
            r.descrizione = lv.descrizione;
        }
        r.quantita = q;
        r.costo = costi[static_cast<size_t>(i - 1)];
        r.prezzo = Currency::fromDouble(lv.prezzo);
        r.sconto = lv.sconto;
        r.totale = Currency::fromDouble(lv.totale);
        r.codPromo = static_cast<int32_t>(lv.codPromo);
        // What the row is, so that a sale taken back knows it again.
        if (const QString segno = codiceTipoRiga(vendita.righe()[static_cast<size_t>(i - 1)]); !segno.isEmpty())
            r.tipoRiga = segno;
        if (const std::optional<Currency> quota = vendita.quotaRiga(i)) r.netto = QVariant::fromValue(*quota);

        const int32_t reparto = static_cast<int32_t>(lv.reparto);
        if (rigaBuonoUsato(lv.desBreve, q)) {
            if (!sospesa) SegnaBuonoUsato(conn, static_cast<int32_t>(lv.listino), stato.adesso);
            r.tipo = QStringLiteral("B");
            r.reparto = reparto;
            r.codIva = CodiceIvaRiga(vendita, reparto, static_cast<int32_t>(lv.codIva));
        } else if (codice.toUpper() == kCommento) {
            r.tipo = QStringLiteral("C");
            r.quantita = 0;
            r.costo = r.prezzo = r.totale = Currency();
            r.sconto = 0;
        } else if (reparto >= 0) {
            r.tipo = gMonopoli && gMonopoliRep.at(reparto) ? QStringLiteral("M") : QStringLiteral("A");
            r.reparto = reparto;
            r.codIva = CodiceIvaRiga(vendita, reparto, static_cast<int32_t>(lv.codIva));
        } else {
            r.tipo = QStringLiteral("S");
        }
        r.punti = lv.punti;
        const AttributiRiga attr = attributi(conn, codice, letti);
        r.udm = attr.udm;
        r.prezzoListino = Currency::fromDouble(lv.listino);
        const bool kit = attr.kit;
        if (kit) r.db = QStringLiteral("P");
        righe.push_back(r);
        Riga ultima = r;

        if (sospesa) continue;
        if (!kit) {
            if (pacchetti) voceCliente(conn, stato, r.codArt, r.quantita);
            movimenti.push_back({codice, lv.spec1, lv.spec2, -q});
        } else {
            db::Recordset componenti;
            componenti.open(QStringLiteral("SELECT DB_COMPONENTE, DB_QUANTITA, DB_PREZZO FROM DB WHERE DB_CODICE=?"),
                            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codice});
            int k = 0;
            for (; !componenti.eof(); componenti.moveNext()) {
                ++k;
                Riga c;
                c.numero = i * 100 + k;
                c.tipo = QStringLiteral("A");
                c.db = QStringLiteral("F");
                c.codArt = componenti.text(QStringLiteral("DB_COMPONENTE"));
                c.descBreve = DesBreveArticolo(conn, c.codArt);
                c.descrizione = DescrizioneArticolo(conn, c.codArt);
                const double perKit = componenti.number(QStringLiteral("DB_QUANTITA"));
                c.quantita = q * perKit;
                c.costo = CostoMedio(conn, c.codArt, lv.spec1, lv.spec2, true, 0);
                c.prezzo = componenti.currency(QStringLiteral("DB_PREZZO"));
                c.sconto = r.sconto;
                // The kit row carries the amount: a component row adds
                // nothing to the sums by department.
                c.totale = Currency();
                c.reparto = reparto;
                c.codIva = r.codIva;
                c.codPromo = r.codPromo;
                c.punti = r.punti;
                c.udm = r.udm;
                c.prezzoListino = c.prezzo;
                righe.push_back(c);
                ultima = c;
                if (pacchetti) voceCliente(conn, stato, c.codArt, c.quantita);
                movimenti.push_back({c.codArt, lv.spec1, lv.spec2, -c.quantita});
            }
        }
        if (lv.pacchetto && q < 0) {
            // A package used is the customer's: one she bought, whatever the
            // keys or the customer chosen since the use was entered.
            if (!stato.clienteScelto ||
                !pacchettoAcquistato(conn, stato.codPVCliente, stato.codCliente, ultima.codArt))
                throw ErroreAvviso(0, Traduci(QStringLiteral("Articolo non presente nei pacchetti del cliente")) +
                                          QStringLiteral(": ") + ultima.codArt);
            voceCliente(conn, stato, ultima.codArt, ultima.quantita);
        }
    }
    scrivi(conn, stato, righe);
    AggiornaMagazzinoMolti(conn, tipomagazzino::Esistenza, movimenti, 0, stato.letture.magazzino);

    // A suspended sale taken back is replaced by this document, in the same
    // transaction, so it can never be taken back and booked twice.
    // A till that lost its claim (stopped longer than the claim lasts, and
    // another took the sale) must not replace the other till's sale.
    if (vendita.mIDSospesa > 0) {
        QString testata =
            QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='V' AND "
                           "COALESCE(TV_LETDOC,'')<>'T'");
        QVariantList valori{gCodPV, vendita.mIDSospesa};
        if (vendita.mPresaSospesa.isValid()) {
            testata += QStringLiteral(" AND TV_STATO='R' AND TV_UMOD=?");
            valori << vendita.mPresaSospesa;
        }
        if (conn.execute(testata, valori) == 0)
            throw ErroreAvviso(0, Traduci(QStringLiteral("Vendita sospesa in uso su un'altra cassa")));
        conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                     {gCodPV, vendita.mIDSospesa});
        // The claim's reservation goes with it.
        sospese::lasciaRiserva(conn, vendita.mIDSospesa);
    }
    // What the sale sold of a loaded customer order comes off it, row by
    // row, with its commitment; what is still owed stays on the order.
    if (vendita.mIDOrdine > 0) {
        EvasioneOrdine evasione;
        EvadiOrdineCliente(conn, vendita.mIDOrdine, vendita.righe(), stato.adesso, stato.letture.magazzino,
                           &evasione);
        ScriviEvasioneOrdine(conn, stato, evasione);
    }
}

} // namespace bn

// ---------------------------------------------------------------- the undo

namespace bn {

namespace {

// What the sale moved on each prepaid card, net, by card.
struct MovimentoCarta {
    QString codice;
    Currency netto;
};

std::vector<MovimentoCarta> movimentiCarte(db::Connection& conn, const VenditaRegistrata& v) {
    std::vector<MovimentoCarta> carte;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT SM_SC_CODICE, SUM(SM_VALORE) AS NETTO FROM SCALARE_MOVIMENTI WHERE SM_CODPV=? AND "
                           "SM_VENDITA=? GROUP BY SM_SC_CODICE ORDER BY SM_SC_CODICE"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, v.id});
    for (; !rs.eof(); rs.moveNext())
        carte.push_back({rs.text(QStringLiteral("SM_SC_CODICE")), rs.currency(QStringLiteral("NETTO"))});
    return carte;
}

// The package entries of the sale: the save wrote them at the sale's own
// moment (its TV_DATORA), kind and operator.
const QString kVociVendita = QStringLiteral(
    " FROM PACCHETTI WHERE PAC_TIPODOC=? AND PAC_OPERATORE=? AND PAC_DATORA=(SELECT TV_DATORA FROM "
    "MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?)");

QVariantList chiaveVoci(const VenditaRegistrata& v) { return {v.tipoDoc, v.operatore, gCodPV, v.id}; }

// Card rows keep the save's own mark as their code: the stock moved by the
// card's number, which is no article.
bool codiceCarta(const QString& codice) {
    return codice == QLatin1String("CARDSCALARE") || codice == QLatin1String("GIFTCARD");
}

} // namespace

QString VerificaAnnulloRighe(db::Connection& conn, const VenditaRegistrata& v) {
    // What the sale loaded on a card must still be on it: the card is held
    // and read in this transaction, as a charge is.
    for (const MovimentoCarta& m : movimentiCarte(conn, v)) {
        if (m.netto <= Currency()) continue;
        const Currency residuo = ResiduoCardPerAddebito(conn, m.codice);
        if (residuo < m.netto)
            return Traduci(QStringLiteral("La carta n.")) + QLatin1Char(' ') + m.codice + QLatin1Char(' ') +
                   Traduci(QStringLiteral("non ha più l'importo caricato con la vendita")) + QStringLiteral(" (€ ") +
                   Format(m.netto, gFormatoValuta) + QStringLiteral("): ") +
                   Traduci(QStringLiteral("disponibili €")) + QLatin1Char(' ') + Format(residuo, gFormatoValuta) +
                   QLatin1Char('.');
    }
    // And what it added to a customer's package must still be in it.
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, SUM(PAC_QUANTITA) AS Q") + kVociVendita +
                QStringLiteral(" GROUP BY PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO ORDER BY PAC_ARTICOLO"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, chiaveVoci(v));
    struct Voce {
        QString codPV, cliente, articolo;
        double quantita = 0;
    };
    std::vector<Voce> voci;
    for (; !rs.eof(); rs.moveNext())
        if (rs.number(QStringLiteral("Q")) > 0)
            voci.push_back({rs.text(QStringLiteral("PAC_CODPV")), rs.text(QStringLiteral("PAC_CODCLI")),
                            rs.text(QStringLiteral("PAC_ARTICOLO")), rs.number(QStringLiteral("Q"))});
    rs.close();
    for (const Voce& p : voci) {
        const double resta = conn.scalar(QStringLiteral("SELECT COALESCE(SUM(PAC_QUANTITA),0) FROM PACCHETTI WHERE "
                                                        "PAC_CODPV=? AND PAC_CODCLI=? AND PAC_ARTICOLO=?"),
                                         {p.codPV, p.cliente, p.articolo})
                                 .toDouble();
        // To the thousandth, as quantities are typed.
        if (std::llround(resta * 1000.0) < std::llround(p.quantita * 1000.0))
            return Traduci(QStringLiteral("Il pacchetto del cliente per l'articolo")) + QLatin1Char(' ') +
                   p.articolo + QLatin1Char(' ') +
                   Traduci(QStringLiteral("non contiene più quanto caricato con la vendita")) + QStringLiteral(" (") +
                   CStr(p.quantita) + QStringLiteral("): ") + Traduci(QStringLiteral("restano")) + QLatin1Char(' ') +
                   CStr(resta) + QLatin1Char('.');
    }
    return QString();
}

void AnnullaRigheVendita(db::Connection& conn, const VenditaRegistrata& v) {
    const QVariantList chiave{gCodPV, v.id};
    struct Letta {
        int64_t riga = 0;
        QString tipo, db, codice, spec1, spec2;
        double quantita = 0;
        int64_t buono = 0;
    };
    std::vector<Letta> righe;
    {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
                               "RV_CODPROMO, RV_PREZZOLIS FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY "
                               "RV_RIGA"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, chiave);
        for (; !rs.eof(); rs.moveNext()) {
            Letta r{rs.integer(QStringLiteral("RV_RIGA")),      rs.text(QStringLiteral("RV_TIPO")),
                    rs.text(QStringLiteral("RV_DB")),           rs.text(QStringLiteral("RV_CODART")),
                    rs.text(QStringLiteral("RV_SPECIF1")),      rs.text(QStringLiteral("RV_SPECIF2")),
                    rs.number(QStringLiteral("RV_QUANTITA"))};
            // A voucher taken as a row: the save keeps its number as the
            // row's list price; a row of another hand, as its offer code.
            if (r.tipo == QLatin1String("B")) {
                r.buono = std::llround(rs.currency(QStringLiteral("RV_PREZZOLIS")).toDouble());
                if (r.buono <= 0) r.buono = rs.integer(QStringLiteral("RV_CODPROMO"));
            }
            righe.push_back(r);
        }
    }
    // The kit rows, by number: the save numbers a kit's components after
    // it (kit 300, components 301, 302 ...); rows of another hand number
    // a kit 3 and its components 301, 302.
    QHash<int64_t, const Letta*> kit;
    for (const Letta& r : righe)
        if (r.db == QLatin1String("P")) kit.insert(r.riga, &r);
    const auto kitDi = [&kit](const Letta& r) {
        const Letta* k = kit.value(r.riga / 100 * 100, nullptr);
        return k ? k : kit.value(r.riga / 100, nullptr);
    };
    // The stock as the save took it: every row but a kit's own (its
    // components moved) and a card's, a component under its kit's variant
    // codes. Stock rows keep empty codes, never nulls.
    std::vector<MovimentoMagazzino> movimenti;
    for (const Letta& r : righe) {
        if (r.tipo == QLatin1String("B")) LiberaBuonoUsato(conn, r.buono, v);
        if (r.db == QLatin1String("P") || r.codice.trimmed().isEmpty() || r.quantita == 0 || codiceCarta(r.codice))
            continue;
        const Letta* k = r.db == QLatin1String("F") ? kitDi(r) : nullptr;
        if (r.db == QLatin1String("F"))
            movimenti.push_back(
                {r.codice, k ? k->spec1 : QStringLiteral(""), k ? k->spec2 : QStringLiteral(""), r.quantita});
        else
            movimenti.push_back({r.codice, r.spec1, r.spec2, r.quantita});
    }
    AggiornaMagazzinoMolti(conn, tipomagazzino::Esistenza, movimenti);

    // The cards: the sale's movements go, and their amounts off the balance.
    const std::vector<MovimentoCarta> carte = movimentiCarte(conn, v);
    conn.execute(QStringLiteral("DELETE FROM SCALARE_MOVIMENTI WHERE SM_CODPV=? AND SM_VENDITA=?"), chiave);
    const QDateTime adesso = Clock::now();
    for (const MovimentoCarta& m : carte)
        conn.execute(QStringLiteral("UPDATE SCALARE_CARTE SET SC_SALDO=COALESCE(SC_SALDO,0)-?, SC_UT_MOD=?, "
                                    "SC_U_MOD=? WHERE SC_CODICE=?"),
                     {QVariant::fromValue(m.netto), gOperatore, adesso, m.codice});
    // The customer's package entries.
    conn.execute(QStringLiteral("DELETE") + kVociVendita, chiaveVoci(v));
    conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"), chiave);
}

} // namespace bn
