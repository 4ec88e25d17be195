#include "tests/sales/EstrazioneTasti.h"

#include "base/Currency.h"
#include "base/VbFormat.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "sales/TavoloCorrente.h"
#include "sales/frmVendita.h"
#include "sales/restaurant/frmKeys.h"
#include "widgets/stMultiButton.h"

#include <QGroupBox>
#include <QTableWidget>

#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

namespace bn::test {

namespace {

using T = Passo::Tasto;

QString importo(Currency c) {
    return Format(c, QStringLiteral("0.00")).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The rows of a query, each as its values joined by "|".
QStringList righe(db::Connection& conn, const QString& sql) {
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    conn.run(q, sql, {gCodPV});
    QStringList out;
    while (q.next()) {
        QStringList valori;
        for (int i = 0; i < q.record().count(); ++i)
            valori << q.value(i).toString();
        out << valori.join(QLatin1Char('|'));
    }
    return out;
}

Passo passo(T t, QString valore = QString(), QString dettaglio = QString()) {
    Passo p;
    p.tasto = t;
    p.valore = std::move(valore);
    p.dettaglio = std::move(dettaglio);
    return p;
}

// The keys, and how often a cashier presses each (in thousandths).
enum class Scelta {
    Art,
    Bar,
    Qta,
    Imp,
    Sco,
    Rep,
    Sto,
    Oma,
    Sub,
    Mer,
    Fat,
    Sos,
    Ric,
    Emi,
    Ann,
    Res,
    Cli,
    Car,
    Buo,
    Pag,
    Arc,
    Ord,
    Snf,
    Not,
    Pac,
    Vpa,
    Usa,
    Esc,
    Bpa,
    Tbp,
    Tav,
    Alt,
    Chi,
    Inc,
    Dif,
};

} // namespace

Estrazione::Estrazione(uint32_t seme, QStringList fuori) : m_caso(seme), m_fuori(std::move(fuori)) {
    // One shop in three is a restaurant as well, with the tables' keys.
    m_ristorante = su(33);
}

int Estrazione::tra(int n) {
    return n <= 1 ? 0 : static_cast<int>(m_caso() % static_cast<uint32_t>(n));
}

bool Estrazione::su(int percento) {
    return tra(100) < percento;
}

int Estrazione::lunghezza() {
    return 12 + tra(29);
}

Passo Estrazione::prossimo(frmVendita& finestra, db::Connection& conn) {
    for (int tentativo = 0; tentativo < 50; ++tentativo) {
        Passo p;
        if (!m_seguito.empty()) {
            p = m_seguito.front();
            m_seguito.erase(m_seguito.begin());
        } else {
            p = disegna(finestra, conn);
        }
        bool escluso = false;
        for (const QString& f : m_fuori)
            if (p.testo().startsWith(f)) escluso = true;
        if (!escluso) return p;
    }
    return passo(T::Codice, QStringLiteral("PASTA"));
}

// The tables window's keys, while it covers the sales screen: a table of
// the first page, order entry with its dishes, the bill, the way back.
Passo Estrazione::disegnaTavoli(ristorante::frmKeys& w) {
    const bool comanda = w.picModificaComanda->isVisible();
    if (comanda) {
        if (su(65)) return passo(T::Piatto, QString(), uno(piattiProva()));
        if (su(80)) return passo(T::Comanda);
        return passo(T::TornaVendita);
    }
    const int x = tra(100);
    if (x < 30) return passo(T::Tavolo, QString::number(1 + tra(3)));
    if (x < 55) return passo(T::Comanda);
    if (x < 75) return passo(T::Conto);
    if (x < 82) return passo(T::LiberaTavolo);
    return passo(T::TornaVendita);
}

Passo Estrazione::disegna(frmVendita& finestra, db::Connection& conn) {
    using S = Scelta;
    Vendita& v = finestra.vendita();
    if (ristorante::frmKeys* w = ristorante::frmKeys::istanza(); w && w->isVisible()) {
        Passo p = su(6) ? passo(T::AltraPostazione, QString::number(1 + tra(3)), uno(piattiProva()))
                        : disegnaTavoli(*w);
        p.no = su(12);
        return p;
    }
    const auto articolo = [this] { return QString::fromLatin1(uno(articoliProva()).codice); };
    const auto somma = [this] {
        static const std::vector<const char*> s = {"0,50", "1,00",  "1,29",  "2,00", "5,00",
                                                   "7,90", "10,00", "20,00", "50,00"};
        return QString::fromLatin1(uno(s));
    };
    // Often the whole subtotal, or a cent more, as its discount.
    const auto sconto = [this, &v, &somma] {
        const Currency t = v.totale();
        if (!(t > Currency()) || !su(60)) return somma();
        return importo(su(70) ? t : t + Currency::fromDecimalText(QStringLiteral("0.01")));
    };
    std::vector<std::pair<S, int>> pesi = {
        {S::Art, 180}, {S::Bar, 50}, {S::Qta, 40},
        {S::Imp, 30},  {S::Sco, 25}, {S::Rep, 35},
        {S::Sto, 45},  {S::Oma, 35}, {S::Sub, 40},
        {S::Mer, 30},  {S::Fat, 20}, {S::Sos, 25},
        {S::Ric, 25},  {S::Emi, 25}, {S::Ann, 20},
        {S::Res, 30},  {S::Cli, 40}, {S::Car, 40},
        {S::Buo, 40},  {S::Arc, 15}, {S::Pag, v.numeroRighe() > 0 ? 160 : 20},
    };
    pesi.insert(pesi.end(), {{S::Ord, 20}, {S::Snf, 20}, {S::Pac, 12}, {S::Vpa, 15}, {S::Bpa, v.numeroRighe() > 0 ? 25 : 3}});
    if (m_ristorante) pesi.push_back({S::Tav, 90});
    // Between sales the back office: the day's Z, a credit collected, a
    // deferred invoice.
    if (v.numeroRighe() == 0 && frmKeys.Conto.id <= 0) {
        pesi.insert(pesi.end(), {{S::Chi, 15}, {S::Dif, 20}});
        if (!righe(conn, QStringLiteral("SELECT CA_ID FROM CASSA WHERE CA_CODPV=? AND CA_TIPO='V' AND CA_PAGATO=0 "
                                        "AND CA_IMPORTO<>0"))
                 .isEmpty())
            pesi.push_back({S::Inc, 40});
    }
    // A table's bill on the screen: another till's waiter may save on a
    // table meanwhile, and the bill is held now and then, to be taken back.
    if (frmKeys.Conto.id > 0) pesi.insert(pesi.end(), {{S::Alt, 60}, {S::Sos, 30}});
    // A sale below zero is mostly closed as the screen offers; the frames
    // over the receipt are mostly used or closed.
    if (v.emettiBuonoVisibile()) pesi.push_back({S::Emi, 200});
    if (finestra.cmdNotaCred->isVisible()) pesi.push_back({S::Not, 400});
    // A credit note needs a customer on a sale below zero.
    else if (v.emettiBuonoVisibile() && !v.cliente().scelto)
        pesi.push_back({S::Cli, 80});
    if (finestra.frPacchetti->isVisible()) pesi.insert(pesi.end(), {{S::Usa, 300}, {S::Esc, 100}});
    if (finestra.frTipoBuono->isVisible()) pesi.push_back({S::Tbp, 600});
    int totale = 0;
    for (const auto& [k, peso] : pesi)
        totale += peso;
    int x = tra(totale);
    S scelta = S::Art;
    for (const auto& [k, peso] : pesi) {
        if (x < peso) {
            scelta = k;
            break;
        }
        x -= peso;
    }

    Passo p;
    switch (scelta) {
    case S::Art:
        // Now and then a code that is no article, short or too long for a row.
        p = su(4) ? passo(T::Codice,
                          su(50) ? QStringLiteral("NONCE") : QStringLiteral("CODICEINESISTENTEMOLTOLUNGO"))
                  : passo(T::Codice, articolo());
        break;
    case S::Bar:
        p = passo(T::Barcode, articolo());
        break;
    case S::Qta:
        p = passo(T::Quantita, QString::number(2 + tra(3)));
        break;
    case S::Imp:
        p = passo(T::Importo,
                  !v.righe().empty() && v.righe().back().tipo == TipoRiga::Subtotale ? sconto() : somma());
        break;
    case S::Sco: {
        static const std::vector<const char*> percentuali = {"-10", "-50", "-100", "10"};
        p = passo(T::Sconto, articolo(), QString::fromLatin1(uno(percentuali)));
        break;
    }
    case S::Rep:
        p = passo(T::Reparto, QString::number(tra(4)), somma());
        break;
    // A mode key is mostly followed by what it is pressed for.
    case S::Sto:
        p = passo(T::Storno);
        // A table's bill on the screen: mostly one of its dishes.
        if (frmKeys.Conto.id > 0 && su(60))
            m_seguito.push_back(passo(T::Codice, uno(piattiProva())));
        else if (su(75))
            m_seguito.push_back(passo(T::Codice, articolo()));
        break;
    case S::Sub:
        p = passo(T::Subtotale);
        if (su(60)) m_seguito.push_back(passo(T::Importo, sconto()));
        break;
    case S::Mer:
        p = passo(T::MerceResa);
        if (su(75))
            m_seguito.push_back(su(70) ? passo(T::Codice, articolo())
                                       : passo(T::Reparto, QString::number(tra(4)), somma()));
        break;
    case S::Oma:
        p = passo(T::Omaggio);
        break;
    case S::Fat:
        p = passo(T::Fattura);
        break;
    case S::Sos:
        p = passo(T::Sospendi);
        break;
    case S::Emi:
        p = passo(T::Emetti);
        break;
    case S::Ann:
        p = passo(T::Annulla);
        break;
    case S::Ric: {
        const int sospese = static_cast<int>(
            righe(conn, QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='V' "
                                       "AND COALESCE(TV_LETDOC,'')<>'T'"))
                .size());
        p = passo(T::Richiama, QString::number(1 + tra(std::max(1, sospese))));
        break;
    }
    case S::Arc: {
        const int documenti = static_cast<int>(
            righe(conn, QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                       "TV_TIPODOC IN ('S','F','R','B','N')"))
                .size());
        p = passo(T::Archivio, QString::number(1 + tra(std::max(1, documenti))));
        break;
    }
    case S::Res: {
        // A receipt of the day (an invoice's its own), now and then one
        // never printed.
        const QStringList scontrini = righe(
            conn, QStringLiteral("SELECT CASE WHEN TV_TIPODOC='F' THEN TV_SC_ASS ELSE TV_NUMDOC END, TV_CHIUSURA "
                                 "FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND ((TV_TIPODOC='S' AND TV_NUMDOC>0) OR "
                                 "(TV_TIPODOC='F' AND TV_SC_ASS>0)) ORDER BY TV_ID"));
        QString rif = QStringLiteral("%1/1").arg(1 + tra(9));
        if (!scontrini.isEmpty() && su(80))
            rif = QString(uno(scontrini)).replace(QLatin1Char('|'), QLatin1Char('/'));
        p = passo(T::Reso, su(10) ? QStringLiteral("-") : rif);
        break;
    }
    case S::Cli: {
        static const std::vector<const char*> clienti = {"C0001", "C0002", ""};
        // A sale below zero is mostly given a customer, for a credit note.
        const bool perNota = v.emettiBuonoVisibile() && !v.cliente().scelto;
        p = passo(T::Cliente, QString::fromLatin1(perNota ? clienti[static_cast<size_t>(tra(2))] : uno(clienti)));
        break;
    }
    case S::Car: {
        static const std::vector<const char*> ricariche = {"", "5,00", "20,00", "50,00"};
        p = passo(T::Carta, QString::number(1 + tra(2)), QString::fromLatin1(uno(ricariche)));
        // A card read beside goods pays with it; the customer is often
        // chosen after, which prices the sale again.
        if (p.dettaglio.isEmpty() && v.numeroRighe() > 0 && su(40))
            m_seguito.push_back(passo(T::Cliente, QStringLiteral("C0002")));
        break;
    }
    case S::Buo: {
        // A voucher of the day, or a number nobody issued as one; at its key
        // mostly with its value typed, which the key checks.
        const QStringList emessi = righe(conn, QStringLiteral("SELECT TV_NUMDOC, -TV_TOTALEDOCUMENTO FROM "
                                                              "MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                              "TV_TIPODOC='B' ORDER BY TV_ID"));
        QString numero = QString::number(1 + tra(6));
        QString valore;
        if (!emessi.isEmpty() && su(85)) {
            const QStringList b = uno(emessi).split(QLatin1Char('|'));
            numero = b.value(0);
            valore = importo(Currency::fromDecimalText(b.value(1)));
        }
        p = su(50) ? passo(T::BuonoCodice, numero) : passo(T::Pagamento, QStringLiteral("BUONO") + numero);
        if (p.tasto == T::Pagamento && su(70)) p.dettaglio = valore.isEmpty() || su(20) ? somma() : valore;
        break;
    }
    case S::Ord: {
        const int ordini = static_cast<int>(
            righe(conn, QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='C'"))
                .size());
        p = passo(T::Ordine, QString::number(1 + tra(std::max(1, ordini))));
        break;
    }
    case S::Snf:
        p = passo(T::NonFiscale);
        break;
    case S::Not:
        p = passo(T::NotaCredito);
        break;
    case S::Pac:
        p = passo(T::ModoPacchetti);
        break;
    case S::Vpa:
        // Only a customer's packages are listed: mostly the one who has some.
        if (!v.cliente().scelto && su(70)) {
            p = passo(T::Cliente, QStringLiteral("C0002"));
            m_seguito.push_back(passo(T::Pacchetti));
        } else {
            p = passo(T::Pacchetti);
        }
        break;
    case S::Usa:
        p = passo(T::UsaPacchetto, QString::number(1 + tra(std::max(1, finestra.iGridPacchetti->rowCount()))));
        break;
    case S::Esc:
        p = passo(T::EsciPacchetti);
        break;
    case S::Bpa:
        p = passo(T::BuonoPasto);
        break;
    case S::Tbp:
        p = passo(T::TipoBuonoPasto, QString::number(tra(3)));
        break;
    case S::Tav:
        p = passo(T::Tavoli);
        break;
    case S::Alt:
        p = passo(T::AltraPostazione, QString::number(1 + tra(3)), uno(piattiProva()));
        break;
    case S::Chi:
        p = passo(T::Chiusura);
        break;
    case S::Inc: {
        const int crediti = static_cast<int>(
            righe(conn, QStringLiteral("SELECT CA_ID FROM CASSA WHERE CA_CODPV=? AND CA_TIPO='V' AND CA_PAGATO=0 AND "
                                       "CA_IMPORTO<>0"))
                .size());
        p = passo(T::Incassa, QString::number(1 + tra(std::max(1, crediti))));
        break;
    }
    case S::Dif: {
        static const std::vector<const char*> clienti = {"C0001", "C0002"};
        p = passo(T::Differita, QString::fromLatin1(uno(clienti)));
        break;
    }
    case S::Pag: {
        static const std::vector<const char*> tasti = {"CONTANTI",     "CONTANTI", "CONTANTI", "BANCOMAT",
                                                       "CARTACREDITO", "ASSEGNI",  "CREDITO"};
        p = passo(T::Pagamento, QString::fromLatin1(uno(tasti)));
        // Credit is mostly given to a customer chosen first.
        if (p.valore == QLatin1String("CREDITO") && !v.cliente().scelto && su(60)) {
            m_seguito.push_back(p);
            p = passo(T::Cliente, QString::fromLatin1(su(50) ? "C0001" : "C0002"));
            return p;
        }
        // Half of what is due, or an amount of its own.
        if (su(35)) {
            const Currency meta = alCentesimo(v.daPagare() * 0.5);
            p.dettaglio = su(50) && meta > Currency() ? importo(meta) : somma();
        }
        break;
    }
    }
    // A table's bill paid: "Il tavolo è libero?" is answered No often
    // enough to leave tables billed and not freed.
    p.no = su(p.tasto == T::Pagamento && frmKeys.Conto.id > 0 ? 35 : 12);
    return p;
}

} // namespace bn::test
