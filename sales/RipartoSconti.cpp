// One sharing of a sale's discounts over its rows.
#include "sales/RipartoSconti.h"

#include "core/ProgramState.h"

#include <algorithm>
#include <cstdlib>

namespace bn {

namespace {

constexpr double kQuasiZero = 1e-9;

enum class Ruolo {
    Altro,     // a comment, a subtotal, an offer, a card's payment
    Merce,     // goods sold
    Attaccata, // the gift or package's compensating row of the row before it
    Ripresa,   // goods taken back: a void, a return, a negative price
    AParte,    // a top-up, a return voucher, state-monopoly goods
};

bool ricarica(const RigaVendita& r) {
    return r.tipo == TipoRiga::Articolo && !gPrefissoCardScalare.isEmpty() && r.codice.startsWith(gPrefissoCardScalare);
}

std::vector<Ruolo> ruoli(const std::vector<RigaVendita>& righe) {
    std::vector<Ruolo> out(righe.size(), Ruolo::Altro);
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaVendita& r = righe[i];
        if (!r.articolo()) continue;
        if (ricarica(r) || !r.numeroBuono.isEmpty() || rigaMonopolio(r))
            out[i] = Ruolo::AParte;
        else if (r.tipo != TipoRiga::Articolo)
            out[i] = i > 0 && out[i - 1] == Ruolo::Merce ? Ruolo::Attaccata : Ruolo::Merce;
        else if (!r.pacchetto && (r.totale < Currency() || r.quantita < 0))
            out[i] = Ruolo::Ripresa;
        else
            out[i] = Ruolo::Merce;
    }
    return out;
}

bool stessoArticolo(const RigaVendita& a, const RigaVendita& b) {
    return a.codice == b.codice && a.spec1 == b.spec1 && a.spec2 == b.spec2;
}

// What takes back each row sold before it: a piece taken back is taken from
// the latest row that still sells it (a void only from one sold at its price
// and discount), so it stands right after that row; an amount taken back
// without pieces (a negative price, a department key) stands after the
// latest row of its article or department.
struct Abbinamento {
    struct Parte {
        size_t ripresa = 0;
        size_t venduta = 0;
        double pezzi = 0;
        bool intera = false; // the whole row, taken back by amount
        Currency importo;
    };
    std::vector<Ruolo> ruolo;
    std::vector<Parte> parti;
    std::vector<double> rimasti;    // sold rows: the pieces still sold
    std::vector<double> resto;      // takebacks: the pieces not matched
    std::vector<bool> restoIntero;  // takebacks by amount not matched
    std::vector<Currency> importoResto;
    std::vector<Currency> netto;    // sold rows: what is left of their amount
    std::vector<bool> annullata;    // sold rows taken back whole
};

Abbinamento abbina(const std::vector<RigaVendita>& righe) {
    const size_t n = righe.size();
    Abbinamento a;
    a.ruolo = ruoli(righe);
    a.rimasti.assign(n, 0);
    a.resto.assign(n, 0);
    a.restoIntero.assign(n, false);
    a.importoResto.assign(n, Currency());
    a.netto.assign(n, Currency());
    a.annullata.assign(n, false);
    const auto venduta = [&](size_t j) {
        const RigaVendita& r = righe[j];
        return a.ruolo[j] == Ruolo::Merce && r.tipo == TipoRiga::Articolo && !r.pacchetto && !rigaRegalata(righe, j);
    };
    for (size_t j = 0; j < n; ++j)
        if (venduta(j) && !righe[j].codice.isEmpty() && righe[j].quantita > 0) a.rimasti[j] = righe[j].quantita;

    for (size_t i = 0; i < n; ++i) {
        if (a.ruolo[i] != Ruolo::Ripresa) continue;
        const RigaVendita& t = righe[i];
        const size_t primaParte = a.parti.size();
        if (!t.codice.isEmpty() && t.quantita < 0) {
            double serve = -t.quantita;
            for (size_t j = i; j-- > 0 && serve > kQuasiZero;) {
                const RigaVendita& v = righe[j];
                if (a.rimasti[j] <= kQuasiZero || !stessoArticolo(v, t)) continue;
                if (t.storno && (v.prezzo != t.prezzo || v.sconto != t.sconto)) continue;
                const double presi = std::min(serve, a.rimasti[j]);
                a.rimasti[j] -= presi;
                serve -= presi;
                a.parti.push_back({i, j, presi, false, Currency()});
            }
            a.resto[i] = serve > kQuasiZero ? serve : 0;
        } else {
            size_t trovata = n;
            for (size_t j = i; j-- > 0;) {
                if (!venduta(j)) continue;
                const RigaVendita& v = righe[j];
                if (t.codice.isEmpty() ? (v.codice.isEmpty() && v.reparto == t.reparto) : stessoArticolo(v, t)) {
                    trovata = j;
                    break;
                }
            }
            if (trovata < n)
                a.parti.push_back({i, trovata, 0, true, t.totale});
            else
                a.restoIntero[i] = true;
        }
        // Each part at the row's price; what rounding leaves goes to the last.
        Currency assegnato;
        for (size_t k = primaParte; k < a.parti.size(); ++k) {
            Abbinamento::Parte& p = a.parti[k];
            if (p.intera) break;
            const bool ultima = k + 1 == a.parti.size() && a.resto[i] <= 0;
            p.importo = ultima ? t.totale - assegnato : totaleRiga(-p.pezzi, t.prezzo, t.sconto);
            assegnato += p.importo;
        }
        if (a.resto[i] > 0 || a.restoIntero[i]) a.importoResto[i] = t.totale - assegnato;
    }

    for (size_t j = 0; j < n; ++j) {
        if (a.ruolo[j] != Ruolo::Merce) continue;
        a.netto[j] = righe[j].totale;
        bool ripresa = false;
        if (j + 1 < n && a.ruolo[j + 1] == Ruolo::Attaccata) {
            a.netto[j] += righe[j + 1].totale;
            ripresa = true;
        }
        for (const Abbinamento::Parte& p : a.parti)
            if (p.venduta == j) {
                a.netto[j] += p.importo;
                ripresa = true;
            }
        a.annullata[j] = ripresa && a.netto[j] <= Currency();
    }
    return a;
}

} // namespace

bool rigaMonopolio(const RigaVendita& r) {
    return gMonopoli && r.reparto >= 0 && r.reparto < 8 && gMonopoliRep.at(static_cast<size_t>(r.reparto));
}

bool rigaRegalata(const std::vector<RigaVendita>& righe, size_t i) {
    return i + 1 < righe.size() && righe[i].tipo == TipoRiga::Articolo && righe[i + 1].tipo == TipoRiga::Omaggio;
}

void ripartisciImporto(Currency quanto, const std::vector<size_t>& indici, std::vector<Currency>& importi) {
    if (indici.empty() || quanto.isZero()) return;
    __int128 base = 0;
    for (size_t i : indici) base += importi[i].ticks();
    if (base == 0) {
        importi[indici.back()] += quanto;
        return;
    }
    size_t maggiore = indici.front();
    for (size_t i : indici)
        if (std::abs(importi[i].ticks()) > std::abs(importi[maggiore].ticks())) maggiore = i;
    Currency assegnato;
    for (size_t i : indici) {
        const __int128 parte = static_cast<__int128>(quanto.ticks()) * importi[i].ticks() / base;
        const Currency quota = alCentesimo(Currency::fromTicks(static_cast<int64_t>(parte)));
        importi[i] += quota;
        assegnato += quota;
    }
    importi[maggiore] += quanto - assegnato;
}

std::vector<double> pezziVenduti(const std::vector<RigaVendita>& righe) { return abbina(righe).rimasti; }

std::vector<PresaRiga> preseRighe(const std::vector<RigaVendita>& righe) {
    std::vector<PresaRiga> out;
    for (const Abbinamento::Parte& p : abbina(righe).parti)
        out.push_back({p.ripresa, p.venduta, p.pezzi, p.intera, p.importo});
    return out;
}

RipartoSconti ripartisciSconti(const std::vector<RigaVendita>& righe) {
    const size_t n = righe.size();
    const Abbinamento a = abbina(righe);
    RipartoSconti out;
    out.quote.assign(n, std::nullopt);
    out.offerte.assign(n, Currency());
    out.basi.assign(n, Currency());
    out.scoperti.assign(n, Currency());

    // The offers, each on its group's rows, by what they still sell.
    for (const RigaVendita& o : righe) {
        if (o.tipo != TipoRiga::Offerta || o.importoSconto.isZero()) continue;
        std::vector<size_t> gruppo;
        for (size_t j = 0; j < n; ++j)
            if (a.rimasti[j] > kQuasiZero && righe[j].codPromo == o.codPromo && a.netto[j] > Currency())
                gruppo.push_back(j);
        std::vector<Currency> importi = a.netto;
        ripartisciImporto(o.importoSconto, gruppo, importi);
        for (size_t j : gruppo) out.offerte[j] += importi[j] - a.netto[j];
    }

    // The register's order, each entry with its own amount.
    struct Voce {
        VoceRegistratore voce;
        Currency importo;
        bool merce = false; // weighs in the discounts after it
        bool riga = false;  // a goods row's amount, for its share
    };
    long ultimoSconto = -1;
    for (size_t i = 0; i < n; ++i)
        if (righe[i].tipo == TipoRiga::Subtotale && !righe[i].importoSconto.isZero()) ultimoSconto = static_cast<long>(i);
    const auto prima = [&](size_t i) { return static_cast<long>(i) < ultimoSconto; };
    std::vector<Voce> voci, rinviate;
    for (size_t i = 0; i < n; ++i) {
        const RigaVendita& r = righe[i];
        switch (a.ruolo[i]) {
        case Ruolo::Merce: {
            std::vector<Voce>& dove = a.annullata[i] && prima(i) ? rinviate : voci;
            dove.push_back({{i, false, r.quantita}, r.totale + out.offerte[i], true, true});
            if (i + 1 < n && a.ruolo[i + 1] == Ruolo::Attaccata)
                dove.push_back({{i + 1, false, righe[i + 1].quantita}, righe[i + 1].totale, true, true});
            for (const Abbinamento::Parte& p : a.parti) {
                if (p.venduta != i) continue;
                const double tutta = righe[p.ripresa].quantita;
                const bool parte = !p.intera && p.pezzi < -tutta - kQuasiZero;
                dove.push_back({{p.ripresa, parte, parte ? -p.pezzi : tutta}, p.importo, true, true});
            }
            break;
        }
        case Ruolo::Attaccata:
            break;
        case Ruolo::Ripresa: {
            if (a.resto[i] <= 0 && !a.restoIntero[i]) break;
            const bool parte = !a.restoIntero[i] && a.resto[i] < -r.quantita - kQuasiZero;
            const Voce v{{i, parte, a.restoIntero[i] ? r.quantita : -a.resto[i]}, a.importoResto[i], r.storno, true};
            // A void the sale cannot match keeps its place among the goods;
            // goods given back without having been sold stand apart.
            (r.storno || !prima(i) ? voci : rinviate).push_back(v);
            break;
        }
        case Ruolo::AParte:
            (prima(i) ? rinviate : voci).push_back({{i, false, r.quantita}, r.totale, false, true});
            break;
        case Ruolo::Altro:
            voci.push_back({{i, false, r.quantita}, Currency(), false, false});
            if (static_cast<long>(i) == ultimoSconto) {
                voci.insert(voci.end(), rinviate.begin(), rinviate.end());
                rinviate.clear();
            }
            break;
        }
    }

    // The subtotal discounts, each over the goods before it.
    std::vector<Currency> importi;
    importi.reserve(voci.size());
    for (const Voce& v : voci) importi.push_back(v.importo);
    std::vector<size_t> base;
    for (size_t k = 0; k < voci.size(); ++k) {
        const size_t i = voci[k].voce.riga;
        if (voci[k].merce) {
            base.push_back(k);
            continue;
        }
        if (righe[i].tipo != TipoRiga::Subtotale) continue;
        Currency merce;
        for (size_t b : base) merce += importi[b];
        out.basi[i] = merce;
        const Currency sconto = righe[i].importoSconto;
        if (-sconto > merce) out.scoperti[i] = -sconto - std::max(merce, Currency());
        ripartisciImporto(sconto, base, importi);
    }

    for (size_t k = 0; k < voci.size(); ++k) {
        out.ordine.push_back(voci[k].voce);
        if (!voci[k].riga) continue;
        std::optional<Currency>& q = out.quote[voci[k].voce.riga];
        q = q.value_or(Currency()) + importi[k];
    }
    return out;
}

} // namespace bn
