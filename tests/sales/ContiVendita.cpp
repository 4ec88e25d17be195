#include "tests/sales/ContiVendita.h"

#include "base/Currency.h"
#include "base/VbFormat.h"
#include "cash/AggiornaChiusure.h"
#include "core/CommonHelpers.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "sales/Vendita.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>
#include <vector>

namespace bn::test {

namespace {

QString euro(Currency c) {
    return Format(c, QStringLiteral("#,##0.00"));
}
// An article's key "code|variant1|variant2" as a reader names it.
QString nomeArticolo(const QString& chiave) {
    QStringList parti = chiave.split(QLatin1Char('|'));
    while (parti.size() > 1 && parti.back().isEmpty())
        parti.removeLast();
    return parti.join(QLatin1Char(' '));
}
QString pezzi(double q) {
    return QString::number(q, 'g', 10);
}

// The rows of a query, each a map of its columns.
std::vector<QVariantMap> leggi(db::Connection& conn, const QString& sql, const QVariantList& valori = {}) {
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    conn.run(q, sql, valori);
    std::vector<QVariantMap> out;
    while (q.next()) {
        QVariantMap r;
        for (int i = 0; i < q.record().count(); ++i)
            r.insert(q.record().fieldName(i).toUpper(), q.value(i));
        out.push_back(std::move(r));
    }
    return out;
}

Currency soldi(const QVariant& v) {
    return v.isNull() ? Currency() : Currency::fromVariant(v);
}

// The pieces each customer order (by TV_ID) still owes: its open rows.
QHash<int, double> dovutoOrdini(db::Connection& conn) {
    QHash<int, double> out;
    for (const QVariantMap& r :
         leggi(conn,
               QStringLiteral("SELECT RV_ID, SUM(RV_QUANTITA) AS Q FROM MOVIMENTI_RIGHE INNER JOIN "
                              "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE TV_CODPV=? AND "
                              "TV_TIPODOC='C' AND COALESCE(RV_STATO,'')<>'E' AND RV_QUANTITA>0 GROUP BY RV_ID"),
               {gCodPV}))
        out[r.value(QStringLiteral("RV_ID")).toInt()] += r.value(QStringLiteral("Q")).toDouble();
    return out;
}

struct Riga {
    int riga = 0;
    QString tipo; // RV_TIPO
    QString db;
    QString codice;
    QString chiave;   // code|variant1|variant2
    QString tipoRiga; // RV_TIPORIGA
    int reparto = -1;
    double quantita = 0;
    Currency sconto;
    Currency totale;
    Currency netto; // what the row was paid once the sale's discounts were shared (RV_NETTO)
    QString prezzoListino;
    bool merce() const {
        return (tipo == QLatin1String("A") || tipo == QLatin1String("M")) && db != QLatin1String("F");
    }
    bool carta() const {
        return codice == QLatin1String("CARDSCALARE") || codice == QLatin1String("GIFTCARD");
    }
};

struct Cassa {
    QString tipo;
    int totale = 0;
    Currency importo;
    QVariant buono;
    bool pagato = true;
    QString cliente;
    // Money in is positive: purchases, withdrawals and returns pay out, as
    // the takings read them; a credit note's row holds what it pays back
    // below zero.
    Currency segnato() const {
        const bool fuori = tipo == QLatin1String("B") || tipo == QLatin1String("A") || tipo == QLatin1String("P");
        return fuori ? -importo : importo;
    }
};

struct Documento {
    int id = 0;
    QString tipo;
    qint64 numero = 0;
    QString stato;
    Currency totale;
    Currency riepilogoIva;
    QVariant rifId;
    bool chiusura = false; // the register booked it in a closure
    std::vector<Riga> righe;
    std::vector<Cassa> cassa;
    QString nome() const { return QStringLiteral("%1 %2 (id %3)").arg(tipo).arg(numero).arg(id); }
    bool vendita() const {
        return tipo == QLatin1String("S") || tipo == QLatin1String("F") || tipo == QLatin1String("R");
    }
    bool registrato() const { return vendita() || tipo == QLatin1String("B") || tipo == QLatin1String("N"); }
};

// The net pieces of each article in a document's goods rows and what they
// were paid; rows without a code (department keys) each on their own. A
// gift takes off what the row before it was paid; a card's top-up is no
// goods.
std::map<QString, std::pair<double, Currency>> perArticolo(const Documento& d) {
    std::map<QString, std::pair<double, Currency>> out;
    QString ultimo;
    for (const Riga& r : d.righe) {
        if (!r.merce() || r.carta()) continue;
        if (r.tipoRiga == QLatin1String("OM") && !ultimo.isEmpty()) {
            out[ultimo].second += r.netto;
            continue;
        }
        const QString k = r.codice.isEmpty() ? QStringLiteral("#%1").arg(r.riga) : r.chiave;
        out[k].first += r.quantita;
        out[k].second += r.netto;
        ultimo = k;
    }
    return out;
}

// What a document's goods were paid by department, gifts and voids
// netted, top-ups left out.
std::map<int, Currency> perReparto(const Documento& d) {
    std::map<int, Currency> out;
    for (const Riga& r : d.righe)
        if (r.merce() && !r.carta()) out[r.reparto] += r.netto;
    return out;
}

// The register total a payment name goes to, as the receipt dispatcher
// reads it.
QString totaleRegistratore(const QString& nome) {
    static const std::pair<const char*, const char*> nomi[] = {{"CONTANTE", "CONTANTE"},
                                                               {"CARTACREDITO", "CARTECREDITO"},
                                                               {"BANCOMAT", "BANCOMAT"},
                                                               {"CREDITO", "CREDITO"},
                                                               {"ASSEGNI", "ASSEGNI"}};
    for (const auto& [n, k] : nomi)
        if (nome == QLatin1String(n)) return QString::fromLatin1(k);
    return QStringLiteral("TOTALE%1").arg(static_cast<int>(Val(nome.mid(1))));
}

class Verifica {
public:
    Verifica(db::Connection& conn, const InizioConti& inizio, const PiattiOrdinati& piatti,
             const OrdiniCaricati& ordini)
        : m_conn(conn), m_inizio(inizio), m_piatti(piatti), m_ordini(ordini) {}

    QStringList esegui() {
        leggiDocumenti();
        documenti();
        resi();
        carte();
        buoni();
        giacenze();
        impegni();
        piatti();
        registratore();
        return m_errori;
    }

private:
    void errore(const QString& testo) { m_errori << testo; }

    void leggiDocumenti() {
        for (const QVariantMap& t :
             leggi(m_conn,
                   QStringLiteral("SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_STATO, "
                                  "TV_TOTALEDOCUMENTO, TV_TOTAL0, TV_TOTAL1, TV_TOTAL2, "
                                  "TV_TOTAL3, TV_TOTAL4, TV_TOTAL5, TV_TOTAL6, TV_TOTAL7, "
                                  "TV_RIFID, TV_CHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? ORDER "
                                  "BY TV_ID"),
                   {gCodPV})) {
            Documento d;
            d.id = t.value(QStringLiteral("TV_ID")).toInt();
            d.tipo = t.value(QStringLiteral("TV_TIPODOC")).toString();
            d.numero = t.value(QStringLiteral("TV_NUMDOC")).toLongLong();
            d.stato = t.value(QStringLiteral("TV_STATO")).toString();
            d.totale = soldi(t.value(QStringLiteral("TV_TOTALEDOCUMENTO")));
            for (int i = 0; i < 8; ++i)
                d.riepilogoIva += soldi(t.value(QStringLiteral("TV_TOTAL%1").arg(i)));
            d.rifId = t.value(QStringLiteral("TV_RIFID"));
            d.chiusura = !t.value(QStringLiteral("TV_CHIUSURA")).isNull();
            m_documenti.insert(d.id, d);
        }
        for (const QVariantMap& r :
             leggi(m_conn,
                   QStringLiteral("SELECT RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                                  "RV_REPARTO, RV_QUANTITA, RV_SCONTO, RV_TOTSCO, RV_NETTO, "
                                  "RV_PREZZOLIS, RV_TIPORIGA "
                                  "FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? ORDER BY RV_ID, RV_RIGA"),
                   {gCodPV})) {
            auto d = m_documenti.find(r.value(QStringLiteral("RV_ID")).toInt());
            if (d == m_documenti.end()) {
                errore(QStringLiteral("rows of document id %1, which is not stored")
                           .arg(r.value(QStringLiteral("RV_ID")).toInt()));
                continue;
            }
            Riga x;
            x.riga = r.value(QStringLiteral("RV_RIGA")).toInt();
            x.tipo = r.value(QStringLiteral("RV_TIPO")).toString();
            x.db = r.value(QStringLiteral("RV_DB")).toString();
            x.codice = r.value(QStringLiteral("RV_CODART")).toString().trimmed();
            x.chiave = x.codice + QLatin1Char('|') +
                       r.value(QStringLiteral("RV_SPECIF1")).toString().trimmed() + QLatin1Char('|') +
                       r.value(QStringLiteral("RV_SPECIF2")).toString().trimmed();
            x.tipoRiga = r.value(QStringLiteral("RV_TIPORIGA")).toString().trimmed();
            x.quantita = r.value(QStringLiteral("RV_QUANTITA")).toDouble();
            x.reparto = r.value(QStringLiteral("RV_REPARTO")).toInt();
            x.sconto = soldi(r.value(QStringLiteral("RV_SCONTO")));
            x.totale = soldi(r.value(QStringLiteral("RV_TOTSCO")));
            // Rows stored before the sale kept what they were paid: their total.
            x.netto = r.value(QStringLiteral("RV_NETTO")).isNull() ? x.totale
                                                                    : soldi(r.value(QStringLiteral("RV_NETTO")));
            x.prezzoListino = r.value(QStringLiteral("RV_PREZZOLIS")).toString();
            d->righe.push_back(x);
        }
        for (const QVariantMap& c :
             leggi(m_conn,
                   QStringLiteral(
                       "SELECT CA_ID_VEN, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_CODBUONOPASTO, CA_PAGATO, "
                       "CA_CLIENTE FROM CASSA WHERE CA_CODPV=? ORDER BY CA_ID"),
                   {gCodPV})) {
            const int id = c.value(QStringLiteral("CA_ID_VEN")).toInt();
            auto d = m_documenti.find(id);
            if (d == m_documenti.end()) {
                errore(QStringLiteral("a cash row of %1 for document id %2, which is not stored")
                           .arg(euro(soldi(c.value(QStringLiteral("CA_IMPORTO")))))
                           .arg(id));
                continue;
            }
            d->cassa.push_back(
                {c.value(QStringLiteral("CA_TIPO")).toString(), c.value(QStringLiteral("CA_TOTALE")).toInt(),
                 soldi(c.value(QStringLiteral("CA_IMPORTO"))), c.value(QStringLiteral("CA_CODBUONOPASTO")),
                 c.value(QStringLiteral("CA_PAGATO")).toInt() != 0,
                 c.value(QStringLiteral("CA_CLIENTE")).toString().trimmed()});
        }
    }

    // Rows, VAT summary, cash rows and total of every stored document agree.
    void documenti() {
        for (const Documento& d : m_documenti) {
            if (!d.registrato()) continue;
            Currency righe, carte;
            for (const Riga& r : d.righe) {
                if (r.merce() || r.tipo == QLatin1String("B")) righe += r.totale;
                if (r.tipo == QLatin1String("S")) {
                    righe += r.sconto;
                    if (r.carta()) carte += r.sconto;
                }
            }
            if (righe != d.totale)
                errore(QStringLiteral("%1: its rows come to %2, its total is %3")
                           .arg(d.nome(), euro(righe), euro(d.totale)));
            if (d.riepilogoIva != righe - carte)
                errore(QStringLiteral("%1: its VAT summary holds %2, its goods come to %3")
                           .arg(d.nome(), euro(d.riepilogoIva), euro(righe - carte)));
            Currency cassa;
            for (const Cassa& c : d.cassa) {
                cassa += c.segnato();
                // Money not taken is owed by someone.
                if (!c.pagato && !c.importo.isZero() && c.cliente.isEmpty())
                    errore(QStringLiteral("%1: %2 of payment type %3 not paid and owed by no customer")
                               .arg(d.nome(), euro(c.importo))
                               .arg(c.totale));
            }
            // A return voucher keeps its value as the voucher: no money moves.
            const bool buono = d.tipo == QLatin1String("B") && cassa.isZero();
            if (!buono && cassa != d.totale)
                errore(QStringLiteral("%1: its cash rows come to %2, its total is %3")
                           .arg(d.nome(), euro(cassa), euro(d.totale)));
        }
    }

    // No sale gives back more than it sold; no document pays out more than
    // the goods it takes back are worth; no return takes back more than its
    // receipt sold.
    void resi() {
        for (const Documento& d : m_documenti) {
            if (!d.registrato()) continue;
            // A piece given away (its row followed by a gift row) was not sold.
            std::map<QString, std::pair<double, double>> vendutoStornato;
            for (size_t i = 0; i < d.righe.size(); ++i) {
                const Riga& r = d.righe[i];
                if (!r.merce() || r.codice.isEmpty()) continue;
                const bool regalato =
                    i + 1 < d.righe.size() && d.righe[i + 1].tipoRiga == QLatin1String("OM");
                if (r.quantita > 0 && !regalato) vendutoStornato[r.chiave].first += r.quantita;
                if (r.tipoRiga == QLatin1String("ST")) vendutoStornato[r.chiave].second -= r.quantita;
            }
            for (const auto& [articolo, vs] : vendutoStornato)
                if (vs.second > vs.first + 1e-9)
                    errore(QStringLiteral("%1: %2 pieces of %3 voided, %4 sold")
                               .arg(d.nome(), pezzi(vs.second), nomeArticolo(articolo), pezzi(vs.first)));
            // On an RT register a negative balance of an article or of a
            // department is a return, which needs its own document with the
            // receipt it takes back.
            if (m_inizio.rt && d.vendita()) {
                for (const auto& [articolo, qv] : perArticolo(d))
                    if (qv.first < -1e-9)
                        errore(QStringLiteral("%1 gives back %2 of %3 it did not sell")
                                   .arg(d.nome(), pezzi(-qv.first),
                                        articolo.startsWith(QLatin1Char('#'))
                                            ? QStringLiteral("a department key")
                                            : nomeArticolo(articolo)));
                for (const auto& [reparto, totale] : perReparto(d))
                    if (totale < Currency())
                        errore(QStringLiteral("%1 takes %2 off department %3")
                                   .arg(d.nome(), euro(-totale))
                                   .arg(reparto));
            }
            if (d.totale < Currency()) {
                // What comes back: goods, and return vouchers taken in.
                Currency resi;
                for (const Riga& r : d.righe)
                    if ((r.merce() && r.quantita < 0) || r.tipo == QLatin1String("B")) resi -= r.totale;
                if (-d.totale > resi)
                    errore(QStringLiteral("%1 pays out %2 for goods and vouchers worth %3 coming back")
                               .arg(d.nome(), euro(-d.totale), euro(resi)));
            }
        }
        // Returns against one receipt take back at most what it sold: of
        // each article its pieces and what they were paid, of each
        // department what its goods were paid (articles and amounts on its
        // key together).
        QMap<int, std::map<QString, std::pair<double, Currency>>> resiPer;
        QMap<int, std::map<int, Currency>> resiReparto;
        for (const Documento& d : m_documenti) {
            if (d.rifId.isNull() || !d.registrato()) continue;
            const int rif = d.rifId.toInt();
            if (!m_documenti.contains(rif)) {
                errore(QStringLiteral("%1 takes back receipt id %2, which is not stored")
                           .arg(d.nome())
                           .arg(rif));
                continue;
            }
            for (const auto& [articolo, qv] : perArticolo(d))
                if (qv.first < 0 && !articolo.startsWith(QLatin1Char('#'))) {
                    resiPer[rif][articolo].first -= qv.first;
                    resiPer[rif][articolo].second -= qv.second;
                }
            for (const auto& [reparto, importo] : perReparto(d))
                if (importo < Currency()) resiReparto[rif][reparto] -= importo;
        }
        for (auto it = resiReparto.cbegin(); it != resiReparto.cend(); ++it) {
            const Documento& venduto = m_documenti.value(it.key());
            const std::map<int, Currency> pagati = perReparto(venduto);
            for (const auto& [reparto, importo] : it.value()) {
                const auto p = pagati.find(reparto);
                const Currency pagato = p == pagati.end() ? Currency() : p->second;
                if (importo > pagato)
                    errore(QStringLiteral("returns take back %1 on department %2 from %3, whose goods there were "
                                          "paid %4")
                               .arg(euro(importo))
                               .arg(reparto)
                               .arg(venduto.nome(), euro(pagato)));
            }
        }
        for (auto it = resiPer.cbegin(); it != resiPer.cend(); ++it) {
            const Documento& venduto = m_documenti.value(it.key());
            const auto venduti = perArticolo(venduto);
            for (const auto& [articolo, reso] : it.value()) {
                const auto v = venduti.find(articolo);
                const double pezziVenduti = v == venduti.end() ? 0 : v->second.first;
                const Currency pagato = v == venduti.end() ? Currency() : v->second.second;
                if (reso.first > pezziVenduti + 1e-9)
                    errore(QStringLiteral("returns take back %1 of %2 from %3, which sold %4")
                               .arg(pezzi(reso.first), nomeArticolo(articolo), venduto.nome(), pezzi(pezziVenduti)));
                else if (reso.second > pagato)
                    errore(QStringLiteral("returns pay back %1 for %2 from %3, which were paid %4")
                               .arg(euro(reso.second), nomeArticolo(articolo), venduto.nome(), euro(pagato)));
            }
        }
    }

    // A card's balance is the sum of its movements, each made by a stored
    // document; a sale loads no more than it took.
    void carte() {
        QHash<QString, Currency> movimenti;
        for (const QVariantMap& m :
             leggi(m_conn, QStringLiteral("SELECT SM_SC_CODICE, SM_TIPOMOV, SM_VALORE, SM_VENDITA FROM "
                                          "SCALARE_MOVIMENTI ORDER BY SM_ID"))) {
            const QString carta = m.value(QStringLiteral("SM_SC_CODICE")).toString();
            const Currency valore = soldi(m.value(QStringLiteral("SM_VALORE")));
            const bool carico = m.value(QStringLiteral("SM_TIPOMOV")).toString() == QLatin1String("C");
            // Loads are above zero, charges below: the balance is their sum.
            movimenti[carta] += valore;
            const int id = m.value(QStringLiteral("SM_VENDITA")).toInt();
            const auto d = m_documenti.constFind(id);
            if (d == m_documenti.cend() || !d->registrato())
                errore(QStringLiteral("card %1 %2 %3 by document id %4, which is %5")
                           .arg(carta, carico ? QStringLiteral("loaded with") : QStringLiteral("charged"),
                                euro(carico ? valore : -valore))
                           .arg(id)
                           .arg(d == m_documenti.cend() ? QStringLiteral("not stored")
                                                        : QStringLiteral("a %1").arg(d->tipo)));
        }
        for (const QVariantMap& c :
             leggi(m_conn,
                   QStringLiteral("SELECT SC_CODICE, SC_SALDO FROM SCALARE_CARTE ORDER BY SC_CODICE"))) {
            const QString carta = c.value(QStringLiteral("SC_CODICE")).toString();
            const Currency saldo = soldi(c.value(QStringLiteral("SC_SALDO")));
            if (saldo != movimenti.value(carta))
                errore(QStringLiteral("card %1 holds %2, its movements come to %3")
                           .arg(carta, euro(saldo), euro(movimenti.value(carta))));
            if (saldo < Currency())
                errore(QStringLiteral("card %1 is below zero: %2").arg(carta, euro(saldo)));
        }
        for (const Documento& d : m_documenti) {
            if (!d.registrato()) continue;
            Currency ricariche, carte, buoni;
            for (const Riga& r : d.righe) {
                if (r.carta() && r.merce() && r.quantita > 0) ricariche += r.totale;
                if (r.carta() && r.tipo == QLatin1String("S")) carte -= r.sconto;
                if (r.tipo == QLatin1String("B")) buoni -= r.totale;
            }
            // Paid for with money, with another card's value or with a return
            // voucher taken as a row.
            if (ricariche > Currency() && d.totale + carte + buoni < ricariche)
                errore(QStringLiteral("%1 loads %2 on cards and took %3")
                           .arg(d.nome(), euro(ricariche), euro(d.totale + carte + buoni)));
        }
    }

    // Each voucher pays one document, and only a voucher issued as one.
    void buoni() {
        const int tipoBuono = tipoPagamentoBuonoReso();
        QMap<qint64, QStringList> usi;
        QMap<qint64, Currency> valori;
        for (const Documento& d : m_documenti) {
            for (const Cassa& c : d.cassa)
                if (c.totale == tipoBuono && !c.buono.isNull()) {
                    usi[c.buono.toLongLong()] << d.nome();
                    valori[c.buono.toLongLong()] += c.importo;
                }
            for (const Riga& r : d.righe)
                if (r.tipo == QLatin1String("B")) {
                    const qint64 n = static_cast<qint64>(LeggiNumero(r.prezzoListino));
                    usi[n] << d.nome();
                    valori[n] -= r.totale;
                }
        }
        QMap<qint64, const Documento*> emessi;
        for (const Documento& d : m_documenti)
            if (d.tipo == QLatin1String("B")) emessi.insert(d.numero, &d);
        for (auto it = usi.cbegin(); it != usi.cend(); ++it) {
            const qint64 n = it.key();
            if (it.value().size() > 1)
                errore(QStringLiteral("voucher %1 pays %2")
                           .arg(n)
                           .arg(it.value().join(QStringLiteral(" and "))));
            const Documento* b = emessi.value(n);
            if (!b) {
                errore(QStringLiteral("voucher %1 pays %2 and was never issued")
                           .arg(n)
                           .arg(it.value().join(", ")));
                continue;
            }
            Currency pagato;
            for (const Cassa& c : b->cassa)
                if (c.totale != tipoBuono) pagato -= c.segnato();
            if (!pagato.isZero())
                errore(QStringLiteral("%1 paid out %2 and pays %3 as a voucher")
                           .arg(b->nome(), euro(pagato), it.value().join(", ")));
            if (valori.value(n) > -b->totale)
                errore(QStringLiteral("voucher %1 worth %2 pays %3")
                           .arg(n)
                           .arg(euro(-b->totale), euro(valori.value(n))));
        }
        for (const Documento* b : emessi)
            if (b->stato == QLatin1String("U") && !usi.contains(b->numero))
                errore(QStringLiteral("voucher %1 is marked used and pays nothing stored").arg(b->numero));
    }

    // The stock is its start plus the stored documents' movements.
    void giacenze() {
        QSet<QString> articoli;
        for (const QVariantMap& a : leggi(m_conn, QStringLiteral("SELECT AR_CODICE FROM ARTICOLI WHERE "
                                                                 "COALESCE(AR_ISSERVICE, 0)=0")))
            articoli.insert(a.value(QStringLiteral("AR_CODICE")).toString());
        QHash<QString, double> attese = m_inizio.giacenze;
        for (const Documento& d : m_documenti) {
            if (!d.registrato()) continue;
            for (const Riga& r : d.righe)
                if ((r.merce() || r.db == QLatin1String("F")) && r.db != QLatin1String("P") &&
                    articoli.contains(r.codice))
                    attese[r.chiave] -= r.quantita;
        }
        QHash<QString, double> giacenze;
        for (const QVariantMap& g :
             leggi(m_conn,
                   QStringLiteral("SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM "
                                  "MAGAZZINO WHERE MG_CODPV=?"),
                   {gCodPV}))
            giacenze[g.value(QStringLiteral("MG_CODART")).toString().trimmed() + QLatin1Char('|') +
                     g.value(QStringLiteral("MG_SPECIF1")).toString().trimmed() + QLatin1Char('|') +
                     g.value(QStringLiteral("MG_SPECIF2")).toString().trimmed()] +=
                g.value(QStringLiteral("MG_Q_ESI")).toDouble();
        QSet<QString> tutte;
        for (auto it = attese.cbegin(); it != attese.cend(); ++it)
            tutte.insert(it.key());
        for (auto it = giacenze.cbegin(); it != giacenze.cend(); ++it)
            tutte.insert(it.key());
        for (const QString& k : tutte)
            if (std::abs(attese.value(k) - giacenze.value(k)) > 1e-6)
                errore(QStringLiteral("stock of %1 is %2, its start and movements make %3")
                           .arg(nomeArticolo(k), pezzi(giacenze.value(k)), pezzi(attese.value(k))));
    }

    // Each article's committed quantity is what the customer orders' open
    // rows still owe of it (in sale units, which the shop's articles keep
    // as their stock units).
    void impegni() {
        QHash<QString, double> dovuti, impegnati;
        QSet<QString> articoli;
        for (const QVariantMap& r : leggi(
                 m_conn,
                 QStringLiteral("SELECT RV_CODART, RV_SPECIF1, RV_SPECIF2, SUM(RV_QUANTITA) AS Q FROM MOVIMENTI_RIGHE "
                                "INNER JOIN MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE "
                                "TV_CODPV=? AND TV_TIPODOC='C' AND COALESCE(RV_STATO,'')<>'E' AND RV_QUANTITA>0 "
                                "GROUP BY RV_CODART, RV_SPECIF1, RV_SPECIF2"),
                 {gCodPV})) {
            const QString k = chiave(r);
            dovuti[k] += r.value(QStringLiteral("Q")).toDouble();
            articoli.insert(k);
        }
        for (const QVariantMap& g : leggi(m_conn,
                                          QStringLiteral("SELECT MG_CODART AS RV_CODART, MG_SPECIF1 AS RV_SPECIF1, "
                                                         "MG_SPECIF2 AS RV_SPECIF2, MG_Q_IMP FROM MAGAZZINO WHERE "
                                                         "MG_CODPV=?"),
                                          {gCodPV})) {
            const QString k = chiave(g);
            impegnati[k] += g.value(QStringLiteral("MG_Q_IMP")).toDouble();
            articoli.insert(k);
        }
        for (const QString& k : articoli)
            if (std::abs(dovuti.value(k) - impegnati.value(k)) > 1e-6)
                errore(QStringLiteral("%1 committed is %2, the open customer orders owe %3")
                           .arg(nomeArticolo(k), pezzi(impegnati.value(k)), pezzi(dovuti.value(k))));
        // What an order no longer owes went with a document still kept: a
        // sale cancelled gives back what it took.
        const QHash<int, double> ora = dovutoOrdini(m_conn);
        for (auto it = m_inizio.ordini.cbegin(); it != m_inizio.ordini.cend(); ++it) {
            if (ora.value(it.key()) > it.value() - 1e-6) continue;
            bool tenuto = false;
            for (int id : m_ordini.value(it.key()))
                if (m_documenti.contains(id)) tenuto = true;
            if (!tenuto)
                errore(QStringLiteral("customer order id %1 owes %2 of the %3 it owed, and no document stored "
                                      "since it was loaded is kept")
                           .arg(it.key())
                           .arg(pezzi(ora.value(it.key())), pezzi(it.value())));
        }
    }
    static QString chiave(const QVariantMap& r) {
        return r.value(QStringLiteral("RV_CODART")).toString().trimmed() + QLatin1Char('|') +
               r.value(QStringLiteral("RV_SPECIF1")).toString().trimmed() + QLatin1Char('|') +
               r.value(QStringLiteral("RV_SPECIF2")).toString().trimmed();
    }

    // Each dish the waiters saved is owed once: on its table's open order
    // (a table whose bill was issued at a till owes nothing there), in a
    // held sale, or in a stored document; one the archive cancelled with
    // its document is owed nowhere.
    void piatti() {
        if (m_piatti.ordinati.isEmpty()) return;
        // A document owes a dish by what it holds of it net: a void pair
        // nothing, and a dish given back at the till that it never sold (a
        // return of goods, no table's) nothing either.
        QHash<QString, std::array<double, 3>> dove; // tables, held sales, documents
        QHash<QString, std::pair<size_t, double>> perDocumento; // by document and dish
        for (const QVariantMap& r : leggi(
                 m_conn,
                 QStringLiteral("SELECT RV_ID, RV_CODART, TV_TIPODOC, COALESCE(TV_LETDOC,'') AS LET, "
                                "COALESCE(TV_STATO,'') AS STATO, RV_QUANTITA FROM MOVIMENTI_RIGHE INNER JOIN "
                                "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE TV_CODPV=? AND "
                                "TV_TIPODOC IN ('V','S','F','R','B','N') AND COALESCE(RV_DB,'')<>'F'"),
                 {gCodPV})) {
            const QString codice = r.value(QStringLiteral("RV_CODART")).toString().trimmed();
            if (!m_piatti.ordinati.contains(codice) && !m_piatti.annullati.contains(codice)) continue;
            const bool tavolo = r.value(QStringLiteral("LET")).toString() == QLatin1String("T");
            if (tavolo && r.value(QStringLiteral("STATO")).toString().trimmed() == QLatin1String("C")) continue;
            const size_t i = tavolo ? 0 : r.value(QStringLiteral("TV_TIPODOC")).toString() == QLatin1String("V") ? 1 : 2;
            auto& d = perDocumento[r.value(QStringLiteral("RV_ID")).toString() + QLatin1Char('|') + codice];
            d.first = i;
            d.second += r.value(QStringLiteral("RV_QUANTITA")).toDouble();
        }
        for (auto it = perDocumento.cbegin(); it != perDocumento.cend(); ++it)
            dove[it.key().section(QLatin1Char('|'), 1)][it.value().first] += std::max(0.0, it.value().second);
        QSet<QString> codici;
        for (auto it = m_piatti.ordinati.cbegin(); it != m_piatti.ordinati.cend(); ++it) codici.insert(it.key());
        for (auto it = dove.cbegin(); it != dove.cend(); ++it) codici.insert(it.key());
        for (const QString& c : codici) {
            const std::array<double, 3> d = dove.value(c);
            const double annullati = m_piatti.annullati.value(c);
            if (std::abs(d[0] + d[1] + d[2] + annullati - m_piatti.ordinati.value(c)) > 1e-6)
                errore(QStringLiteral("dish %1: %2 saved at the tables, owed %3 on tables, %4 in held sales, %5 in "
                                      "documents, %6 cancelled with their document")
                           .arg(c, pezzi(m_piatti.ordinati.value(c)), pezzi(d[0]), pezzi(d[1]), pezzi(d[2]),
                                pezzi(annullati)));
        }
    }

    // The register's day, by department and by payment, is the takings'.
    // An MF register knows nothing of return vouchers: a voucher issued is
    // no document of its, a voucher spent a discount on the subtotal and no
    // payment. On MF the vouchers' payment total is left out, and the
    // departments are compared on days without vouchers.
    void registratore() {
        const int tipoBuono = tipoPagamentoBuonoReso();
        bool buoni = false;
        for (const Documento& d : m_documenti) {
            if (d.tipo == QLatin1String("B")) buoni = true;
            for (const Riga& r : d.righe)
                if (r.tipo == QLatin1String("B")) buoni = true;
            for (const Cassa& c : d.cassa)
                if (c.totale == tipoBuono) buoni = true;
        }
        const bool confrontaReparti = m_inizio.rt || !buoni;
        // A receipt cancelled in the archive stays in an MF register's day
        // (crossed out on paper, kept with the closure): while the books miss
        // a receipt the register printed, the two days cannot agree.
        if (!m_inizio.rt) {
            int stampati = 0;
            for (const Documento& d : m_documenti)
                if ((d.tipo == QLatin1String("S") && d.numero > 0) || d.tipo == QLatin1String("F"))
                    ++stampati;
            if (stampati < totali_demo::ultimoScontrino()) return;
        }
        AggiornaChiusure incassi;
        if (!incassi.esegui(m_conn, m_inizio.dal, m_inizio.al, AggiornaChiusure::Tutti)) {
            errore(QStringLiteral("the takings could not be computed"));
            return;
        }
        // A non-fiscal sale (a receipt numbered 0) never reaches the register,
        // nor on RT does a return voucher made in non-fiscal mode (the one
        // return the register booked in no closure), while the takings count
        // their goods and money with the rest: the register's day is the
        // takings less the non-fiscal documents. Nor does a credit note
        // reach it, which the takings count as what it paid back.
        QHash<int, Currency> nonFiscaliReparto;
        QHash<int, Currency> nonFiscaliPagamento;
        for (const Documento& d : m_documenti) {
            const bool venditaNonFiscale = d.tipo == QLatin1String("S") && d.numero == 0;
            const bool buonoNonFiscale = m_inizio.rt && d.tipo == QLatin1String("B") && !d.chiusura;
            const bool notaCredito = d.tipo == QLatin1String("N");
            if (!venditaNonFiscale && !buonoNonFiscale && !notaCredito) continue;
            for (const Riga& r : d.righe)
                if (r.tipo == QLatin1String("A") || r.tipo == QLatin1String("M"))
                    nonFiscaliReparto[r.reparto] += r.netto;
            // Change joins the takings' cash line.
            for (const Cassa& c : d.cassa)
                nonFiscaliPagamento[c.totale == 9999 ? 0 : c.totale] += c.segnato();
        }
        QHash<QString, Currency> perNome;
        for (const QStringList& r : incassi.LVRep)
            perNome[r.value(0)] += Currency::fromDouble(LeggiNumero(r.value(1)));
        QMap<int, QStringList> nomiRegistratore;
        QMap<int, Currency> reparti, nonFiscali;
        QSet<int> elencati;
        for (const QVariantMap& r :
             leggi(m_conn,
                   QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE, RP_REPRDC FROM RDC_REPARTI ORDER BY RP_ID"))) {
            const int n = r.value(QStringLiteral("RP_REPRDC")).toInt();
            const QString nome = r.value(QStringLiteral("RP_DESCRIZIONE")).toString();
            nomiRegistratore[n] << nome;
            reparti[n] += perNome.value(nome);
            nonFiscali[n] += nonFiscaliReparto.value(r.value(QStringLiteral("RP_ID")).toInt());
            if (perNome.contains(nome)) elencati.insert(n);
        }
        const auto positivo = [](Currency c) { return c > Currency() ? c : Currency(); };
        for (int n = 0; n < 20 && confrontaReparti; ++n) {
            const Currency giorno = totali_demo::reparto(n);
            const QString nome = nomiRegistratore.value(n).join(QLatin1Char('/'));
            // The takings list the departments whose total is above zero;
            // one they leave out had, non-fiscal sales with it, none.
            if (!elencati.contains(n)) {
                if (giorno + nonFiscali.value(n) > Currency())
                    errore(QStringLiteral("register department %1 (%2) holds %3, with %4 of non-fiscal sales the "
                                          "takings list nothing")
                               .arg(n)
                               .arg(nome, euro(giorno), euro(nonFiscali.value(n))));
                continue;
            }
            const Currency incasso = reparti.value(n) - nonFiscali.value(n);
            if (positivo(giorno) != positivo(incasso))
                errore(QStringLiteral("register department %1 (%2) holds %3, the takings show %4")
                           .arg(n)
                           .arg(nome, euro(giorno), euro(incasso)));
        }
        QHash<int, Currency> perTipo;
        for (const QStringList& r : incassi.LVTotali)
            if (!r.value(5).isEmpty())
                perTipo[static_cast<int>(Val(r.value(5)))] += Currency::fromDouble(LeggiNumero(r.value(3)));
        for (auto it = nonFiscaliPagamento.cbegin(); it != nonFiscaliPagamento.cend(); ++it)
            perTipo[it.key()] -= it.value();
        QHash<QString, Currency> perTotale;
        QHash<QString, QString> nomiTotale;
        for (const QVariantMap& t :
             leggi(m_conn, QStringLiteral("SELECT TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE FROM "
                                          "RDC_TOTALI WHERE TOT_ID<900 ORDER BY TOT_ID"))) {
            if (!m_inizio.rt && t.value(QStringLiteral("TOT_ID")).toInt() == tipoBuono) continue;
            const QString k = totaleRegistratore(t.value(QStringLiteral("TOT_TOTALE")).toString());
            perTotale[k] += perTipo.value(t.value(QStringLiteral("TOT_ID")).toInt());
            nomiTotale[k] = t.value(QStringLiteral("TOT_DESCRIZIONE")).toString();
        }
        for (auto it = perTotale.cbegin(); it != perTotale.cend(); ++it) {
            const Currency giorno = totali_demo::pagamento(it.key());
            if (giorno != it.value())
                errore(QStringLiteral("register total %1 (%2) holds %3, the takings show %4")
                           .arg(it.key(), nomiTotale.value(it.key()), euro(giorno), euro(it.value())));
        }
    }

    db::Connection& m_conn;
    const InizioConti& m_inizio;
    const PiattiOrdinati& m_piatti;
    const OrdiniCaricati& m_ordini;
    QMap<int, Documento> m_documenti;
    QStringList m_errori;
};

} // namespace

InizioConti leggiInizio(db::Connection& conn, const QDateTime& dal, const QDateTime& al, bool rt) {
    InizioConti i;
    i.dal = dal;
    i.al = al;
    i.rt = rt;
    for (const QVariantMap& g :
         leggi(conn,
               QStringLiteral(
                   "SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=?"),
               {gCodPV}))
        i.giacenze[g.value(QStringLiteral("MG_CODART")).toString().trimmed() + QLatin1Char('|') +
                   g.value(QStringLiteral("MG_SPECIF1")).toString().trimmed() + QLatin1Char('|') +
                   g.value(QStringLiteral("MG_SPECIF2")).toString().trimmed()] +=
            g.value(QStringLiteral("MG_Q_ESI")).toDouble();
    i.ordini = dovutoOrdini(conn);
    return i;
}

QStringList controllaConti(db::Connection& conn, const InizioConti& inizio, const PiattiOrdinati& piatti,
                           const OrdiniCaricati& ordini) {
    return Verifica(conn, inizio, piatti, ordini).esegui();
}

} // namespace bn::test
