#include "tests/sales/ContiVendita.h"

#include "base/Currency.h"
#include "base/VbFormat.h"
#include "cash/AggiornaChiusure.h"
#include "core/CommonHelpers.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "sales/Vendita.h"
#include "tests/sales/SequenzaTasti.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <cmath>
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
    Currency sconto;       // the amount off on a subtotal, offer or card row (RV_SCONTO)
    double percentuale = 0; // on a goods row RV_SCONTO is its signed percentage on the price
    Currency prezzo;
    int promo = 0;          // RV_CODPROMO: an offer's code on its row and on its group's rows
    Currency totale;
    Currency netto; // what the row was paid once the sale's discounts were shared (RV_NETTO)
    QString prezzoListino;
    QString numeroCarta; // a card row's card, last in its description
    bool merce() const {
        return (tipo == QLatin1String("A") || tipo == QLatin1String("M")) && db != QLatin1String("F");
    }
    bool carta() const {
        return codice == QLatin1String("CARDSCALARE") || codice == QLatin1String("GIFTCARD");
    }
    // A subtotal-kind row: an offer carries its code, a card's payment the card.
    bool offerta() const { return tipo == QLatin1String("S") && promo > 0 && quantita == 0; }
    bool scontoSubtotale() const {
        return tipo == QLatin1String("S") && !carta() && !offerta() && !sconto.isZero();
    }
};

struct Cassa {
    QString tipo;
    int totale = 0;
    Currency importo;
    QVariant buono;
    bool pagato = true;
    QString cliente;
    QDateTime data;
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
    QString lettera;       // TV_LETDOC: "T" on a table's order
    std::vector<Riga> righe;
    std::vector<Cassa> cassa;
    QString nome() const { return QStringLiteral("%1 %2 (id %3)").arg(tipo).arg(numero).arg(id); }
    QString causale;   // TV_CAUSALE: "VE" a sale's document
    QDateTime ora;     // TV_DATORA
    int fatturaDi = 0; // TV_SC_ASS of a receipt a deferred invoice billed (TV_STATO "F")
    bool vendita() const {
        return causale == QLatin1String("VE") &&
               (tipo == QLatin1String("S") || tipo == QLatin1String("F") || tipo == QLatin1String("R"));
    }
    bool registrato() const {
        return vendita() ||
               (causale == QLatin1String("VE") && (tipo == QLatin1String("B") || tipo == QLatin1String("N")));
    }
    // What the takings count by department: the sales, their returns and
    // credit notes.
    bool incassi() const { return registrato(); }
    // An invoice of receipts made after them: it moved no goods or money.
    bool fatturaDifferita() const { return tipo == QLatin1String("F") && causale != QLatin1String("VE"); }
    bool del(const QDateTime& dal, const QDateTime& al) const { return ora >= dal && ora < al; }
};

// The stored documents with their rows and cash rows, by TV_ID; only
// document `id` when it is above 0. What cannot be placed is told in `errori`.
QMap<int, Documento> leggiDocumenti(db::Connection& conn, int id, QStringList& errori) {
    QMap<int, Documento> documenti;
    const QString uno = id > 0 ? QStringLiteral(" AND TV_ID=%1").arg(id) : QString();
    for (const QVariantMap& t :
         leggi(conn,
               QStringLiteral("SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_STATO, TV_TOTALEDOCUMENTO, TV_TOTAL0, "
                              "TV_TOTAL1, TV_TOTAL2, TV_TOTAL3, TV_TOTAL4, TV_TOTAL5, TV_TOTAL6, TV_TOTAL7, TV_RIFID, "
                              "TV_CHIUSURA, TV_LETDOC, TV_CAUSALE, TV_DATORA, TV_SC_ASS FROM MOVIMENTI_TESTATE "
                              "WHERE TV_CODPV=?%1 ORDER BY TV_ID")
                   .arg(uno),
               {gCodPV})) {
        Documento d;
        d.id = t.value(QStringLiteral("TV_ID")).toInt();
        d.tipo = t.value(QStringLiteral("TV_TIPODOC")).toString();
        d.numero = t.value(QStringLiteral("TV_NUMDOC")).toLongLong();
        d.stato = t.value(QStringLiteral("TV_STATO")).toString().trimmed();
        d.totale = soldi(t.value(QStringLiteral("TV_TOTALEDOCUMENTO")));
        for (int i = 0; i < 8; ++i)
            d.riepilogoIva += soldi(t.value(QStringLiteral("TV_TOTAL%1").arg(i)));
        d.rifId = t.value(QStringLiteral("TV_RIFID"));
        d.chiusura = !t.value(QStringLiteral("TV_CHIUSURA")).isNull();
        d.lettera = t.value(QStringLiteral("TV_LETDOC")).toString().trimmed();
        d.causale = t.value(QStringLiteral("TV_CAUSALE")).toString().trimmed();
        d.ora = t.value(QStringLiteral("TV_DATORA")).toDateTime();
        if (d.stato == QLatin1String("F")) d.fatturaDi = t.value(QStringLiteral("TV_SC_ASS")).toInt();
        documenti.insert(d.id, d);
    }
    const QString righe = id > 0 ? QStringLiteral(" AND RV_ID=%1").arg(id) : QString();
    for (const QVariantMap& r :
         leggi(conn,
               QStringLiteral("SELECT RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_REPARTO, "
                              "RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_NETTO, RV_PREZZOLIS, RV_TIPORIGA, "
                              "RV_CODPROMO, RV_DESCRIZIONE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?%1 ORDER BY RV_ID, "
                              "RV_RIGA")
                   .arg(righe),
               {gCodPV})) {
        auto d = documenti.find(r.value(QStringLiteral("RV_ID")).toInt());
        if (d == documenti.end()) {
            errori << QStringLiteral("rows of document id %1, which is not stored")
                          .arg(r.value(QStringLiteral("RV_ID")).toInt());
            continue;
        }
        Riga x;
        x.riga = r.value(QStringLiteral("RV_RIGA")).toInt();
        x.tipo = r.value(QStringLiteral("RV_TIPO")).toString();
        x.db = r.value(QStringLiteral("RV_DB")).toString();
        x.codice = r.value(QStringLiteral("RV_CODART")).toString().trimmed();
        x.chiave = x.codice + QLatin1Char('|') + r.value(QStringLiteral("RV_SPECIF1")).toString().trimmed() +
                   QLatin1Char('|') + r.value(QStringLiteral("RV_SPECIF2")).toString().trimmed();
        x.tipoRiga = r.value(QStringLiteral("RV_TIPORIGA")).toString().trimmed();
        x.quantita = r.value(QStringLiteral("RV_QUANTITA")).toDouble();
        x.reparto = r.value(QStringLiteral("RV_REPARTO")).toInt();
        x.sconto = soldi(r.value(QStringLiteral("RV_SCONTO")));
        x.percentuale = r.value(QStringLiteral("RV_SCONTO")).toDouble();
        x.prezzo = soldi(r.value(QStringLiteral("RV_PREZZO")));
        x.promo = r.value(QStringLiteral("RV_CODPROMO")).toInt();
        x.totale = soldi(r.value(QStringLiteral("RV_TOTSCO")));
        // Rows stored before the sale kept what they were paid: their total.
        x.netto = r.value(QStringLiteral("RV_NETTO")).isNull() ? x.totale : soldi(r.value(QStringLiteral("RV_NETTO")));
        x.prezzoListino = r.value(QStringLiteral("RV_PREZZOLIS")).toString();
        if (x.carta())
            x.numeroCarta = r.value(QStringLiteral("RV_DESCRIZIONE")).toString().trimmed().section(QLatin1Char(' '), -1);
        d->righe.push_back(x);
    }
    const QString cassa = id > 0 ? QStringLiteral(" AND CA_ID_VEN=%1").arg(id) : QString();
    for (const QVariantMap& c :
         leggi(conn,
               QStringLiteral("SELECT CA_ID_VEN, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_CODBUONOPASTO, CA_PAGATO, "
                              "CA_CLIENTE, CA_DATA FROM CASSA WHERE CA_CODPV=?%1 ORDER BY CA_ID")
                   .arg(cassa),
               {gCodPV})) {
        const int documento = c.value(QStringLiteral("CA_ID_VEN")).toInt();
        // A movement of its own (a credit collected) belongs to no document.
        if (documento == 0) continue;
        auto d = documenti.find(documento);
        if (d == documenti.end()) {
            errori << QStringLiteral("a cash row of %1 for document id %2, which is not stored")
                          .arg(euro(soldi(c.value(QStringLiteral("CA_IMPORTO")))))
                          .arg(documento);
            continue;
        }
        d->cassa.push_back({c.value(QStringLiteral("CA_TIPO")).toString(), c.value(QStringLiteral("CA_TOTALE")).toInt(),
                            soldi(c.value(QStringLiteral("CA_IMPORTO"))), c.value(QStringLiteral("CA_CODBUONOPASTO")),
                            c.value(QStringLiteral("CA_PAGATO")).toInt() != 0,
                            c.value(QStringLiteral("CA_CLIENTE")).toString().trimmed(),
                            c.value(QStringLiteral("CA_DATA")).toDateTime()});
    }
    return documenti;
}

// What the customer paid for a document's goods, worked out here from its
// rows as the keys made them: each row's price times its pieces less its
// percentage; a gift takes its row to nothing; what takes goods back (a
// void, goods given back) takes them from the latest rows of the same
// article that still sell them, or of the same department's key; an offer
// is shared over its group's goods, then each subtotal discount over the
// goods rung up before it that the customer keeps, in proportion to what
// they cost. Amounts in cents, unrounded. Top-ups and vouchers are no goods.
struct Pagato {
    double pezzi = 0;
    double centesimi = 0;
};
struct Pagati {
    std::map<QString, Pagato> venduti; // by article; "#<n>" the key of department n
    std::map<QString, Pagato> resi;    // goods given back that the document did not sell (below zero)
    std::map<int, double> reparti;     // what the goods sold were paid, by department
    std::map<int, double> resiReparto; // what the goods given back are worth, by department (below zero)
};

Pagati pagati(const Documento& d) {
    struct Voce {
        QString chiave;
        int reparto = 0;
        int promo = 0;
        double pezzi = 0;
        double centesimi = 0;
        bool venduta = true;
    };
    constexpr double kQuasi = 1e-9;
    std::vector<Voce> voci;
    std::vector<std::pair<size_t, double>> sconti; // the goods before it, the amount off
    std::vector<std::pair<int, double>> offerte;   // the group, the amount off
    for (const Riga& r : d.righe) {
        if (r.offerta()) {
            offerte.push_back({r.promo, r.sconto.toDouble() * 100});
            continue;
        }
        if (r.scontoSubtotale()) {
            sconti.push_back({voci.size(), r.sconto.toDouble() * 100});
            continue;
        }
        if (!r.merce() || r.carta()) continue;
        const double centesimi = r.quantita * r.prezzo.toDouble() * (100.0 + r.percentuale);
        if (r.tipoRiga == QLatin1String("OM")) {
            if (!voci.empty()) voci.back().centesimi += centesimi;
            continue;
        }
        const QString chiave = r.codice.isEmpty() ? QStringLiteral("#%1").arg(r.reparto) : r.chiave;
        if (r.quantita > 0 && centesimi >= 0) {
            voci.push_back({chiave, r.reparto, r.promo, r.quantita, centesimi, true});
            continue;
        }
        // Taken back: pieces of an article, an amount of a department's key.
        const bool perPezzi = !r.codice.isEmpty();
        double pezzi = perPezzi ? -r.quantita : 0;
        double valore = -centesimi;
        for (size_t j = voci.size(); j-- > 0 && (perPezzi ? pezzi > kQuasi : valore > kQuasi);) {
            Voce& v = voci[j];
            if (!v.venduta || v.chiave != chiave) continue;
            if (perPezzi) {
                if (v.pezzi <= kQuasi) continue;
                const double presi = std::min(pezzi, v.pezzi);
                const double quanto = valore * presi / pezzi;
                v.pezzi -= presi;
                v.centesimi -= quanto;
                pezzi -= presi;
                valore -= quanto;
            } else if (v.centesimi > kQuasi) {
                const double quanto = std::min(valore, v.centesimi);
                v.centesimi -= quanto;
                valore -= quanto;
            }
        }
        if (perPezzi ? pezzi > kQuasi : valore > kQuasi)
            voci.push_back({chiave, r.reparto, r.promo, -pezzi, -valore, false});
    }
    const auto dividi = [&voci](double quanto, const std::vector<size_t>& su) {
        double base = 0;
        for (size_t k : su)
            base += voci[k].centesimi;
        if (base <= kQuasi) return;
        for (size_t k : su)
            voci[k].centesimi += quanto * voci[k].centesimi / base;
    };
    for (const auto& [promo, quanto] : offerte) {
        std::vector<size_t> gruppo;
        for (size_t k = 0; k < voci.size(); ++k)
            if (voci[k].venduta && voci[k].promo == promo && voci[k].centesimi > kQuasi) gruppo.push_back(k);
        dividi(quanto, gruppo);
    }
    for (const auto& [prima, quanto] : sconti) {
        std::vector<size_t> merce;
        for (size_t k = 0; k < prima && k < voci.size(); ++k)
            if (voci[k].venduta && voci[k].centesimi > kQuasi) merce.push_back(k);
        dividi(quanto, merce);
    }
    Pagati out;
    for (const Voce& v : voci) {
        Pagato& p = v.venduta ? out.venduti[v.chiave] : out.resi[v.chiave];
        p.pezzi += v.pezzi;
        p.centesimi += v.centesimi;
        (v.venduta ? out.reparti : out.resiReparto)[v.reparto] += v.centesimi;
    }
    return out;
}

QString centesimi(double c) {
    return euro(Currency::fromTicks(static_cast<int64_t>(std::llround(c * 100))));
}

// The net pieces of each article in a document's goods rows. Department
// keys have no pieces: what they take is by department.
std::map<QString, double> perArticolo(const Documento& d) {
    std::map<QString, double> out;
    for (const Riga& r : d.righe)
        if (r.merce() && !r.carta() && !r.codice.isEmpty() && r.tipoRiga != QLatin1String("OM"))
            out[r.chiave] += r.quantita;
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

constexpr int kResto = 9999;            // the change's payment type, cash given back
constexpr int64_t kTickCentesimo = 100; // a cent in Currency's ticks

// What a document's goods were paid by department, as the takings count
// them: every goods row, top-ups too, at what it was paid.
std::map<int, Currency> repartiIncassi(const Documento& d) {
    std::map<int, Currency> out;
    for (const Riga& r : d.righe)
        if (r.merce()) out[r.reparto] += r.netto;
    return out;
}

// What a document brought to the register's day, none when the register
// never saw it: a credit note, a sale not printed (numbered 0), on RT a
// return voucher it booked in no closure, on MF any return voucher (no
// document of its).
std::optional<ApportoRegistratore> apporto(const Documento& d, bool rt) {
    if (!d.registrato() || d.tipo == QLatin1String("N")) return std::nullopt; // a credit note never goes to it
    if (d.tipo == QLatin1String("S") && d.numero <= 0) return std::nullopt;
    if (d.tipo == QLatin1String("B") && (!rt || !d.chiusura)) return std::nullopt;
    ApportoRegistratore a;
    a.nome = d.nome();
    for (const auto& [reparto, c] : repartiIncassi(d))
        a.reparti[reparto] += c;
    // On MF a return voucher taken as a row of the sale is a row of its
    // department below zero; on RT a payment.
    if (!rt)
        for (const Riga& r : d.righe)
            if (r.tipo == QLatin1String("B")) a.reparti[r.reparto] += r.netto;
    const int tipoBuono = tipoPagamentoBuonoReso();
    Currency buoni;
    for (const Cassa& c : d.cassa) {
        a.pagamenti[c.totale == kResto ? 0 : c.totale] += c.segnato();
        if (!rt && c.totale == tipoBuono && c.segnato() > Currency()) buoni += c.segnato();
    }
    // The subtotal changes the register shares among the departments by its
    // own rule: the discounts, and on MF a return voucher paying part of
    // the sale, which it takes as a discount on the subtotal after the rows.
    int condivisioni = 0;
    for (const Riga& r : d.righe)
        if (r.scontoSubtotale()) ++condivisioni;
    QList<int> positivi;
    for (auto it = a.reparti.cbegin(); it != a.reparti.cend(); ++it)
        if (it.value() > Currency()) positivi << it.key();
    std::sort(positivi.begin(), positivi.end());
    // A department shares a discount while it holds goods sold before it,
    // whatever goods given back take off it after.
    QSet<int> condivisi(positivi.cbegin(), positivi.cend());
    for (const Riga& r : d.righe)
        if (r.merce() && r.totale > Currency()) condivisi.insert(r.reparto);
    if (buoni > Currency()) {
        ++condivisioni;
        __int128 base = 0;
        for (int r : positivi)
            base += a.reparti.value(r).ticks();
        if (base > 0) {
            Currency tolto;
            for (int r : positivi) {
                const Currency quota = r == positivi.back()
                                           ? buoni - tolto
                                           : Currency::fromTicks(static_cast<int64_t>(
                                                 static_cast<__int128>(buoni.ticks()) * a.reparti.value(r).ticks() / base));
                a.reparti[r] -= quota;
                tolto += quota;
            }
        }
    }
    if (condivisi.size() >= 2)
        for (int r : condivisi)
            a.centesimi[r] += condivisioni;
    return a;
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
    Verifica(db::Connection& conn, const InizioConti& inizio, const Osservato& osservato)
        : m_conn(conn), m_inizio(inizio), m_piatti(osservato.piatti), m_ordini(osservato.ordini),
          m_osservato(osservato) {}

    QStringList esegui() {
        leggiDocumenti();
        documenti();
        resi();
        carte();
        buoni();
        giacenze();
        impegni();
        piatti();
        fatture();
        registratore();
        return m_errori;
    }

private:
    void errore(const QString& testo) { m_errori << testo; }

    void leggiDocumenti() { m_documenti = test::leggiDocumenti(m_conn, 0, m_errori); }

    // Rows, VAT summary, cash rows and total of every stored document agree.
    void documenti() {
        for (const Documento& d : m_documenti) {
            if (!d.registrato()) continue;
            Currency righe, carte, netto;
            for (const Riga& r : d.righe) {
                if (r.merce() || r.tipo == QLatin1String("B")) {
                    righe += r.totale;
                    netto += r.netto;
                }
                if (r.tipo == QLatin1String("S")) {
                    righe += r.sconto;
                    if (r.carta()) carte += r.sconto;
                }
            }
            if (righe != d.totale)
                errore(QStringLiteral("%1: its rows come to %2, its total is %3")
                           .arg(d.nome(), euro(righe), euro(d.totale)));
            // The discounts shared over the rows lose and add nothing: what
            // the rows were paid, with a card's payment, is the total.
            if (netto + carte != d.totale)
                errore(QStringLiteral("%1: its rows were paid %2 once its discounts were shared, %3 with its card "
                                      "payments, and its total is %4")
                           .arg(d.nome(), euro(netto), euro(netto + carte), euro(d.totale)));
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
                for (const auto& [articolo, q] : perArticolo(d))
                    if (q < -1e-9)
                        errore(QStringLiteral("%1 gives back %2 of %3 it did not sell")
                                   .arg(d.nome(), pezzi(-q), nomeArticolo(articolo)));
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
        // each article its pieces and what the customer paid for them, of
        // each department what its goods were paid (articles and amounts on
        // its key together); a cent apart for the rounding of the shares.
        QMap<int, std::map<QString, Pagato>> resiPer;
        QMap<int, std::map<int, double>> resiReparto;
        for (const Documento& d : m_documenti) {
            if (d.rifId.isNull() || !d.registrato()) continue;
            const int rif = d.rifId.toInt();
            if (!m_documenti.contains(rif)) {
                errore(QStringLiteral("%1 takes back receipt id %2, which is not stored")
                           .arg(d.nome())
                           .arg(rif));
                continue;
            }
            const Pagati p = pagati(d);
            for (const auto& [articolo, reso] : p.resi)
                if (!articolo.startsWith(QLatin1Char('#'))) {
                    resiPer[rif][articolo].pezzi -= reso.pezzi;
                    resiPer[rif][articolo].centesimi -= reso.centesimi;
                }
            for (const auto& [reparto, c] : p.resiReparto)
                resiReparto[rif][reparto] -= c;
        }
        constexpr double kCentesimo = 1 + 1e-6;
        for (auto it = resiReparto.cbegin(); it != resiReparto.cend(); ++it) {
            const Documento& venduto = m_documenti.value(it.key());
            const std::map<int, double> pagatiReparto = pagati(venduto).reparti;
            for (const auto& [reparto, reso] : it.value()) {
                const auto p = pagatiReparto.find(reparto);
                const double pagato = p == pagatiReparto.end() ? 0 : p->second;
                if (reso > pagato + kCentesimo)
                    errore(QStringLiteral("returns take back %1 on department %2 from %3, whose goods there were "
                                          "paid %4")
                               .arg(centesimi(reso))
                               .arg(reparto)
                               .arg(venduto.nome(), centesimi(pagato)));
            }
        }
        for (auto it = resiPer.cbegin(); it != resiPer.cend(); ++it) {
            const Documento& venduto = m_documenti.value(it.key());
            const auto venduti = pagati(venduto).venduti;
            for (const auto& [articolo, reso] : it.value()) {
                const auto v = venduti.find(articolo);
                const Pagato pagato = v == venduti.end() ? Pagato{} : v->second;
                if (reso.pezzi > pagato.pezzi + 1e-9)
                    errore(QStringLiteral("returns take back %1 of %2 from %3, which sold %4")
                               .arg(pezzi(reso.pezzi), nomeArticolo(articolo), venduto.nome(), pezzi(pagato.pezzi)));
                else if (reso.centesimi > pagato.centesimi + kCentesimo)
                    errore(QStringLiteral("returns pay back %1 for %2 from %3, which were paid %4")
                               .arg(centesimi(reso.centesimi), nomeArticolo(articolo), venduto.nome(),
                                    centesimi(pagato.centesimi)));
            }
        }
    }

    // A card's balance is the sum of its movements, each made by a stored
    // document; a sale loads no more than it took.
    void carte() {
        QHash<QString, Currency> movimenti;
        QHash<int, QStringList> mossi; // by document: "card amount" of each movement
        for (const QVariantMap& m :
             leggi(m_conn, QStringLiteral("SELECT SM_SC_CODICE, SM_TIPOMOV, SM_VALORE, SM_VENDITA FROM "
                                          "SCALARE_MOVIMENTI ORDER BY SM_ID"))) {
            const QString carta = m.value(QStringLiteral("SM_SC_CODICE")).toString();
            const Currency valore = soldi(m.value(QStringLiteral("SM_VALORE")));
            const bool carico = m.value(QStringLiteral("SM_TIPOMOV")).toString() == QLatin1String("C");
            // Loads are above zero, charges below: the balance is their sum.
            movimenti[carta] += valore;
            const int id = m.value(QStringLiteral("SM_VENDITA")).toInt();
            mossi[id] << carta + QLatin1Char(' ') + euro(valore);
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
        // Every card row of a stored document moved its card by its amount,
        // and every movement of a stored document has its row: a top-up
        // loads what the row charged, a payment takes what the row took.
        for (const Documento& d : m_documenti) {
            if (!d.registrato()) continue;
            QStringList righe;
            for (const Riga& r : d.righe) {
                if (r.carta() && r.merce()) righe << r.numeroCarta + QLatin1Char(' ') + euro(r.totale);
                if (r.carta() && r.tipo == QLatin1String("S"))
                    righe << r.numeroCarta + QLatin1Char(' ') + euro(r.sconto);
            }
            QStringList mosse = mossi.value(d.id);
            for (const QString& r : righe)
                if (!mosse.removeOne(r))
                    errore(QStringLiteral("%1 has a card row of card %2 and no movement of that amount")
                               .arg(d.nome(), r));
            for (const QString& m : mosse)
                errore(QStringLiteral("%1 moved card %2 and has no card row of that amount").arg(d.nome(), m));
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

    // A deferred invoice bills what its receipts sold, less what returns
    // made before it took back: goods given back are not billed. After it,
    // goods of its receipts come back only by a credit note.
    void fatture() {
        for (const Documento& f : m_documenti) {
            if (!f.fatturaDifferita()) continue;
            std::map<QString, double> tenuti;
            for (const Documento& r : m_documenti) {
                if (r.fatturaDi != f.id || !r.vendita()) continue;
                for (const auto& [articolo, q] : perArticolo(r))
                    tenuti[articolo] += q;
                for (const Documento& x : m_documenti) {
                    if (!x.registrato() || x.id == r.id || x.rifId.isNull() || x.rifId.toInt() != r.id) continue;
                    if (x.id < f.id)
                        for (const auto& [articolo, q] : perArticolo(x))
                            tenuti[articolo] += q;
                    else if (x.tipo != QLatin1String("N"))
                        errore(QStringLiteral("%1 takes back goods of %2, which invoice %3 billed, and is no credit "
                                              "note")
                                   .arg(x.nome(), r.nome(), f.nome()));
                }
            }
            std::map<QString, double> fatturati = perArticolo(f);
            for (const auto& [articolo, q] : tenuti)
                fatturati.try_emplace(articolo, 0.0);
            for (const auto& [articolo, q] : fatturati) {
                const auto t = tenuti.find(articolo);
                const double kept = t == tenuti.end() ? 0 : t->second;
                if (std::abs(q - kept) > 1e-9)
                    errore(QStringLiteral("invoice %1 bills %2 of %3, its receipts sold %4 the customer kept")
                               .arg(f.nome(), pezzi(q), nomeArticolo(articolo), pezzi(kept)));
            }
        }
    }

    // Each dish the waiters saved is owed once: on its table's open order
    // (a table whose bill was issued at a till owes nothing there), in a
    // held sale, or in a stored document; one the archive cancelled with
    // its document is owed nowhere. A held sale or document owes a dish by
    // the rows that came from a table's bill: what goods taken back at the
    // till take from them counts, a dish typed at the till does not.
    void piatti() {
        if (m_piatti.ordinati.isEmpty() && m_piatti.annullati.isEmpty()) return;
        struct Quanti {
            size_t dove = 0; // tables, held sales, documents
            double conto = 0;
            double banco = 0;
        };
        QHash<QString, Quanti> perDocumento; // by document and dish
        for (const QVariantMap& r : leggi(
                 m_conn,
                 QStringLiteral("SELECT RV_ID, RV_RIGA, RV_CODART, TV_TIPODOC, COALESCE(TV_LETDOC,'') AS LET, "
                                "COALESCE(TV_STATO,'') AS STATO, RV_QUANTITA FROM MOVIMENTI_RIGHE INNER JOIN "
                                "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE TV_CODPV=? AND "
                                "TV_TIPODOC IN ('V','S','F','R','B','N') AND COALESCE(RV_DB,'')<>'F' AND NOT "
                                "(TV_TIPODOC='F' AND COALESCE(TV_CAUSALE,'')<>'VE')"),
                 {gCodPV})) {
            const QString codice = r.value(QStringLiteral("RV_CODART")).toString().trimmed();
            if (!piattiProva().contains(codice)) continue;
            const bool tavolo = r.value(QStringLiteral("LET")).toString().trimmed() == QLatin1String("T");
            if (tavolo && r.value(QStringLiteral("STATO")).toString().trimmed() == QLatin1String("C")) continue;
            const int id = r.value(QStringLiteral("RV_ID")).toInt();
            Quanti& q = perDocumento[QString::number(id) + QLatin1Char('|') + codice];
            q.dove = tavolo ? 0 : r.value(QStringLiteral("TV_TIPODOC")).toString() == QLatin1String("V") ? 1 : 2;
            const double pezzi = r.value(QStringLiteral("RV_QUANTITA")).toDouble();
            if (tavolo || m_piatti.righeConto.value(id).contains(r.value(QStringLiteral("RV_RIGA")).toInt()))
                q.conto += pezzi;
            else
                q.banco += pezzi;
        }
        QHash<QString, std::array<double, 3>> dove;
        for (auto it = perDocumento.cbegin(); it != perDocumento.cend(); ++it)
            dove[it.key().section(QLatin1Char('|'), 1)][it.value().dove] +=
                std::max(0.0, it.value().conto + std::min(0.0, it.value().banco));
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

    // The register's day is the books': by payment to the cent, by
    // department within a cent for each discount the register shared there
    // by its own rule, the departments' sum to the cent; and so is each day
    // it closed, as its Z printed it, whatever the books did since. The
    // takings window lists each department the day's goods were paid above
    // zero, with what they were paid.
    void registratore() {
        for (const GiornoRegistratore& g : m_osservato.giorniChiusi)
            giornoRegistratore(g, QStringLiteral("the Z of %1").arg(g.dal.toString(QStringLiteral("dd/MM/yyyy"))));
        GiornoRegistratore oggi = giornataRegistratore(m_inizio.dal, m_inizio.al);
        oggi.restati = m_osservato.restatiSulRegistratore;
        giornoRegistratore(oggi, QStringLiteral("register"));
        takings();
    }

    void giornoRegistratore(const GiornoRegistratore& giorno, const QString& chi) {
        // The day as the books make it.
        QHash<int, Currency> reparti;
        QHash<int, int> centesimi;
        QHash<int, Currency> pagamenti;
        const auto somma = [&](const ApportoRegistratore& a) {
            for (auto it = a.reparti.cbegin(); it != a.reparti.cend(); ++it)
                reparti[it.key()] += it.value();
            for (auto it = a.centesimi.cbegin(); it != a.centesimi.cend(); ++it)
                centesimi[it.key()] += it.value();
            for (auto it = a.pagamenti.cbegin(); it != a.pagamenti.cend(); ++it)
                pagamenti[it.key()] += it.value();
        };
        for (const Documento& d : m_documenti)
            if (d.del(giorno.dal, giorno.al))
                if (const std::optional<ApportoRegistratore> a = apporto(d, m_inizio.rt)) somma(*a);
        for (const ApportoRegistratore& a : giorno.restati)
            somma(a);

        QMap<int, QStringList> nomiRegistratore;
        QMap<int, Currency> libri;
        QMap<int, int> scarto;
        for (const QVariantMap& r :
             leggi(m_conn,
                   QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE, RP_REPRDC FROM RDC_REPARTI ORDER BY RP_ID"))) {
            const int id = r.value(QStringLiteral("RP_ID")).toInt();
            const int n = r.value(QStringLiteral("RP_REPRDC")).toInt();
            nomiRegistratore[n] << r.value(QStringLiteral("RP_DESCRIZIONE")).toString();
            libri[n] += reparti.value(id);
            scarto[n] += centesimi.value(id);
        }
        Currency giornata, attesa;
        for (int n = 0; n < 20; ++n) {
            const Currency tenuto = giorno.reparti[static_cast<size_t>(n)];
            const Currency atteso = libri.value(n);
            giornata += tenuto;
            attesa += atteso;
            const int64_t distanza = std::abs((tenuto - atteso).ticks());
            if (distanza > scarto.value(n) * kTickCentesimo)
                errore(QStringLiteral("%1 department %2 (%3) holds %4, the books %5%6")
                           .arg(chi)
                           .arg(n)
                           .arg(nomiRegistratore.value(n).join(QLatin1Char('/')), euro(tenuto), euro(atteso),
                                scarto.value(n) > 0 ? QStringLiteral(" within %1 cents").arg(scarto.value(n))
                                                    : QString()));
        }
        if (giornata != attesa)
            errore(QStringLiteral("the %1's departments come to %2, the books' to %3")
                       .arg(chi, euro(giornata), euro(attesa)));

        // By payment, each receipt's money with the change given back in
        // cash. An MF register takes a return voucher as a discount, no
        // payment.
        const int tipoBuono = tipoPagamentoBuonoReso();
        QHash<QString, Currency> perTotale;
        QHash<QString, QString> nomiTotale;
        for (const QVariantMap& t :
             leggi(m_conn, QStringLiteral("SELECT TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE FROM "
                                          "RDC_TOTALI WHERE TOT_ID<900 ORDER BY TOT_ID"))) {
            if (!m_inizio.rt && t.value(QStringLiteral("TOT_ID")).toInt() == tipoBuono) continue;
            const QString k = totaleRegistratore(t.value(QStringLiteral("TOT_TOTALE")).toString());
            perTotale[k] += pagamenti.value(t.value(QStringLiteral("TOT_ID")).toInt());
            nomiTotale[k] = t.value(QStringLiteral("TOT_DESCRIZIONE")).toString();
        }
        for (auto it = perTotale.cbegin(); it != perTotale.cend(); ++it) {
            const Currency tenuto = giorno.pagamenti.value(it.key());
            if (tenuto != it.value())
                errore(QStringLiteral("%1 total %2 (%3) holds %4, the books %5")
                           .arg(chi, it.key(), nomiTotale.value(it.key()), euro(tenuto), euro(it.value())));
        }
    }

    // The takings window of the day lists each department whose goods were
    // paid above zero, with what they were paid.
    void takings() {
        AggiornaChiusure incassi;
        if (!incassi.esegui(m_conn, m_inizio.dal, m_inizio.al, AggiornaChiusure::Tutti)) {
            errore(QStringLiteral("the takings could not be computed"));
            return;
        }
        QHash<int, Currency> pagati;
        for (const Documento& d : m_documenti)
            if (d.incassi() && d.del(m_inizio.dal, m_inizio.al))
                for (const auto& [reparto, c] : repartiIncassi(d))
                    pagati[reparto] += c;
        QHash<QString, Currency> elencati;
        for (const QStringList& r : incassi.LVRep)
            elencati[r.value(0)] += Currency::fromDouble(LeggiNumero(r.value(1)));
        for (const QVariantMap& r : leggi(m_conn, QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE FROM RDC_REPARTI"))) {
            const QString nome = r.value(QStringLiteral("RP_DESCRIZIONE")).toString();
            const Currency pagato = pagati.value(r.value(QStringLiteral("RP_ID")).toInt());
            const bool giusto = pagato > Currency() ? elencati.contains(nome) && elencati.value(nome) == pagato
                                                    : !elencati.contains(nome);
            if (!giusto)
                errore(QStringLiteral("the takings list department %1 with %2, its goods were paid %3")
                           .arg(nome, elencati.contains(nome) ? euro(elencati.value(nome)) : QStringLiteral("nothing"),
                                euro(pagato)));
        }
    }

    db::Connection& m_conn;
    const InizioConti& m_inizio;
    const PiattiOrdinati& m_piatti;
    const OrdiniCaricati& m_ordini;
    const Osservato& m_osservato;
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

GiornoRegistratore giornataRegistratore(const QDateTime& dal, const QDateTime& al) {
    GiornoRegistratore g;
    g.dal = dal;
    g.al = al;
    const totali_demo::Giornata t = totali_demo::leggiGiornata();
    for (size_t n = 0; n < 20; ++n) {
        g.reparti[n] = t.reparti[n];
        if (!t.totali[n].isZero()) g.pagamenti.insert(QStringLiteral("TOTALE%1").arg(n), t.totali[n]);
    }
    const std::pair<const char*, Currency> tipi[] = {{"CONTANTE", t.contante},
                                                     {"ASSEGNI", t.assegni},
                                                     {"CARTECREDITO", t.carteCredito},
                                                     {"BANCOMAT", t.bancomat},
                                                     {"CREDITO", t.credito}};
    for (const auto& [k, c] : tipi)
        if (!c.isZero()) g.pagamenti.insert(QString::fromLatin1(k), c);
    return g;
}

std::optional<ApportoRegistratore> apportoRegistratore(db::Connection& conn, int id, bool rt) {
    QStringList errori;
    const QMap<int, Documento> documenti = leggiDocumenti(conn, id, errori);
    if (!documenti.contains(id)) return std::nullopt;
    return apporto(documenti.value(id), rt);
}

QStringList controllaConti(db::Connection& conn, const InizioConti& inizio, const Osservato& osservato) {
    return Verifica(conn, inizio, osservato).esegui();
}

} // namespace bn::test
