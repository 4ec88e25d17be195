// What a receipt still has to give back, and the rules a return keeps to.
#include "sales/ResiScontrino.h"

#include "sales/RipartoSconti.h"
#include "sales/Vendita.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace bn {

namespace {

// Piece counts are doubles, so fractions leave noise: 0.3 less three times 0.1 does not come to
// exactly zero. Amounts are Currency, whole ticks, and are compared without a tolerance.
constexpr double kQuasiZero = 1e-9;

// Codes match whatever their case, variants only in the same case; spaces at the ends never count.
// "ab1 " and "AB1" are one article, but variants "m" and "M" keep two apart. Every grouping and
// lookup of articles here goes through this test, so changing it changes what counts as sold and
// as returned together.
bool stessoArticolo(const QString& a1, const QString& s1a, const QString& s2a, const QString& a2,
                    const QString& s1b, const QString& s2b) {
    return a1.trimmed().compare(a2.trimmed(), Qt::CaseInsensitive) == 0 && s1a.trimmed() == s1b.trimmed() &&
           s2a.trimmed() == s2b.trimmed();
}

// A stored goods row of the receipt or of a return against it, with what
// it was paid.
struct RigaLetta {
    QString codice, spec1, spec2, descrizione;
    double pezzi = 0;
    Currency pagato;
    int reparto = -1;
};

// Ten significant digits hide binary noise in the messages: 1.5 shows as "1,5" and
// 0.30000000000000004 as "0,3".
QString pezziTesto(double pezzi) { return QLocale(QLocale::Italian).toString(pezzi, 'g', 10); }

// Either sign is enough: -1 piece with a zero total is a return, and so is 1 piece with a total of
// -5.00. This is why the sums below take the absolute value of the quantity.
bool rigaResa(const RigaVendita& r) {
    return r.tipo == TipoRiga::Articolo && r.numeroBuono.isEmpty() && !r.pacchetto &&
           (r.quantita < 0 || r.totale < Currency());
}

} // namespace

bool rigaMerceResa(const RigaVendita& riga) { return rigaResa(riga); }

// Quantity and total must both be above zero, so a row given away at 0.00 does not count as a
// purchase. The default esclusa of 0 matches no row, since rows are counted from 1.
bool venditaConAcquisti(const std::vector<RigaVendita>& righe, int esclusa) {
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaVendita& r = righe[i];
        if (static_cast<int>(i) + 1 == esclusa) continue;
        if (r.tipo == TipoRiga::Articolo && r.numeroBuono.isEmpty() && !r.pacchetto && r.quantita > 0 &&
            r.totale > Currency())
            return true;
    }
    return false;
}

QString avvisoResiEAcquisti() {
    return QStringLiteral("Non è possibile avere righe di reso e righe di acquisto nello stesso documento.");
}

// The pointer refers into articoli: it holds only while this object lives and the vector is not
// changed. A null result means no row with that code and those variants was read.
const ResiduoScontrino::Articolo* ResiduoScontrino::articolo(const QString& codice, const QString& spec1,
                                                             const QString& spec2) const {
    for (const Articolo& a : articoli)
        if (stessoArticolo(a.codice, a.spec1, a.spec2, codice, spec1, spec2)) return &a;
    return nullptr;
}

// Type "F" is enough by itself; type "S" counts only when its state is "F" too. Both columns are
// compared trimmed and in upper case.
bool documentoFatturato(db::Connection& conn, const QString& codPV, int32_t id) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT TV_TIPODOC, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"), conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly, {codPV, id});
    // An id with no header in this store counts as not invoiced.
    if (rs.eof()) return false;
    const QString tipo = rs.text(QStringLiteral("TV_TIPODOC")).trimmed().toUpper();
    return tipo == QLatin1String("F") ||
           (tipo == QLatin1String("S") && rs.text(QStringLiteral("TV_STATO")).trimmed().toUpper() == QLatin1String("F"));
}

QString avvisoResoDiFattura() {
    return Traduci(QStringLiteral("La merce di una fattura si rende con una nota di credito al cliente della "
                                  "fattura: usare il tasto \"NOTA DI CREDITO\""));
}

ResiduoScontrino LeggiResiduoScontrino(db::Connection& conn, const QString& codPV, int32_t idScontrino) {
    db::Recordset rs;
    // The order matters: the receipt's rows come first and in row order, because a gift corrects
    // the row read just before it and a discount covers the goods rows read so far. The receipt's
    // id is bound three times, for its own rows, for the reference and for the sort.
    rs.open(QStringLiteral("SELECT RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCRIZIONE, "
                           "RV_QUANTITA, RV_SCONTO, RV_TOTSCO, RV_NETTO, RV_REPARTO, RV_TIPORIGA FROM MOVIMENTI_RIGHE "
                           "WHERE RV_CODPV=? AND (RV_ID=? OR RV_ID IN (SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE "
                           "TV_CODPV=? AND TV_RIFID=? AND TV_TIPODOC<>'V')) ORDER BY CASE WHEN RV_ID=? THEN 0 ELSE 1 "
                           "END, RV_ID, RV_RIGA"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
            {codPV, idScontrino, codPV, idScontrino, idScontrino});
    std::vector<RigaLetta> venduti; // the receipt's goods rows, in order
    std::vector<RigaLetta> resi;    // what the returns took back
    // The receipt's rows as stored before what each row was paid was kept
    // with it: the subtotal discounts, each after the goods row it follows.
    bool senzaNetto = false;
    // The first member is how many goods rows had been read when the discount came, so it covers
    // the indexes of venduti below that number.
    std::vector<std::pair<size_t, Currency>> sconti;
    for (; !rs.eof(); rs.moveNext()) {
        const bool scontrino = rs.integer(QStringLiteral("RV_ID")) == idScontrino;
        const QString tipo = rs.text(QStringLiteral("RV_TIPO")).trimmed();
        const QString codice = rs.text(QStringLiteral("RV_CODART")).trimmed();
        const QString segno = rs.text(QStringLiteral("RV_TIPORIGA")).trimmed().toUpper();
        // A kit's components carry no amount: the kit's row does.
        if (rs.text(QStringLiteral("RV_DB")).trimmed() == QLatin1String("F")) continue;
        // A card's top-up is no goods, and its payment no discount.
        if (codice == QLatin1String("CARDSCALARE") || codice == QLatin1String("GIFTCARD") ||
            segno == QLatin1String("RC"))
            continue;
        // Only the receipt's own discounts are kept, and they are used only if some goods row of
        // it has no RV_NETTO. A discount row on a return is dropped.
        if (tipo == QLatin1String("S")) {
            if (scontrino)
                sconti.emplace_back(venduti.size(),
                                    alCentesimo(Currency::fromDouble(rs.number(QStringLiteral("RV_SCONTO")))));
            continue;
        }
        // A row without a type still counts as goods when it has a code; any other type is left
        // out of the sums.
        if (tipo != QLatin1String("A") && tipo != QLatin1String("M") && !(tipo.isEmpty() && !codice.isEmpty()))
            continue;
        RigaLetta r;
        r.codice = codice;
        r.spec1 = rs.text(QStringLiteral("RV_SPECIF1")).trimmed();
        r.spec2 = rs.text(QStringLiteral("RV_SPECIF2")).trimmed();
        r.descrizione = rs.text(QStringLiteral("RV_DESCRIZIONE")).trimmed();
        r.pezzi = rs.number(QStringLiteral("RV_QUANTITA"));
        // What the row was paid, as the sale kept it.
        const bool netto = !rs.isNull(QStringLiteral("RV_NETTO"));
        // RV_TOTSCO stands in when RV_NETTO is null. On a receipt row that also sets senzaNetto,
        // which has the subtotal discounts spread after the loop.
        r.pagato = rs.currency(netto ? QStringLiteral("RV_NETTO") : QStringLiteral("RV_TOTSCO"));
        r.reparto = static_cast<int>(rs.integer(QStringLiteral("RV_REPARTO")));
        // Returns leave the loop here, so a gift row on a return stays a row of its own and never
        // touches the receipt's rows.
        if (!scontrino) {
            resi.push_back(r);
            continue;
        }
        if (!netto) senzaNetto = true;
        // Only the gift's amount goes to the row before; its pieces are not added. A row paid
        // 10.00 followed by a gift of -10.00 keeps its pieces with 0.00 paid. A gift with no goods
        // row before it is kept as a row.
        const bool omaggio = segno == QLatin1String("OM") || (codice.isEmpty() && r.descrizione == kOmaggio);
        if (omaggio && !venduti.empty())
            // A gift takes back what the row before it was paid.
            venduti.back().pagato += r.pagato;
        else
            venduti.push_back(r);
    }
    rs.close();
    if (senzaNetto) {
        // Each discount over the goods before it that were paid something.
        std::vector<Currency> pagati;
        for (const RigaLetta& r : venduti) pagati.push_back(r.pagato);
        // Discounts are taken in receipt order on the same pagati. The base is rebuilt for each,
        // so a row standing at zero or below takes no share. A discount stored with dopo 2 looks
        // at rows 0 and 1 only.
        for (const auto& [dopo, sconto] : sconti) {
            std::vector<size_t> base;
            for (size_t i = 0; i < dopo && i < pagati.size(); ++i)
                if (pagati[i] > Currency()) base.push_back(i);
            ripartisciImporto(sconto, base, pagati);
        }
        for (size_t i = 0; i < venduti.size(); ++i) venduti[i].pagato = pagati[i];
    }

    ResiduoScontrino residuo;
    // A row counts in its department whether or not it has a code, but in the articles only with
    // one. Departments outside 0 to 7 are ignored, which also keeps the array index in range.
    const auto aggiungi = [&residuo](const RigaLetta& r) {
        if (r.reparto >= 0 && r.reparto < 8) residuo.reparti[static_cast<size_t>(r.reparto)] += r.pagato;
        if (r.codice.isEmpty()) return;
        for (ResiduoScontrino::Articolo& a : residuo.articoli) {
            if (!stessoArticolo(a.codice, a.spec1, a.spec2, r.codice, r.spec1, r.spec2)) continue;
            a.pezzi += r.pezzi;
            a.importo += r.pagato;
            return;
        }
        residuo.articoli.push_back({r.codice, r.spec1, r.spec2, r.descrizione, r.pezzi, r.pagato});
    };
    // The receipt's rows go in first, so an article's entry keeps the code and description it was
    // sold with. A returned article that matches none of them gets an entry of its own.
    for (const RigaLetta& r : venduti) aggiungi(r);
    for (const RigaLetta& r : resi) aggiungi(r);
    return residuo;
}

// The returned rows are summed by article and by department, then each sum is compared with the
// rest. Articles are checked before departments, and the first excess found is the one reported.
// Both checks are needed: amounts on a department key have no code and show up only in the second.
QString controllaResiScontrino(const ResiduoScontrino& residuo, const std::vector<RigaVendita>& righe,
                               const std::array<QString, 8>& nomiReparti) {
    // What the return takes of each article and department; the message
    // says what is left for the last row of it, the others taken first.
    struct Reso {
        // Points into righe, at the first returned row of the article; good only during this call.
        const RigaVendita* riga;
        double pezzi = 0;
        Currency importo;
        double ultimiPezzi = 0;
        Currency ultimoImporto;
    };
    std::vector<Reso> articoli;
    std::array<Currency, 8> reparti{};
    std::array<Currency, 8> ultimiReparti{};
    for (const RigaVendita& r : righe) {
        if (!rigaResa(r)) continue;
        if (r.reparto >= 0 && r.reparto < 8) {
            // Returned totals are normally negative, so subtracting them builds a positive amount
            // to compare with the rest.
            reparti[static_cast<size_t>(r.reparto)] -= r.totale;
            ultimiReparti[static_cast<size_t>(r.reparto)] = -r.totale;
        }
        if (r.codice.isEmpty()) continue;
        auto a = std::find_if(articoli.begin(), articoli.end(), [&r](const Reso& x) {
            return stessoArticolo(x.riga->codice, x.riga->spec1, x.riga->spec2, r.codice, r.spec1, r.spec2);
        });
        if (a == articoli.end()) a = articoli.insert(articoli.end(), Reso{&r, 0, Currency(), 0, Currency()});
        a->pezzi += std::fabs(r.quantita);
        a->importo -= r.totale;
        a->ultimiPezzi = std::fabs(r.quantita);
        a->ultimoImporto = -r.totale;
    }
    const QString superiore = Traduci(QStringLiteral("Reso superiore al venduto dello scontrino indicato:"));
    for (const Reso& a : articoli) {
        const ResiduoScontrino::Articolo* v = residuo.articolo(a.riga->codice, a.riga->spec1, a.riga->spec2);
        if (!v)
            return QStringLiteral(
                       "Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento") +
                   QStringLiteral(": ") + a.riga->codice;
        // Pieces and amount are limits of their own: giving back 1 piece of 2 is still refused if
        // it asks for more than the whole amount left.
        if (a.pezzi > v->pezzi + kQuasiZero || a.importo > v->importo) {
            // With 3 pieces left and two rows of 2, the sum is 4 and the message says 3 - (4 - 2)
            // = 1, what the last row could still take. The floor at zero covers earlier rows that
            // already went beyond the rest.
            const double pezzi = std::max(v->pezzi - (a.pezzi - a.ultimiPezzi), 0.0);
            const Currency importo = std::max(v->importo - (a.importo - a.ultimoImporto), Currency());
            return superiore + QLatin1Char(' ') + v->codice + QStringLiteral(" ") + v->descrizione +
                   QStringLiteral(", ") + Traduci(QStringLiteral("restano da rendere")) + QLatin1Char(' ') +
                   pezziTesto(pezzi) + QLatin1Char(' ') + Traduci(QStringLiteral("pezzi per €")) + QLatin1Char(' ') +
                   Format(importo, gFormatoValuta);
        }
    }
    // Only the departments the return takes something of.
    for (size_t d = 0; d < reparti.size(); ++d) {
        // The first test also protects departments the return does not touch: their sum is zero,
        // which would exceed a rest below zero.
        if (reparti[d] <= Currency() || reparti[d] <= residuo.reparti[d]) continue;
        const Currency resta = std::max(residuo.reparti[d] - (reparti[d] - ultimiReparti[d]), Currency());
        return superiore + QLatin1Char(' ') + Traduci(QStringLiteral("reparto")) + QLatin1Char(' ') +
               nomiReparti[d].trimmed() + QStringLiteral(", ") + Traduci(QStringLiteral("restano da rendere €")) +
               QLatin1Char(' ') + Format(resta, gFormatoValuta);
    }
    return QString();
}

// The rows in altre must not include riga itself, or its pieces and amount would be taken off
// before its own price is worked out.
std::optional<Currency> prezzoPagatoReso(const ResiduoScontrino& residuo, const std::vector<RigaVendita>& altre,
                                         const RigaVendita& riga) {
    const ResiduoScontrino::Articolo* v = residuo.articolo(riga.codice, riga.spec1, riga.spec2);
    if (!v) return std::nullopt;
    double pezzi = v->pezzi;
    Currency importo = v->importo;
    for (const RigaVendita& r : altre) {
        if (!rigaResa(r) || !stessoArticolo(r.codice, r.spec1, r.spec2, riga.codice, riga.spec1, riga.spec2))
            continue;
        pezzi -= std::fabs(r.quantita);
        // Adding lowers the rest, as the totals of returned rows are negative.
        importo += r.totale;
    }
    // An amount of exactly zero goes on and gives a price of 0.00: the pieces can go back, but
    // nothing was paid for them.
    if (pezzi <= kQuasiZero || importo < Currency()) return std::nullopt;
    // To the cent below, so that the pieces left never come to more than was paid.
    const double unita = importo.toDouble() / pezzi;
    // With 10.00 left over 3 pieces, 333.33 cents become 333, then 33300 ticks, which is 3.33.
    // Priced one row at a time, the next piece gets 3.33 and the last the 3.34 that remains. The
    // 1e-7 keeps a quotient just under a whole cent, such as 28.999999999999996, from losing that
    // cent.
    return Currency::fromTicks(static_cast<int64_t>(std::floor(unita * 100 + 1e-7)) * 100);
}

// Sold and returned rows are netted in one group per article or department, so the order of the
// rows does not matter. Vouchers, packages and rows that are not articles stay out.
QString resoFuoriScontrino(const std::vector<RigaVendita>& righe) {
    struct Gruppo {
        const RigaVendita* riga;
        double pezzi = 0;
        Currency importo;
    };
    std::vector<Gruppo> gruppi;
    for (const RigaVendita& r : righe) {
        if (r.tipo != TipoRiga::Articolo || !r.numeroBuono.isEmpty() || r.pacchetto) continue;
        // Articles by code and variants, amounts on a key by department.
        auto g = std::find_if(gruppi.begin(), gruppi.end(), [&r](const Gruppo& x) {
            // An amount on a key is never set against an article, even one of the same department.
            if (r.codice.isEmpty() || x.riga->codice.isEmpty())
                return r.codice.isEmpty() && x.riga->codice.isEmpty() && r.reparto == x.riga->reparto;
            return stessoArticolo(x.riga->codice, x.riga->spec1, x.riga->spec2, r.codice, r.spec1, r.spec2);
        });
        if (g == gruppi.end()) g = gruppi.insert(gruppi.end(), Gruppo{&r, 0, Currency()});
        // The total decides the direction, and the quantity only when the total is zero: 1 piece
        // at -5.00 counts as -1 piece.
        const double segno = r.totale < Currency() || (r.totale.isZero() && r.quantita < 0) ? -1 : 1;
        g->pezzi += segno * std::fabs(r.quantita);
        g->importo += r.totale;
    }
    for (const Gruppo& g : gruppi) {
        // Both sums must hold. Two pieces sold for 20.00 and one taken back at -25.00 leave 1
        // piece but -5.00, which is refused.
        if (g.pezzi >= -kQuasiZero && g.importo >= Currency()) continue;
        const QString cosa = g.riga->codice.isEmpty() ? Traduci(QStringLiteral("reparto")) + QLatin1Char(' ') +
                                                            g.riga->nomeReparto.trimmed()
                                                      : g.riga->codice;
        return Traduci(QStringLiteral("Reso non possibile senza lo scontrino di vendita:")) + QLatin1Char(' ') + cosa +
               QStringLiteral(": ") +
               Traduci(QStringLiteral("si renderebbe più di quanto venduto in questa vendita. Per rendere merce "
                                      "premere RESO e indicare lo scontrino di vendita."));
    }
    return QString();
}

// Works on a copy, so a change can be checked before the sale takes it. Passing -1 as riga always
// appends.
std::vector<RigaVendita> righeConRiga(const std::vector<RigaVendita>& righe, int riga, const RigaVendita& r) {
    std::vector<RigaVendita> tutte = righe;
    if (riga >= 1 && riga <= static_cast<int>(tutte.size()))
        tutte[static_cast<size_t>(riga - 1)] = r;
    else
        tutte.push_back(r);
    return tutte;
}

std::array<QString, 8> nomiReparti(const std::array<RepartoVendita, 8>& reparti) {
    std::array<QString, 8> nomi;
    for (size_t i = 0; i < nomi.size(); ++i) nomi[i] = reparti[i].nome;
    return nomi;
}

// May change r.prezzo and r.sconto even when it then returns a refusal; r.totale is left as it
// was, so the caller has to work it out again.
QString prezzoResoScontrino(db::Connection& conn, int32_t idScontrino, const std::array<RepartoVendita, 8>& reparti,
                            const std::vector<RigaVendita>& righe, int riga, RigaVendita& r) {
    const QString assente =
        QStringLiteral("Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento");
    ResiduoScontrino residuo;
    try {
        residuo = LeggiResiduoScontrino(conn, gCodPV, idScontrino);
    } catch (const RuntimeError& e) {
        // A failed read refuses the row: the error is cleared from the connection and its
        // description becomes the text shown.
        conn.clearErrors();
        return e.description();
    }
    // The row being replaced is taken out first, otherwise its old figures would use up part of
    // the rest that the new ones need.
    std::vector<RigaVendita> altre = righe;
    if (riga >= 1 && riga <= static_cast<int>(altre.size()))
        altre.erase(altre.begin() + (riga - 1));
    if (!r.codice.isEmpty()) {
        if (!residuo.articolo(r.codice, r.spec1, r.spec2)) return assente;
        const std::optional<Currency> pagato = prezzoPagatoReso(residuo, altre, r);
        if (!pagato) return controllaResiScontrino(residuo, righeConRiga(altre, -1, r), nomiReparti(reparti));
        // Never more than was paid for a piece; a lower price typed stays.
        const Currency unita = totaleRiga(1, r.prezzo, r.sconto);
        // The comparison is on the price after the discount. If a piece was paid 8.00, a typed
        // 10.00 with a discount of -10 comes to 9.00 and becomes 8.00. The discount is then
        // cleared, as it would lower the paid price a second time.
        if (unita > *pagato || unita < Currency()) {
            r.prezzo = *pagato;
            r.sconto = 0;
        }
    }
    // The check reads totale, which in r may still belong to the earlier price, so a copy gets it
    // anew: -2 pieces at 8.00 give -16.00.
    RigaVendita resa = r;
    resa.totale = totaleRiga(resa.quantita, resa.prezzo, resa.sconto);
    return controllaResiScontrino(residuo, righeConRiga(altre, -1, resa), nomiReparti(reparti));
}

QString articoloResoSenzaScontrino(const std::vector<RigaVendita>& righe) {
    for (const RigaVendita& r : righe)
        if (rigaResa(r) && !r.codice.isEmpty())
            return QStringLiteral(
                       "Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento") +
                   QStringLiteral(": ") + r.codice;
    return QString();
}

// Unlike prezzoResoScontrino, this changes no price: it only accepts the rows or refuses them.
QString avvisoResiRT(Vendita& vendita, const std::vector<RigaVendita>& righe) {
    if (!gModoRT) return QString();
    // A sale in invoice mode takes this path even when return mode is on, so its rows are netted
    // among themselves and no receipt is read.
    if (!vendita.modo(ModoVendita::Reso) || vendita.modo(ModoVendita::Fattura)) return resoFuoriScontrino(righe);
    // A receipt issued by hand is not stored: only amounts on department
    // keys go back against it.
    if (vendita.mIDScontrinoReso <= 0) return articoloResoSenzaScontrino(righe);
    // The rest is read again at each call, so returns stored since the previous check are counted.
    try {
        const ResiduoScontrino residuo =
            LeggiResiduoScontrino(vendita.connessione(), gCodPV, vendita.mIDScontrinoReso);
        return controllaResiScontrino(residuo, righe, nomiReparti(vendita.reparti()));
    } catch (const RuntimeError& e) {
        vendita.connessione().clearErrors();
        return e.description();
    }
}

} // namespace bn
