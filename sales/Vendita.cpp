#include "sales/Vendita.h"
#include "sales/DopoSalvataggio.h"
#include "sales/LimitiVendita.h"
#include "sales/Pacchetti.h"
#include "sales/ResiScontrino.h"
#include "sales/RipartoSconti.h"

#include "core/CodiceFiscale.h"
#include "core/CommonHelpers.h"
#include "core/Ean13.h"
#include "core/ImportiDigitati.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/CarteScalari.h"
#include "core/services/CercaArticolo.h"
#include "core/services/Fidelity.h"
#include "core/services/Iva.h"
#include "core/services/ServiceSupport.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace bn {

namespace {

constexpr int32_t kColoreAcceso = 255;
constexpr int32_t kMerceResaSpenta = 16384;

QString importo(Currency c) { return Format(c, gFormatoValuta); }

// The amount a person typed: either decimal separator, to the ten-thousandth,
// in hundredths when the workstation types prices without decimals.
Currency importoDigitato(const QString& testo) { return Currency::fromDouble(ImportoDigitato(testo)); }

int indiceModo(ModoVendita m) { return static_cast<int>(m); }

// The first dish of a table's bill that the rows would take off the bill (a
// void, a return, fewer pieces): its short description; empty when none.
// The table's order is where a dish leaves its bill: taken off here, the
// table would be settled with the dish neither paid nor owed.
QString piattoToltoDalConto(const std::vector<RigaVendita>& righe) {
    struct Pezzi {
        QString nome;
        double tavolo = 0;
        double venduti = 0;
    };
    std::vector<std::pair<QString, Pezzi>> piatti;
    const auto chiave = [](const RigaVendita& r) {
        return r.codice + QChar(0x1f) + r.spec1 + QChar(0x1f) + r.spec2;
    };
    for (const RigaVendita& r : righe) {
        if (r.pezziTavolo <= 0 || r.tipo != TipoRiga::Articolo || r.codice.isEmpty()) continue;
        const QString k = chiave(r);
        auto p = std::find_if(piatti.begin(), piatti.end(), [&](const auto& x) { return x.first == k; });
        if (p == piatti.end())
            p = piatti.insert(piatti.end(), {k, Pezzi{r.desBreve.isEmpty() ? r.descrizione : r.desBreve}});
        p->second.tavolo += r.pezziTavolo;
    }
    for (const RigaVendita& r : righe) {
        if (r.tipo != TipoRiga::Articolo) continue;
        const QString k = chiave(r);
        for (auto& [c, p] : piatti)
            if (c == k) p.venduti += r.quantita;
    }
    for (const auto& [c, p] : piatti)
        if (std::llround(p.venduti * 1000.0) < std::llround(p.tavolo * 1000.0)) return p.nome;
    return QString();
}

// The variants an article comes in at the levels in use, as their lists
// show them: the description, 100 blanks and the code, in code order. Both
// levels are read in one statement: this runs on every code looked up.
std::array<QStringList, 2> vociVarianti(db::Connection& conn, bool livello2, const QString& articolo) {
    static const QString kLivello1 =
        QStringLiteral("SELECT 1 AS LIV, SPEC1.SP1_DESCRIZIONE AS DES, ARTSPEC1.AS1_SPEC1 AS COD FROM ARTSPEC1 "
                       "INNER JOIN SPEC1 ON ARTSPEC1.AS1_SPEC1=SPEC1.SP1_ID WHERE AS1_CODART=?");
    static const QString kSoloLivello1 = kLivello1 + QStringLiteral(" ORDER BY 1, 3");
    static const QString kDueLivelli =
        kLivello1 + QStringLiteral(" UNION ALL SELECT 2 AS LIV, SPEC2.SP2_DESCRIZIONE AS DES, ARTSPEC2.AS2_SPEC2 AS COD "
                                   "FROM ARTSPEC2 INNER JOIN SPEC2 ON ARTSPEC2.AS2_SPEC2=SPEC2.SP2_ID "
                                   "WHERE AS2_CODART=? ORDER BY 1, 3");
    std::array<QStringList, 2> voci;
    db::Recordset rs;
    const bool letto =
        livello2 ? db::ApriRecordset(rs, kDueLivelli, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                                     false, {articolo, articolo})
                 : db::ApriRecordset(rs, kSoloLivello1, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                                     false, {articolo});
    if (letto)
        for (; !rs.eof(); rs.moveNext())
            voci[rs.integer(QStringLiteral("LIV")) == 2 ? 1 : 0]
                << rs.text(QStringLiteral("DES")) + QString(100, QLatin1Char(' ')) + rs.text(QStringLiteral("COD"));
    return voci;
}

// The entry of `voci` for the variant code the lookup named (compared as the
// lists compare, trimmed and regardless of case); a code the article's card
// does not list, as an older barcode may name, is kept as an entry of its own.
QString voceVariante(QStringList& voci, const QString& codice) {
    const QString cercato = codice.trimmed();
    if (cercato.isEmpty()) return QString();
    for (const QString& v : voci)
        if (v.right(10).trimmed().compare(cercato, Qt::CaseInsensitive) == 0) return v;
    voci << codice;
    return codice;
}

QString prefissoVoucher() { return Traduci(QStringLiteral("Uso buono €")) + QLatin1Char(' '); }

bool rigaVoucher(const RigaVendita& r) {
    return r.tipo == TipoRiga::Articolo && !r.numeroBuono.isEmpty();
}

QString avvisoRicaricaUna() {
    return Traduci(QStringLiteral("Una ricarica si vende in quantità 1 e senza sconto"));
}

// What the running total of the rows comes to, VAT included whatever the
// customer's VAT: goods, discounts, offers and card payments.
Currency totaleRighe(const std::vector<RigaVendita>& righe) {
    Currency t;
    for (const RigaVendita& r : righe)
        t += r.articolo() ? r.totale : r.importoSconto;
    return t;
}

} // namespace

int32_t tipoPagamentoBuonoReso() {
    const QString assente = QStringLiteral("\x01");
    const QString tasto = LeggiIni(QStringLiteral("TOTALEBUONI"), assente, QStringLiteral("CONFIG"));
    if (tasto != assente && !services::trimBlanks(tasto).isEmpty()) return static_cast<int32_t>(Val(tasto));
    return static_cast<int32_t>(Val(read(cfg::Config::TOTALEBUONI)));
}

bool rigaResaInFattura(const RigaVendita& r) {
    if (r.tipo != TipoRiga::Articolo || r.storno || rigaVoucher(r) || r.quantita >= 0 || r.reparto < 0) return false;
    const int omaggio = static_cast<int>(Val(read(cfg::CONFIG::REPARTOOMAGGIO))) - 1;
    return r.reparto != omaggio;
}

Vendita::Vendita(db::Connection& conn) : m_conn(conn) {}

bool Vendita::resoDiFattura() const {
    if (!gModoRT || !modo(ModoVendita::Reso) || mIDScontrinoReso <= 0) return false;
    if (m_fatturatoLetto != mIDScontrinoReso) {
        m_fatturato = documentoFatturato(m_conn, gCodPV, mIDScontrinoReso);
        m_fatturatoLetto = mIDScontrinoReso;
    }
    return m_fatturato;
}

// ---------------------------------------------------------------- set-up

void Vendita::caricaReparti() {
    m_reparti = {};
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_REPRDC FROM RDC_REPARTI "
                                          "WHERE RP_ID>=0 AND RP_ID<=7 ORDER BY RP_ID"),
                           m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return;
    for (; !rs.eof(); rs.moveNext()) {
        RepartoVendita& r = m_reparti.at(static_cast<size_t>(rs.integer("RP_ID")));
        r.libero = false;
        r.nome = rs.text("RP_DESCRIZIONE");
        r.codIva = static_cast<int32_t>(rs.integer("RP_CODIVA"));
        r.repartoRdc = static_cast<int32_t>(rs.integer("RP_REPRDC"));
    }
    rs.close();
    for (RepartoVendita& r : m_reparti)
        if (!r.libero) r.aliquota = AliquotaIva(m_conn, r.codIva);
}

void Vendita::caricaOfferte() {
    m_offerte.clear();
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT OS_CODICE, OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, "
                                          "OS_QUANTITA_PAGATA, OS_SCONTO FROM OFFERTESPECIALI ORDER BY OS_CODICE"),
                           m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return;
    for (; !rs.eof(); rs.moveNext())
        m_offerte.push_back({static_cast<int32_t>(rs.integer("OS_CODICE")), rs.text("OS_DESCRIZIONE"),
                             rs.text("OS_TIPO"), rs.number("OS_QUANTITA"), rs.number("OS_QUANTITA_PAGATA"),
                             rs.number("OS_SCONTO")});
}

// ---------------------------------------------------------------- modes

bool Vendita::modo(ModoVendita m) const { return m_modi.at(static_cast<size_t>(indiceModo(m))); }

void Vendita::setModo(ModoVendita m, bool acceso) { m_modi.at(static_cast<size_t>(indiceModo(m))) = acceso; }

void Vendita::impostaReso(bool acceso) {
    setModo(ModoVendita::Reso, acceso);
    setModo(ModoVendita::MerceResa, acceso);
}

int32_t Vendita::coloreTasto(ModoVendita m) const {
    if (modo(m)) return kColoreAcceso;
    return m == ModoVendita::MerceResa ? kMerceResaSpenta : gColButtons;
}

void Vendita::cmdMerceResa_Click() { impostaReso(!modo(ModoVendita::MerceResa)); }

// ---------------------------------------------------------------- messages

void Vendita::notifica(const QString& testo) { services::messaggio(testo, 8); }

// ---------------------------------------------------------------- prices

std::optional<Currency> Vendita::prezzoPromozione(const db::Recordset& art, bool& letta) {
    // The lookup read it with the article.
    if (art.fieldIndex(QStringLiteral("PROMO_PREZZO")) >= 0) {
        letta = true;
        if (art.isNull(QStringLiteral("PROMO_PREZZO"))) return std::nullopt;
        return art.currency(QStringLiteral("PROMO_PREZZO"));
    }
    const QString articolo = art.text("AR_CODICE");
    // Day values: a period that starts today or ends today holds all of it.
    const QDate oggi = Clock::today();
    db::Recordset rs;
    letta = db::ApriRecordset(
        rs,
        QStringLiteral("SELECT PP_PREZZO FROM PREZZIPROMO WHERE PP_ARTICOLO=? AND PP_DATAINIZIO<? AND "
                       "PP_DATAFINE>=? ORDER BY PP_ID"),
        m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
        {articolo, QDateTime(oggi.addDays(1), QTime(0, 0)), QDateTime(oggi, QTime(0, 0))});
    if (!letta || rs.eof()) return std::nullopt;
    return rs.currency("PP_PREZZO");
}

// The unit price, discount and points of an article for the sale's
// customer. `base` is the price the row starts from (its list price, or its
// current price while a prepaid card chooses the customer); `scontoRiga`
// the discount the row has. A price label's price is the price of what was
// weighed or packed: no promotion replaces it (`promozione` false).
Vendita::PrezzoCliente Vendita::prezzoPerCliente(const db::Recordset& art, Currency base, double scontoRiga,
                                                 bool promozione) {
    PrezzoCliente p;
    const Currency prezzoArticolo = art.currency("AR_PREZZO");
    bool letta = !promozione;
    if (!m_cliente.conCard) {
        // Promotions hold for every sale on their days: the promotion's
        // price replaces the sale price, above it or below.
        const std::optional<Currency> promo = promozione ? prezzoPromozione(art, letta) : std::nullopt;
        p.prezzo = promo.value_or(base);
        p.sconto = 0;
        if (m_cliente.scelto && m_cliente.sconto < scontoRiga) p.sconto = m_cliente.sconto;
        else if (m_cliente.scelto) p.sconto = scontoRiga;
        return p;
    }
    const double s =
        clienti::scontoFidelity(art.number("FIDSCONTO"), art.number("CM1_SCONTO"), art.number("CM2_SCONTO"));
    p.sconto = s > 0 ? 0.0 : static_cast<double>(m_cliente.sconto);
    const std::optional<Currency> promo = promozione ? prezzoPromozione(art, letta) : std::nullopt;
    if (!letta) {
        p.prezzo = base;
    } else if (promo) {
        const Currency d = prezzoArticolo - prezzoArticolo * (s / 100.0);
        p.prezzo = *promo < d ? *promo : d;
    } else {
        p.prezzo = base - base * (s / 100.0);
    }
    p.punti = static_cast<int32_t>(
        std::max({art.integer("FIDPUNTI"), art.integer("CM1_PUNTI"), art.integer("CM2_PUNTI")}));
    return p;
}

// ---------------------------------------------------------------- the editor

bool Vendita::codiceCarta(const QString& testo) const {
    // Thirteen characters with the prefix, as the save tells a card's row:
    // any other code is looked up, and refused when it is no article's.
    return !gPrefissoCardScalare.isEmpty() && testo.size() == 13 && testo.startsWith(gPrefissoCardScalare);
}

bool Vendita::txCodice_LostFocus(std::optional<double> quantitaDigitata) {
    QString codice = services::trimBlanks(editor.codice);
    // A card code belongs to the top-up dialog, which filled the editor.
    if (codice.isEmpty() || codiceCarta(codice)) return false;

    std::optional<Currency> prezzoEtichetta;
    if (gBarcodeBilance) {
        clsEAN13 ean;
        if (ean.Decode(codice) && ean.fValidCode() && ean.StoreFunction() != QLatin1String(" ")) {
            codice = ean.ProductCode();
            prezzoEtichetta = ean.Price();
        }
    }

    db::Recordset rs;
    QString spec1, spec2;
    double quantita = 1;
    bool silenzioso = false;
    // The promotion price comes with the article, in the lookup's statement.
    if (!CercaArticolo(m_conn, rs, codice, spec1, spec2, quantita, gAssociaBarcode, silenzioso, Clock::today()))
        return false;

    const Currency listino = prezzoEtichetta.value_or(rs.currency("AR_PREZZO"));
    // A label's price takes the customer's discounts as any price does,
    // whether the customer was chosen before the scan or after it.
    const PrezzoCliente p = prezzoPerCliente(rs, listino, 0, !prezzoEtichetta);

    editor.codice = rs.text("AR_CODICE");
    editor.descrizione = rs.text("AR_DESCRIZIONE");
    editor.desBreve = rs.text("AR_DESBREVE");
    editor.quantita = CStr(quantitaDigitata ? *quantitaDigitata * quantita : quantita);
    editor.prezzo = importo(alCentesimo(p.prezzo));
    editor.sconto = CStr(p.sconto);
    // The lists hold the article's variants of each level in use (the
    // second only with the first), the code's chosen.
    const bool livello1 = !gNomeSpec1.trimmed().isEmpty();
    const bool livello2 = livello1 && !gNomeSpec2.trimmed().isEmpty();
    std::array<QStringList, 2> voci;
    if (livello1) voci = vociVarianti(m_conn, livello2, editor.codice);
    editor.vociSpec1 = voci[0];
    editor.vociSpec2 = voci[1];
    editor.voceSpec1 = livello1 ? voceVariante(editor.vociSpec1, spec1) : spec1;
    editor.voceSpec2 = livello2 ? voceVariante(editor.vociSpec2, spec2) : spec2;
    const int64_t reparto = rs.integer("AR_REPARTO");
    editor.reparto = reparto >= 0 && reparto <= 7 ? static_cast<int>(reparto) : 0;
    const bool ivaFissa = m_cliente.ivaFissa != 0 &&
                          (!m_cliente.soloArticoliAbilitati || rs.flag("AR_ARTABIIVAFISSA"));
    editor.codIva = ivaFissa ? m_cliente.ivaFissa : static_cast<int32_t>(rs.integer("AR_CODIVA"));
    editor.prezzoListino = importo(listino);
    editor.codPromo = CStr(rs.integer("AR_CODPROMO"));
    editor.puntiRiga = CStr(static_cast<int64_t>(p.punti));
    editor.servizio = rs.flag("AR_ISSERVICE");
    editor.etichetta = prezzoEtichetta.has_value();
    return true;
}

int Vendita::varianteMancante() const {
    if (!editor.vociSpec1.isEmpty() && editor.voceSpec1.trimmed().isEmpty()) return 0;
    if (!editor.vociSpec2.isEmpty() && editor.voceSpec2.trimmed().isEmpty()) return 1;
    return -1;
}

bool Vendita::varianteIndicata() {
    const int livello = varianteMancante();
    if (livello < 0) return true;
    notifica(Traduci(QStringLiteral("Indicare")) + QLatin1Char(' ') +
             Traduci(livello == 0 ? gNomeSpec1 : gNomeSpec2));
    return false;
}

RigaVendita Vendita::rigaDaEditor(bool& ok) {
    RigaVendita r;
    ok = !(services::trimBlanks(editor.codice).isEmpty() && services::trimBlanks(editor.descrizione).isEmpty());
    r.codice = services::trimBlanks(editor.codice);
    r.descrizione = editor.descrizione;
    r.desBreve = editor.desBreve;
    r.spec1Testo = editor.voceSpec1.left(50).trimmed();
    r.spec2Testo = editor.voceSpec2.left(50).trimmed();
    r.spec1 = editor.voceSpec1.right(10).trimmed();
    r.spec2 = editor.voceSpec2.right(10).trimmed();
    r.quantita = LeggiNumero(editor.quantita);
    // The editor's price is in euros: the window turned one typed in
    // hundredths into euros as it was typed.
    r.prezzo = Currency::fromDouble(LeggiNumero(editor.prezzo));
    r.sconto = LeggiNumero(editor.sconto);
    r.reparto = std::clamp(editor.reparto, 0, 7);
    r.nomeReparto = m_reparti.at(static_cast<size_t>(r.reparto)).nome;
    r.codIva = editor.codIva != 0 ? editor.codIva : m_reparti.at(static_cast<size_t>(r.reparto)).codIva;
    r.codPromo = static_cast<int32_t>(LeggiNumero(editor.codPromo));
    r.puntiUnita = static_cast<int32_t>(LeggiNumero(editor.puntiRiga));
    r.servizio = editor.servizio;
    r.etichetta = editor.etichetta;
    // A return voucher keeps its number where an article keeps its list price.
    if (r.desBreve.startsWith(prefissoVoucher()))
        r.numeroBuono = services::trimBlanks(editor.prezzoListino);
    else
        r.prezzoListino = Currency::fromDouble(LeggiNumero(editor.prezzoListino));
    return r;
}

void Vendita::inserisci(int riga, RigaVendita r) {
    if (riga < 1 || riga > numeroRighe())
        m_righe.push_back(std::move(r));
    else
        m_righe[static_cast<size_t>(riga - 1)] = std::move(r);
}

bool Vendita::UpdateRow(int riga) {
    // What the registers cannot carry is refused as typed, before the row
    // is made or anything is stored.
    const QString limite =
        controllaRiga(LeggiNumero(editor.quantita), LeggiNumero(editor.prezzo), LeggiNumero(editor.sconto));
    if (!limite.isEmpty()) {
        notifica(limite);
        return false;
    }
    bool ok = false;
    RigaVendita r = rigaDaEditor(ok);
    if (!ok) return false;

    const bool reso = modo(ModoVendita::Reso);
    const bool storno = modo(ModoVendita::Storno);
    // A package's use is paid by the document that sold the package, and its
    // paying row follows it: given back as a return, or voided, the two rows
    // would no longer come to the sale's total.
    if ((reso || storno) && pacchettiVisibili && riga < 1) {
        notifica(Traduci(reso ? QStringLiteral("Non è possibile utilizzare i pacchetti in modalità reso")
                              : QStringLiteral("Non è possibile utilizzare i pacchetti in modalità storno")));
        return false;
    }
    if (reso || storno) r.quantita = -std::fabs(r.quantita);

    if (rigaRicarica(r)) {
        // The save loads the card with the row's price: the row is one
        // top-up at that price, paid in full.
        if (const QString avviso = avvisoImportoRicarica(r.prezzo); !avviso.isEmpty()) {
            notifica(avviso);
            return false;
        }
        if (r.quantita != 1 || r.sconto != 0) {
            notifica(avvisoRicaricaUna());
            return false;
        }
    }

    // On an RT register a return names an article of the receipt it refers
    // to. A receipt the cashier confirmed as issued by hand is not stored:
    // nothing tells what it sold, so only department keys take amounts back.
    const bool scontrinoAMano = mIDScontrinoReso == 0 && rScontrino > 0;
    const bool resoRT = gModoRT && reso && !modo(ModoVendita::Fattura);
    // The register prints every row of a refund as given back, so goods
    // sold before the return key was pressed would be refunded too.
    if (resoRT && !storno && r.numeroBuono.isEmpty() && !r.pacchetto && venditaConAcquisti(m_righe, riga)) {
        notifica(avvisoResiEAcquisti());
        return false;
    }
    if (resoRT && scontrinoAMano && !storno) {
        if (const QString avviso = articoloResoSenzaScontrino({r}); !avviso.isEmpty()) {
            notifica(avviso);
            return false;
        }
    }
    if (resoRT && !scontrinoAMano) {
        // The piece goes back at the price paid, within what the receipt sold.
        const QString avviso = prezzoResoScontrino(m_conn, mIDScontrinoReso, m_reparti, m_righe, riga, r);
        if (!avviso.isEmpty()) {
            notifica(avviso);
            return false;
        }
    }
    // An invoice holds no returns, whichever key came first: the invoice key
    // refuses a sale with a returned row, and a returned row is refused on
    // an invoice of goods sold. An invoice of returns alone (a credit note
    // in the making) takes them.
    if (modo(ModoVendita::Fattura) && !storno && rigaResaInFattura(r) &&
        std::any_of(m_righe.begin(), m_righe.end(),
                    [](const RigaVendita& x) { return x.tipo == TipoRiga::Articolo && x.quantita > 0; })) {
        notifica(QStringLiteral("Non è possibile emettere una fattura contenente resi"));
        return false;
    }
    if (storno) {
        // A void takes back what this sale holds, never more, at the price
        // it was sold at: anything else would be a return made without the
        // return mode.
        if (const QString avviso = prezzoStorno(r); !avviso.isEmpty()) {
            notifica(avviso);
            return false;
        }
        r.storno = true;
    }
    if (r.quantita < 0) {
        if (const QString piatto = piattoToltoDalConto(righeConRiga(m_righe, riga, r)); !piatto.isEmpty()) {
            notifica(avvisoPiattoDelTavolo(piatto));
            // Nothing stays armed: the void would wait through the payment
            // for the next customer's first article, and a second ENTER would
            // sell the dish.
            setModo(ModoVendita::Storno, false);
            editor = EditorRiga{};
            return false;
        }
    }

    r.totale = totaleRiga(r.quantita, r.prezzo, r.sconto);
    // On an RT register goods go back only as a return against a receipt.
    if (gModoRT && !resoRT) {
        if (const QString avviso = resoFuoriScontrino(righeConRiga(m_righe, riga, r)); !avviso.isEmpty()) {
            notifica(avviso);
            return false;
        }
    }
    if (storno) {
        // Nor does it give back a discount, a card's payment or a gift:
        // the sale may go below zero only by its returns. The offers are
        // worked out again with the void in.
        Currency resi;
        for (const RigaVendita& x : m_righe)
            if (x.tipo == TipoRiga::Articolo && !x.storno && x.totale < Currency()) resi += x.totale;
        const std::vector<RigaVendita> prima = m_righe;
        m_righe.push_back(r);
        Totalizza(true);
        const bool negativo = totaleRighe(m_righe) < resi;
        // Nor may it leave a discount on goods no longer sold: with a card's
        // top-up beside them the total stays above zero, but the card would
        // be loaded with what the discount took.
        const bool scoperto = !scontoScoperto().isZero();
        m_righe = prima;
        Totalizza(true);
        if (negativo) {
            notifica(Traduci(
                QStringLiteral("Storno non possibile: il totale della vendita diventerebbe negativo")));
            return false;
        }
        if (scoperto) {
            notifica(Traduci(QStringLiteral(
                "Storno non possibile: lo sconto sul subtotale supererebbe la merce della vendita")));
            return false;
        }
    }
    // Returned goods never pay for a card's top-up: the card would hold
    // money the till never took.
    if (r.totale < Currency() || rigaRicarica(r)) {
        const std::vector<RigaVendita> senza = m_righe;
        m_righe = righeConRiga(m_righe, riga, r);
        Totalizza(true);
        const bool scoperta = !ricaricaScoperta().isZero();
        m_righe = senza;
        Totalizza(true);
        if (scoperta) {
            notifica(Traduci(QStringLiteral(
                "Riga non ammessa: con la ricarica di una carta il totale della vendita non può scendere sotto "
                "la ricarica")));
            return false;
        }
    }
    const Currency prima = riga >= 1 && riga <= numeroRighe() ? m_righe[static_cast<size_t>(riga - 1)].totale
                                                                : Currency();
    if (!totaleAmmesso(m_totale - prima + r.totale)) return false;
    // In the packages frame a row is the use of one of the customer's
    // packages: an article she never bought as a package would be given away.
    if (pacchettiVisibili && riga < 1) {
        QString codPV, cliente;
        if (const qsizetype barra = m_cliente.chiave.indexOf(QLatin1Char('|')); m_cliente.scelto && barra >= 0) {
            codPV = m_cliente.chiave.left(barra);
            cliente = m_cliente.chiave.mid(barra + 1);
        }
        if (!pacchettoAcquistato(m_conn, codPV, cliente, r.codice)) {
            notifica(Traduci(QStringLiteral("Articolo non presente nei pacchetti del cliente")));
            return false;
        }
    }
    const bool compensa = pacchettiVisibili && riga < 1;
    if (pacchettiVisibili) r.pacchetto = true;
    RigaVendita compensazione;
    if (compensa) {
        compensazione = r;
        compensazione.tipo = TipoRiga::Compensazione;
        compensazione.quantita = -r.quantita;
        compensazione.totale = -r.totale;
        compensazione.descrizione = Traduci(QStringLiteral("pagato con documento precedente"));
        compensazione.desBreve = Traduci(QStringLiteral("pagato con doc. prec."));
        compensazione.pacchetto = true;
        compensazione.servizio = false;
    }
    const QString suDisplay = r.desBreve.isEmpty() ? r.descrizione : r.desBreve;
    const Currency totaleRiga = r.totale;
    inserisci(riga, std::move(r));
    if (compensa) m_righe.push_back(std::move(compensazione));

    if (!gModoRT) impostaReso(false);
    setModo(ModoVendita::Storno, false);
    Totalizza(false);
    // Goods returned or priced lower after a card paid: the card pays no
    // more than the sale now owes.
    if (limitaCarte()) Totalizza(false);
    // The customer's pole display: the row and the sale so far.
    if (gDisplaySeriale && serviziDopoSalvataggio().displaySeriale)
        serviziDopoSalvataggio().displaySeriale(
            rigaDisplayArticolo(suDisplay, Format(totaleRiga, gFormatoValuta)),
            Traduci(QStringLiteral("SUBTOTALE")) + QStringLiteral(": ") + Format(m_totale, gFormatoValuta));
    return true;
}

// ---------------------------------------------------------------- keys

void Vendita::stSubt_Click() {
    if (m_righe.empty()) return;
    RigaVendita r;
    r.tipo = TipoRiga::Subtotale;
    // What the code box holds, when it could be an article's code at all
    // (RV_CODART holds 20 characters).
    if (const QString codice = services::trimBlanks(editor.codice); codice.size() <= 20) r.codice = codice;
    r.descrizione = Traduci(QStringLiteral("SUBTOTALE"));
    r.desBreve = r.descrizione;
    m_righe.push_back(std::move(r));
    Totalizza(false);
}

int Vendita::ultimaRigaImmessa() const {
    // An offer's row is the totals' own, placed after its group's last row.
    for (int n = numeroRighe(); n > 0; --n)
        if (m_righe[static_cast<size_t>(n - 1)].tipo != TipoRiga::Offerta) return n;
    return 0;
}

int Vendita::ultimaRigaArticolo() const {
    const int n = ultimaRigaImmessa();
    return n > 0 && m_righe[static_cast<size_t>(n - 1)].tipo == TipoRiga::Articolo ? n : 0;
}

bool Vendita::rigaRicarica(const RigaVendita& r) const {
    return r.tipo == TipoRiga::Articolo && codiceCarta(r.codice);
}

QString Vendita::avvisoPiattoDelTavolo(const QString& piatto) const {
    // A held bill taken back was issued: its table no longer owes the dish.
    if (mIDTavolo <= 0)
        return Traduci(QStringLiteral("%1 è nel conto già emesso del tavolo %2: non si toglie dalla vendita."))
            .arg(piatto, QString::number(std::max(mNumeroTavolo, 0)));
    return Traduci(QStringLiteral("%1 è nel conto del tavolo %2: per toglierlo dal conto toglierlo dalla "
                                  "comanda del tavolo (TAVOLI, \"modifica comanda\", \"storno\") e chiedere "
                                  "di nuovo il \"conto\"."))
        .arg(piatto, QString::number(std::max(mNumeroTavolo, 0)));
}

QString Vendita::avvisoModificaRiga(const RigaVendita& r, bool prezzo) const {
    if (rigaVoucher(r)) return Traduci(QStringLiteral("La riga del buono di reso non si può modificare"));
    if (r.storno)
        return Traduci(QStringLiteral(
            "La riga di storno non si può modificare: per stornare altri pezzi ripetere lo storno"));
    // A new price is what the card loads; more pieces would be charged
    // and loaded once.
    if (rigaRicarica(r) && !prezzo) return avvisoRicaricaUna();
    return QString();
}

QString Vendita::prezzoStorno(RigaVendita& r) const {
    const QString assente = Traduci(QStringLiteral("Articolo non presente nella vendita"));
    if (r.codice.isEmpty()) return assente;
    // The pieces sold of the article, by price and discount; a row given
    // away was not paid for and is not taken back.
    struct Venduti {
        Currency prezzo;
        double sconto = 0;
        double pezzi = 0;
        size_t ultima = 0;
    };
    std::vector<Venduti> venduti;
    std::vector<double> tolti; // pieces already voided or returned, in order
    std::vector<std::pair<Currency, double>> prezziTolti;
    const auto trova = [&venduti](Currency prezzo, double sconto) {
        return std::find_if(venduti.begin(), venduti.end(),
                            [&](const Venduti& v) { return v.prezzo == prezzo && v.sconto == sconto; });
    };
    for (size_t i = 0; i < m_righe.size(); ++i) {
        const RigaVendita& x = m_righe[i];
        if (!x.articolo() || x.tipo == TipoRiga::Omaggio || rigaVoucher(x) || x.codice != r.codice ||
            x.spec1 != r.spec1 || x.spec2 != r.spec2)
            continue;
        if (x.quantita < 0) {
            tolti.push_back(-x.quantita);
            prezziTolti.emplace_back(x.prezzo, x.sconto);
            continue;
        }
        const bool regalata = i + 1 < m_righe.size() && m_righe[i + 1].tipo == TipoRiga::Omaggio;
        if (x.quantita == 0 || regalata) continue;
        auto v = trova(x.prezzo, x.sconto);
        if (v == venduti.end()) v = venduti.insert(venduti.end(), Venduti{x.prezzo, x.sconto});
        v->pezzi += x.quantita;
        v->ultima = i;
    }
    // What went back already is taken from its own price first, the rest
    // from the latest rows.
    double altrove = 0;
    for (size_t k = 0; k < tolti.size(); ++k) {
        double q = tolti[k];
        if (auto v = trova(prezziTolti[k].first, prezziTolti[k].second); v != venduti.end()) {
            const double preso = std::min(q, v->pezzi);
            v->pezzi -= preso;
            q -= preso;
        }
        altrove += q;
    }
    std::sort(venduti.begin(), venduti.end(),
              [](const Venduti& a, const Venduti& b) { return a.ultima > b.ultima; });
    for (Venduti& v : venduti) {
        const double preso = std::min(altrove, v.pezzi);
        v.pezzi -= preso;
        altrove -= preso;
    }
    const double chiesti = -r.quantita;
    for (const Venduti& v : venduti)
        if (v.pezzi + 1e-9 >= chiesti) {
            r.prezzo = v.prezzo;
            r.sconto = v.sconto;
            return QString();
        }
    return assente;
}

void Vendita::impostaQuantitaUltima(const QString& testo) {
    const int n = ultimaRigaArticolo();
    if (services::trimBlanks(testo).isEmpty()) return;
    // X changes the row before it: typed first, the quantity would be lost
    // without a word and the next article sold as one.
    if (n == 0) {
        notifica(Traduci(QStringLiteral("Inserire prima l'articolo, poi la quantità e premere X")));
        return;
    }
    if (!testoNumerico(testo)) {
        notifica(Traduci(QStringLiteral("Quantità non valida: digitare la quantità in cifre")));
        return;
    }
    const double quantita = LeggiNumero(testo);
    if (quantita == 0) return;
    RigaVendita& r = m_righe[static_cast<size_t>(n - 1)];
    if (const QString avviso = avvisoModificaRiga(r, false); !avviso.isEmpty()) {
        notifica(avviso);
        return;
    }
    // A returned row stays a returned row.
    const double nuova = r.quantita < 0 ? -std::fabs(quantita) : quantita;
    const QString limite = controllaRiga(nuova, r.prezzo.toDouble(), r.sconto);
    if (!limite.isEmpty()) {
        notifica(limite);
        return;
    }
    const Currency totale = totaleRiga(nuova, r.prezzo, r.sconto);
    if (!totaleAmmesso(m_totale - r.totale + totale)) return;
    RigaVendita cambiata = r;
    cambiata.quantita = nuova;
    cambiata.totale = totale;
    if (const QString piatto = piattoToltoDalConto(righeConRiga(m_righe, n, cambiata)); !piatto.isEmpty()) {
        notifica(avvisoPiattoDelTavolo(piatto));
        return;
    }
    // Nor does it take more pieces of it here: the kitchen would never hear
    // of them. Another piece sold at the till is a row of its own.
    if (r.pezziTavolo > 0 && std::llround(nuova * 1000.0) != std::llround(r.pezziTavolo * 1000.0)) {
        notifica(avvisoPiattoDelTavolo(r.desBreve.isEmpty() ? r.descrizione : r.desBreve) + QLatin1Char(' ') +
                 Traduci(QStringLiteral("Un pezzo in più si vende su una riga nuova.")));
        return;
    }
    if (const QString avviso = avvisoResiRT(*this, righeConRiga(m_righe, n, cambiata)); !avviso.isEmpty()) {
        notifica(avviso);
        return;
    }
    r.quantita = nuova;
    r.totale = totale;
    editorComeRiga(r);
    Totalizza(false);
}

void Vendita::editorComeRiga(const RigaVendita& r) {
    // The editor strip still shows the row the key has just changed: it
    // shows it as it now stands.
    if (editor.desBreve != r.desBreve || editor.descrizione != r.descrizione) return;
    editor.quantita = CStr(r.quantita);
    editor.prezzo = importo(r.prezzo);
}

bool Vendita::totaleAmmesso(Currency totale) {
    const QString limite = controllaTotale(totale);
    if (limite.isEmpty()) return true;
    notifica(limite);
    return false;
}

bool Vendita::cmdKeyNum_Click(int indice) {
    const auto rifiuta = [this](const QString& avviso) {
        notifica(avviso);
        return false;
    };
    if (indice == 14) {
        const QString testo = services::trimBlanks(input);
        const int n = ultimaRigaImmessa();
        RigaVendita* ultima = n == 0 ? nullptr : &m_righe[static_cast<size_t>(n - 1)];
        if (testo.isEmpty() || !ultima ||
            !(ultima->tipo == TipoRiga::Subtotale || ultima->tipo == TipoRiga::Articolo))
            return rifiuta(Traduci(QStringLiteral("Inserire il prezzo per l'ultima riga e premere €")));
        if (!testoNumerico(testo))
            return rifiuta(Traduci(QStringLiteral("Importo non valido: digitare l'importo in cifre")));
        if (const QString avviso = avvisoModificaRiga(*ultima, true); !avviso.isEmpty())
            return rifiuta(avviso);
        const double digitato = ImportoDigitato(testo);
        const QString limite = ultima->tipo == TipoRiga::Subtotale
                                   ? controllaImporto(digitato)
                                   : controllaRiga(ultima->quantita, digitato, ultima->sconto);
        if (!limite.isEmpty()) return rifiuta(limite);
        const Currency valore = alCentesimo(importoDigitato(testo));
        if (ultima->tipo == TipoRiga::Subtotale) {
            const Currency sconto = valore < Currency() ? valore : -valore;
            // At most what the subtotal holds, cards' top-ups left out: a
            // discount never gives money back nor loads a card for free. And
            // at most the goods it is shared over, so that no department
            // falls below zero.
            Currency scontabile = ultima->prezzo;
            for (const RigaVendita& r : m_righe)
                if (rigaRicarica(r)) scontabile -= r.totale;
            scontabile = std::max(std::min(scontabile, m_riparto.basi.at(static_cast<size_t>(n - 1))), Currency());
            if (-sconto > scontabile)
                return rifiuta(Traduci(QStringLiteral(
                                   "Sconto non ammesso: lo sconto non può superare il subtotale di €")) +
                               QLatin1Char(' ') + importo(scontabile));
            if (!totaleAmmesso(m_totale - ultima->importoSconto + sconto)) return false;
            ultima->importoSconto = sconto;
        } else {
            if (rigaRicarica(*ultima))
                if (const QString avviso = avvisoImportoRicarica(valore); !avviso.isEmpty())
                    return rifiuta(avviso);
            const Currency totale = totaleRiga(ultima->quantita, valore, ultima->sconto);
            if (!totaleAmmesso(m_totale - ultima->totale + totale)) return false;
            RigaVendita cambiata = *ultima;
            cambiata.prezzo = valore;
            cambiata.totale = totale;
            if (const QString avviso = avvisoResiRT(*this, righeConRiga(m_righe, n, cambiata));
                !avviso.isEmpty())
                return rifiuta(avviso);
            ultima->prezzo = valore;
            ultima->totale = totale;
            editorComeRiga(*ultima);
        }
        input.clear();
        Totalizza(false);
    } else if (indice == 15) {
        const QString testo = services::trimBlanks(input);
        if (testo.isEmpty()) {
            if (m_righe.empty()) return false;
            mAttesaQuantita = true;
            guida = Traduci(QStringLiteral("Inserire la quantità per l'ultima riga immessa"));
        } else {
            impostaQuantitaUltima(testo);
            input.clear();
        }
    }
    return true;
}

void Vendita::cmdDes_Click() {
    const QString testo = services::trimBlanks(input);
    if (testo.isEmpty()) return;
    const bool righeDescrittive =
        LeggiIni(QStringLiteral("ABILITARIGHEDESCRITTIVE"), QStringLiteral("0"), QStringLiteral("CONFIG")) ==
            QLatin1String("1") ||
        QFile::exists(gDataPath + QStringLiteral("abilitarighedescrittive"));
    if (righeDescrittive) {
        RigaVendita r;
        r.tipo = TipoRiga::Commento;
        r.descrizione = testo;
        r.desBreve = testo;
        m_righe.push_back(std::move(r));
    } else if (const int n = ultimaRigaImmessa(); n > 0) {
        RigaVendita& ultima = m_righe[static_cast<size_t>(n - 1)];
        // The save knows a voucher's row by its text.
        if (rigaVoucher(ultima)) {
            notifica(avvisoModificaRiga(ultima, true));
            return;
        }
        ultima.descrizione = testo;
        ultima.desBreve = testo;
    } else {
        return;
    }
    input.clear();
    Totalizza(false);
}

bool Vendita::tastoRapido(const TastoRapido& tasto, double quantita) {
    if (tasto.codice == kCommento) {
        const QString testo = tasto.descrizione.isEmpty() ? tasto.descBreve : tasto.descrizione;
        RigaVendita r;
        r.tipo = TipoRiga::Commento;
        r.descrizione = testo;
        r.desBreve = testo;
        m_righe.push_back(std::move(r));
        Totalizza(false);
        return true;
    }
    editor = EditorRiga{};
    if (!tasto.codice.isEmpty()) {
        editor.codice = tasto.codice;
        if (!txCodice_LostFocus()) return false;
    } else {
        editor.descrizione = tasto.descrizione.isEmpty() ? tasto.descBreve : tasto.descrizione;
        editor.desBreve = tasto.descBreve.isEmpty() ? editor.descrizione : tasto.descBreve;
        editor.prezzoListino = importo(tasto.prezzo);
    }
    // The key was set up with its own price and department.
    if (!tasto.prezzo.isZero()) editor.prezzo = importo(tasto.prezzo);
    if (tasto.reparto >= 0 && tasto.reparto <= 7) editor.reparto = tasto.reparto;
    editor.quantita = CStr(quantita);
    // An article in sizes or colours waits in the editor for them.
    if (!varianteIndicata()) return false;
    if (!UpdateRow(-1)) return false;
    editor.codice.clear();
    return true;
}

bool Vendita::venditaReparto(int n) {
    if (n < 0 || n > 7 || m_reparti.at(static_cast<size_t>(n)).libero) return false;
    const QString testo = services::trimBlanks(input);
    if (!testo.isEmpty() && !testoNumerico(testo)) {
        notifica(Traduci(QStringLiteral("Importo non valido: digitare l'importo in cifre")));
        return false;
    }
    // A price typed without decimals is in hundredths where the workstation
    // is set so, at these keys as at the payment keys.
    const QString limite = controllaRiga(1, ImportoDigitato(testo), 0);
    if (!limite.isEmpty()) {
        notifica(limite);
        return false;
    }
    const Currency prezzo = alCentesimo(Currency::fromDouble(ImportoDigitato(testo)));
    if (prezzo <= Currency()) {
        guida = Traduci(QStringLiteral("Inserire il prezzo e premere il reparto"));
        input.clear();
        return false;
    }
    const RepartoVendita& rep = m_reparti.at(static_cast<size_t>(n));
    editor = EditorRiga{};
    editor.descrizione = rep.nome;
    editor.desBreve = rep.nome;
    editor.quantita = QStringLiteral("1");
    editor.prezzo = importo(prezzo);
    editor.prezzoListino = editor.prezzo;
    editor.sconto = QStringLiteral("0");
    editor.reparto = n;
    editor.codIva = rep.codIva;
    guida.clear();
    input.clear();
    return UpdateRow(-1);
}

bool Vendita::omaggio() {
    const int n = ultimaRigaArticolo();
    if (n == 0) return false;
    const RigaVendita& prec = m_righe[static_cast<size_t>(n - 1)];
    // The gift cancels what the row charged; a row that charged nothing, or
    // gave back, would be paid out.
    if (rigaVoucher(prec) || rigaRicarica(prec) || prec.totale <= Currency()) {
        notifica(Traduci(QStringLiteral("Si può dare in omaggio solo un articolo venduto")));
        return false;
    }
    RigaVendita r;
    r.tipo = TipoRiga::Omaggio;
    r.descrizione = kOmaggio;
    r.desBreve = kOmaggioBreve;
    r.quantita = 1;
    r.prezzo = -prec.totale;
    r.totale = r.prezzo;
    r.prezzoListino = r.prezzo;
    r.reparto = prec.reparto;
    r.nomeReparto = prec.nomeReparto;
    r.codIva = prec.codIva;
    // Right after the row it gives away, before an offer's row.
    m_righe.insert(m_righe.begin() + n, std::move(r));
    Totalizza(false);
    return true;
}

void Vendita::azzera() {
    m_righe.clear();
    editor = EditorRiga{};
    input.clear();
    guida.clear();
    m_modi = {};
    pacchettiVisibili = false;
    mIDOrdine = 0;
    mTavolo.clear();
    mCodiceFiscale.clear();
    mCodiceLotteria.clear();
    mAttesaLotteria = false;
    mAttesaQuantita = false;
    mImportoCouponResto = Currency();
    mIDScontrinoReso = 0;
    rScontrino = rChiusura = rData = 0;
    mIDSospesa = 0;
    mPresaSospesa = QDateTime();
    mIDTavolo = 0;
    mNumeroTavolo = -1;
    Totalizza(false);
}

void Vendita::azzeraPerTavolo() {
    const std::array<bool, 7> modi = m_modi;
    const bool pacchetti = pacchettiVisibili;
    const QString tavolo = mTavolo;
    const QString lotteria = mCodiceLotteria;
    const bool attesaLotteria = mAttesaLotteria;
    const QString guidaLotteria = mAttesaLotteria ? guida : QString();
    const int32_t resoRif = mIDScontrinoReso;
    const int32_t scontrino = rScontrino, chiusura = rChiusura, data = rData;
    azzera();
    m_modi = modi;
    setModo(ModoVendita::Fattura, false);
    setModo(ModoVendita::NonFiscale, false);
    pacchettiVisibili = pacchetti;
    mTavolo = tavolo;
    mCodiceLotteria = lotteria;
    mAttesaLotteria = attesaLotteria;
    guida = guidaLotteria;
    mIDScontrinoReso = resoRif;
    rScontrino = scontrino;
    rChiusura = chiusura;
    rData = data;
}

void Vendita::caricaRighe(std::vector<RigaVendita> righe) {
    for (RigaVendita& r : righe) m_righe.push_back(std::move(r));
    Totalizza(false);
}

// ---------------------------------------------------------------- the input

bool Vendita::cmdEnter_Click() {
    const QString testo = services::trimBlanks(input);

    if (mAttesaLotteria) {
        // The receipt-lottery code: eight letters or digits, kept in upper case.
        const QString codice = testo.toUpper();
        static const QRegularExpression forma(QStringLiteral("^[A-Z0-9]{8}$"));
        mAttesaLotteria = false;
        guida.clear();
        input.clear();
        if (!forma.match(codice).hasMatch()) {
            notifica(Traduci(QStringLiteral("Codice lotteria non valido")));
            return false;
        }
        mCodiceLotteria = codice;
        return true;
    }
    if (mAttesaQuantita) {
        mAttesaQuantita = false;
        guida.clear();
        input.clear();
        impostaQuantitaUltima(testo);
        return true;
    }
    // Nothing typed: an article waiting in the editor (for its size or
    // colour, picked by touch) is confirmed, as Enter in the code box would.
    if (testo.isEmpty()) return articoloInAttesa() && confermaEditor();

    if (!gPrefissoFidelity.isEmpty() && testo.startsWith(gPrefissoFidelity)) {
        input.clear();
        m_azioni->cercaCliente(testo);
        return true;
    }
    if (codiceCarta(testo)) {
        input.clear();
        inputCarta(testo);
        return true;
    }
    if (!gPrefissoBuoniReso.isEmpty() && testo.startsWith(gPrefissoBuoniReso)) {
        input.clear();
        inputBuono(testo);
        return true;
    }
    if (testo.size() == 16) {
        // A personal tax code for this sale's receipt; an article code of
        // 16 characters with a valid check letter is not plausible.
        static const QRegularExpression forma(
            QStringLiteral("^[A-Z]{6}[0-9LMNPQRSTUV]{2}[A-Z][0-9LMNPQRSTUV]{2}[A-Z][0-9LMNPQRSTUV]{3}[A-Z]$"));
        QString cf = testo.toUpper();
        if (forma.match(cf).hasMatch() && ControllaCodiceFiscale(cf).isEmpty()) {
            mCodiceFiscale = cf;
            input.clear();
            return true;
        }
    }

    editor = EditorRiga{};
    editor.codice = testo;
    input.clear();
    // A code refused leaves nothing behind: no later row (a subtotal takes
    // the code box) carries it.
    if (!txCodice_LostFocus()) {
        editor = EditorRiga{};
        return false;
    }
    return confermaEditor();
}

bool Vendita::articoloInAttesa() const {
    return !services::trimBlanks(editor.codice).isEmpty() && !editor.descrizione.isEmpty() &&
           !codiceCarta(services::trimBlanks(editor.codice));
}

bool Vendita::confermaEditor() {
    if (!varianteIndicata()) return false;
    if (!UpdateRow(-1)) {
        editor = EditorRiga{};
        return false;
    }
    // The code box is empty again for the next code.
    editor.codice.clear();
    return true;
}

bool Vendita::ricaricaCompilata(const QString& codice) const {
    return codiceCarta(codice) && services::trimBlanks(editor.codice) == codice && !editor.descrizione.isEmpty();
}

void Vendita::inputCarta(const QString& codice) {
    // A card this sale already takes from is read again: what it took goes,
    // and it takes what it holds now (spent elsewhere since, or refused by
    // the save, it leaves the rest to another payment). The payments taken
    // stand: the card pays what is due after them.
    if (togliCarta(codice)) Totalizza(true);
    if (daPagare().isZero()) {
        editor = EditorRiga{};
        if (!m_azioni->ricaricaCarta(codice)) {
            editor = EditorRiga{};
            return;
        }
        // The dialog filled the editor; the card code is the row's code.
        editor.codice = codice;
        if (UpdateRow(-1)) editor = EditorRiga{};
        return;
    }
    if (daPagare() < Currency()) {
        notifica(Traduci(QStringLiteral("La carta non paga una vendita dal totale negativo")));
        return;
    }
    mSelezioneDaCard = true;
    m_azioni->selezionaClienteCard(codice);
    mSelezioneDaCard = false;
    const Currency dovuto = daPagare();
    const Currency usato = std::min(LeggiResiduoCard(m_conn, codice), dovuto);
    if (usato <= Currency()) {
        notifica(Traduci(QStringLiteral("Credito della carta esaurito")));
        return;
    }
    RigaVendita commento;
    commento.tipo = TipoRiga::Commento;
    commento.descrizione = kUsoCarta;
    commento.desBreve = kUsoCarta;
    m_righe.push_back(std::move(commento));
    RigaVendita carta;
    carta.tipo = TipoRiga::PagamentoCarta;
    carta.codice = codice;
    carta.descrizione = Traduci(QStringLiteral("SUBTOTALE"));
    carta.desBreve = carta.descrizione;
    carta.importoSconto = -usato;
    m_righe.push_back(std::move(carta));
    Totalizza(true);
    if (daPagare().isZero()) m_azioni->pagamento(0);
}

bool Vendita::togliCarta(const QString& codice) {
    bool tolta = false;
    for (size_t i = 0; i < m_righe.size();) {
        if (m_righe[i].tipo != TipoRiga::PagamentoCarta || m_righe[i].codice != codice) {
            ++i;
            continue;
        }
        // With the comment row that announces it.
        const bool commento = i > 0 && m_righe[i - 1].tipo == TipoRiga::Commento &&
                              m_righe[i - 1].descrizione == kUsoCarta;
        const size_t da = commento ? i - 1 : i;
        m_righe.erase(m_righe.begin() + static_cast<std::ptrdiff_t>(da),
                      m_righe.begin() + static_cast<std::ptrdiff_t>(i + 1));
        i = da;
        tolta = true;
    }
    return tolta;
}

bool Vendita::buonoNellaVendita(int64_t numero) const {
    for (const RigaVendita& r : m_righe)
        if (rigaVoucher(r) && static_cast<int64_t>(LeggiNumero(r.numeroBuono)) == numero) return true;
    for (size_t i = 1; i < mPagRif.size(); ++i)
        if (mPagTipi[i] == tipoPagamentoBuonoReso() && mPagRif[i] == numero) return true;
    return false;
}

bool Vendita::togliBuono(int64_t numero) {
    const auto prima = m_righe.size();
    std::erase_if(m_righe, [numero](const RigaVendita& r) {
        return rigaVoucher(r) && static_cast<int64_t>(LeggiNumero(r.numeroBuono)) == numero;
    });
    if (m_righe.size() != prima) {
        Totalizza(false);
        return true;
    }
    bool tolto = false;
    Currency tolti;
    for (size_t i = mPagImporti.size(); i-- > 1;) {
        if (i >= mPagTipi.size() || i >= mPagRif.size() || mPagTipi[i] != tipoPagamentoBuonoReso() ||
            mPagRif[i] != numero)
            continue;
        const auto at = [i](auto& v) {
            if (i < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        };
        tolti += mPagImporti[i];
        at(mPagImporti);
        at(mPagTipi);
        at(mPagRif);
        at(mPagDescrizioni);
        tolto = true;
    }
    if (!tolto) return false;
    m_pagato -= tolti;
    m_resto = m_pagato >= m_totale ? m_pagato - m_totale : Currency();
    return true;
}

void Vendita::inputBuono(const QString& codice) {
    // prefix, the voucher number in nine digits, the EAN-13 check digit
    const QString cifre = codice.mid(gPrefissoBuoniReso.size());
    QString ean = codice;
    const bool valido = cifre.size() == 10 && VerificaEan13(ean);
    const int64_t numero = valido ? static_cast<int64_t>(Val(cifre.left(9))) : 0;
    if (numero < 1) {
        notifica(QStringLiteral("Inserire un numero di buono valido"));
        return;
    }
    if (buonoNellaVendita(numero)) {
        notifica(QStringLiteral("Buono già utilizzato"));
        return;
    }

    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT TV_NUMDOC, TV_STATO, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                                          "WHERE TV_CODPV=? AND TV_TIPODOC='B' AND TV_NUMDOC=? AND TV_RIFNUMDOC IS NULL "
                                          "ORDER BY CASE WHEN "
                                          "TV_STATO='U' THEN 1 ELSE 0 END, TV_DATDOC DESC"),
                           m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           {gCodPV, static_cast<qlonglong>(numero)}))
        return;
    if (rs.eof()) {
        notifica(QStringLiteral("Buono non trovato"));
        return;
    }
    if (rs.text("TV_STATO") == QLatin1String("U")) {
        notifica(QStringLiteral("Buono già utilizzato"));
        return;
    }
    const Currency valore = -rs.currency("TV_TOTALEDOCUMENTO");
    rs.close();

    const auto tipoDocumento = [this] {
        if (modo(ModoVendita::Fattura)) return QStringLiteral("F");
        return gRicevutaFiscale ? QStringLiteral("R") : QStringLiteral("S");
    };
    if (valore < daPagare()) {
        aggiungiPagamento(valore, tipoPagamentoBuonoReso(), static_cast<int32_t>(numero),
                          Traduci(QStringLiteral("Uso buono €")));
        return;
    }
    // A voucher worth what is due, or more, enters the sale as a row.
    editor = EditorRiga{};
    editor.descrizione = prefissoVoucher() + importo(valore);
    editor.desBreve = editor.descrizione;
    editor.prezzo = importo(valore);
    editor.prezzoListino = QString::number(numero);
    // The return mode only makes the voucher's row negative: on RT it would
    // otherwise stay on and make the next article typed a return.
    const bool resoPrima = modo(ModoVendita::Reso);
    setModo(ModoVendita::Reso, true);
    const PagamentiPrima prima = pagamentiPrima();
    const bool presa = UpdateRow(-1);
    if (gModoRT || !presa) setModo(ModoVendita::Reso, resoPrima);
    if (!presa) return;
    avvisaPagamentiAnnullati(prima, QStringLiteral("Buono di reso inserito come riga della vendita"));
    if (m_totale < Currency())
        m_azioni->emettiBuono();
    else if (m_totale.isZero())
        m_azioni->salvaVendita(tipoDocumento());
}

void Vendita::aggiungiPagamento(Currency valore, int32_t tipo, int32_t rif, const QString& descrizione) {
    mPagImporti.push_back(valore);
    mPagTipi.push_back(tipo);
    mPagRif.push_back(rif);
    mPagDescrizioni.push_back(descrizione);
    m_pagato += valore;
    m_resto = m_pagato >= m_totale ? m_pagato - m_totale : Currency();
}

Vendita::StatoPagamenti Vendita::statoPagamenti() const {
    return {m_righe, mPagImporti, mPagTipi, mPagRif, mPagDescrizioni, m_pagato, m_resto, mImportoCouponResto};
}

void Vendita::ripristinaPagamenti(const StatoPagamenti& stato) {
    m_righe = stato.righe;
    Totalizza(true);
    mPagImporti = stato.importi;
    mPagTipi = stato.tipi;
    mPagRif = stato.rif;
    mPagDescrizioni = stato.descrizioni;
    m_pagato = stato.pagato;
    m_resto = stato.resto;
    mImportoCouponResto = stato.coupon;
}

void Vendita::avvisaPagamentiAnnullati(const PagamentiPrima& prima, const QString& motivo) {
    if (prima.linee <= 1 || mPagImporti.size() > 1) return;
    notifica(Traduci(motivo) + QStringLiteral(": ") +
             Traduci(QStringLiteral("i pagamenti già registrati sono stati annullati")) + QStringLiteral(" (€ ") +
             importo(prima.pagato) + QStringLiteral(")."));
}

QString Vendita::testoDaPagare() const {
    if (mPagImporti.size() > 1 && m_pagato >= m_totale) return QString();
    return importo(daPagare());
}

QString Vendita::testoTotale() const { return importo(m_totale); }

QString Vendita::testoSconto() const { return m_sconto.isZero() ? QStringLiteral("0") : importo(m_sconto); }

// ---------------------------------------------------------------- the customer

void Vendita::impostaCliente(const ClienteVendita& cliente) {
    const PagamentiPrima prima = pagamentiPrima();
    m_cliente = cliente;
    if (!m_cliente.scelto) m_cliente = ClienteVendita{};
    riprezzaRighe();
    avvisaPagamentiAnnullati(prima, QStringLiteral("Cliente cambiato e prezzi ricalcolati"));
}

void Vendita::riprezzaRighe() {
    for (size_t i = 0; i < m_righe.size(); ++i) {
        RigaVendita& r = m_righe[i];
        if (r.tipo != TipoRiga::Articolo && r.tipo != TipoRiga::Compensazione) continue;
        if (r.codice.isEmpty()) continue;
        db::Recordset rs;
        QString codice = r.codice;
        if (!services::cercaArticoloSilenzioso(m_conn, rs, codice, Clock::today())) continue;
        if (!m_cliente.scelto) {
            const PrezzoCliente p = prezzoPerCliente(rs, r.prezzoListino, 0, !r.etichetta);
            r.prezzo = alCentesimo(p.prezzo);
            r.sconto = 0;
            r.puntiUnita = 0;
        } else if (!m_cliente.conCard) {
            // The customer's discount replaces a smaller one; prices stay.
            if (m_cliente.sconto < r.sconto) r.sconto = m_cliente.sconto;
            r.puntiUnita = 0;
        } else {
            const PrezzoCliente p =
                prezzoPerCliente(rs, mSelezioneDaCard ? r.prezzo : r.prezzoListino, r.sconto, !r.etichetta);
            r.prezzo = alCentesimo(p.prezzo);
            r.sconto = p.sconto;
            r.puntiUnita = p.punti;
        }
        r.totale = totaleRiga(r.quantita, r.prezzo, r.sconto);
    }
    // A gift row keeps cancelling the row it follows.
    for (size_t i = 1; i < m_righe.size(); ++i)
        if (m_righe[i].tipo == TipoRiga::Omaggio) {
            m_righe[i].prezzo = -m_righe[i - 1].totale;
            m_righe[i].totale = m_righe[i].prezzo;
        }
    Totalizza(false);
    // Lower prices may leave a subtotal discount above the goods it was
    // taken on: it follows them down. A card that paid the old prices pays
    // no more than the new ones come to: the rest stays on the card.
    if (limitaSconti()) Totalizza(false);
    if (limitaCarte()) Totalizza(false);
}

Currency Vendita::cartaScoperta() const {
    Currency carte;
    for (const RigaVendita& r : m_righe)
        if (r.tipo == TipoRiga::PagamentoCarta) carte -= r.importoSconto;
    if (!(carte > Currency()) || !(m_totale < Currency())) return Currency();
    // What is owed without the cards is the total plus what they paid: the
    // cards may bring it down to zero, and no lower. Below zero by returned
    // goods, the cards pay nothing of it.
    return std::min(carte, -m_totale);
}

Currency Vendita::scontoScoperto() const {
    Currency scoperto;
    for (const Currency& c : m_riparto.scoperti) scoperto += c;
    return scoperto;
}

Currency Vendita::ricaricaScoperta() const {
    Currency ricariche;
    for (const RigaVendita& r : m_righe)
        if (rigaRicarica(r)) ricariche += r.totale;
    if (!(ricariche > Currency())) return Currency();
    // The goods rows' shares, top-ups included, once the discounts are
    // shared out. Card payments and return vouchers are payments, value the
    // customer brought, and stay out.
    Currency incasso;
    for (size_t i = 0; i < m_quote.size() && i < m_righe.size(); ++i)
        if (m_quote[i] && !rigaVoucher(m_righe[i])) incasso += *m_quote[i];
    return incasso < ricariche ? ricariche - incasso : Currency();
}

bool Vendita::limitaSconti() {
    // Each discount comes down to the goods it is shared over, the earliest
    // first: lowering one leaves more goods under the later ones.
    Currency tolto;
    for (size_t giro = 0; giro <= m_righe.size(); ++giro) {
        const std::vector<Currency>& scoperti = m_riparto.scoperti;
        const auto s = std::find_if(scoperti.begin(), scoperti.end(), [](Currency c) { return c > Currency(); });
        if (s == scoperti.end() || static_cast<size_t>(s - scoperti.begin()) >= m_righe.size()) break;
        RigaVendita& r = m_righe[static_cast<size_t>(s - scoperti.begin())];
        const Currency meno = std::min(*s, -r.importoSconto);
        if (meno <= Currency()) break;
        r.importoSconto += meno;
        tolto += meno;
        Totalizza(true);
    }
    if (tolto.isZero()) return false;
    notifica(Traduci(QStringLiteral("Sconto sul subtotale ridotto di €")) + QLatin1Char(' ') + importo(tolto) +
             QStringLiteral(": ") + Traduci(QStringLiteral("lo sconto non può superare la merce della vendita")));
    return true;
}

bool Vendita::limitaCarte() {
    Currency eccesso = cartaScoperta();
    if (eccesso.isZero()) return false;
    const Currency tolto = eccesso;
    for (size_t i = m_righe.size(); i-- > 0 && eccesso > Currency();) {
        RigaVendita& r = m_righe[i];
        if (r.tipo != TipoRiga::PagamentoCarta) continue;
        const Currency meno = std::min(eccesso, -r.importoSconto);
        r.importoSconto += meno;
        eccesso -= meno;
        if (!r.importoSconto.isZero()) continue;
        // Nothing left to pay by the card: its row goes, with the comment row
        // that announces it.
        const bool commento =
            i > 0 && m_righe[i - 1].tipo == TipoRiga::Commento && m_righe[i - 1].descrizione == kUsoCarta;
        const size_t da = commento ? i - 1 : i;
        m_righe.erase(m_righe.begin() + static_cast<std::ptrdiff_t>(da),
                      m_righe.begin() + static_cast<std::ptrdiff_t>(i + 1));
        i = da;
    }
    Totalizza(true);
    notifica(Traduci(QStringLiteral("Pagamento con carta ridotto di €")) + QLatin1Char(' ') + importo(tolto) +
             QStringLiteral(": ") + Traduci(QStringLiteral("la carta non paga più di quanto dovuto")));
    return true;
}

// ---------------------------------------------------------------- totals

// Special offers. An article takes part in the offer its AR_CODPROMO names
// (the row's offer code), and all articles with the same code form one
// group whose quantities add up, returned and voided pieces subtracted; a
// piece given away or paid by a package is not sold here and does not
// count. Of a group, only whole sets of OS_QUANTITA pieces count:
// - "M x N": each set costs OS_QUANTITA_PAGATA pieces, so the
//   OS_QUANTITA - OS_QUANTITA_PAGATA cheapest pieces of each set are free;
// - "sc.% quant.": the pieces of the sets get OS_SCONTO percent off.
// The pieces taken are the cheapest of the group (after their row
// discounts) among those still sold, so a mixed group never gives away the
// dearest article. The amount taken off, to the cent, is one offer row right
// after the group's last row; offer rows are made again on every totalling.
// The amount falls on the group's rows (RipartoSconti.h).
void Vendita::applicaOfferte() {
    std::erase_if(m_righe, [](const RigaVendita& r) { return r.tipo == TipoRiga::Offerta; });
    const std::vector<double> venduti = pezziVenduti(m_righe);
    std::vector<std::pair<int, RigaVendita>> offerte; // each after the row it follows
    for (const OffertaSpeciale& o : m_offerte) {
        if (o.codice == 0 || o.quantita < 2) continue;
        double netto = 0;
        int ultima = -1;
        std::vector<std::pair<Currency, double>> pezzi; // unit price, quantity
        for (int i = 0; i < numeroRighe(); ++i) {
            const RigaVendita& r = m_righe[static_cast<size_t>(i)];
            if (r.tipo != TipoRiga::Articolo || r.codPromo != o.codice || r.codice.isEmpty()) continue;
            // A piece given away or paid by a package is not sold here, nor
            // are goods the register never sees.
            if (rigaRegalata(m_righe, static_cast<size_t>(i)) || r.pacchetto || rigaMonopolio(r)) continue;
            netto += r.quantita;
            ultima = i;
            // Of the pieces sold, those still sold: a voided one is no piece.
            if (const double q = venduti[static_cast<size_t>(i)]; q > 0)
                pezzi.emplace_back(totaleRiga(1, r.prezzo, r.sconto), q);
        }
        const double serie = std::floor(netto / o.quantita + 1e-9);
        if (ultima < 0 || serie < 1) continue;
        const bool mxn = o.tipo == QLatin1String("Q");
        double daPrendere = mxn ? serie * (o.quantita - o.quantitaPagata) : serie * o.quantita;
        std::sort(pezzi.begin(), pezzi.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Currency valore;
        for (const auto& [prezzo, quantita] : pezzi) {
            if (daPrendere <= 0) break;
            const double presi = std::min(quantita, daPrendere);
            valore += prezzo * presi;
            daPrendere -= presi;
        }
        const Currency meno = -alCentesimo(mxn ? valore : valore * (o.sconto / 100.0));
        if (meno.isZero()) continue;
        RigaVendita r;
        r.tipo = TipoRiga::Offerta;
        r.descrizione = Traduci(QStringLiteral("SUBTOTALE"));
        r.desBreve = o.descrizione + QStringLiteral(" SUBTOTALE");
        r.importoSconto = meno;
        r.codPromo = o.codice;
        // After the group's last row and the gift or compensating row that
        // belongs to it.
        int dopo = ultima + 1;
        while (dopo < numeroRighe() && (m_righe[static_cast<size_t>(dopo)].tipo == TipoRiga::Omaggio ||
                                        m_righe[static_cast<size_t>(dopo)].tipo == TipoRiga::Compensazione))
            ++dopo;
        offerte.emplace_back(dopo, std::move(r));
    }
    std::stable_sort(offerte.begin(), offerte.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [dopo, r] : offerte) m_righe.insert(m_righe.begin() + dopo, std::move(r));
}

void Vendita::Totalizza(bool NoClear) {
    applicaOfferte();

    // The running total, row by row as the lists show it.
    std::vector<int> merci;
    Currency corrente;
    Currency sconti;
    Currency carte;
    for (int i = 0; i < numeroRighe(); ++i) {
        RigaVendita& r = m_righe[static_cast<size_t>(i)];
        switch (r.tipo) {
        case TipoRiga::Articolo:
        case TipoRiga::Omaggio:
        case TipoRiga::Compensazione:
            merci.push_back(i);
            corrente += r.totale;
            break;
        case TipoRiga::Commento:
            break;
        case TipoRiga::Subtotale:
            r.prezzo = corrente;
            corrente += r.importoSconto;
            sconti += r.importoSconto;
            break;
        case TipoRiga::Offerta:
            corrente += r.importoSconto;
            sconti += r.importoSconto;
            break;
        case TipoRiga::PagamentoCarta:
            // A payment, not a discount: it lowers what is due, not the goods.
            corrente += r.importoSconto;
            carte += r.importoSconto;
            break;
        }
    }

    // What each goods row was paid, by the one sharing of the discounts
    // that the register is sent too.
    m_riparto = ripartisciSconti(m_righe);
    m_totaliReparto = {};
    m_totaleServizi = Currency();
    m_totaleBeni = Currency();
    m_quote = m_riparto.quote;
    for (int i : merci) {
        const RigaVendita& r = m_righe[static_cast<size_t>(i)];
        const Currency q = m_quote[static_cast<size_t>(i)].value_or(r.totale);
        if (r.reparto >= 0 && r.reparto <= 7) m_totaliReparto[static_cast<size_t>(r.reparto)] += q;
        (r.servizio ? m_totaleServizi : m_totaleBeni) += q;
    }
    m_totaleMonopoli = Currency();
    for (size_t d = 0; d < 8; ++d)
        if (gMonopoliRep[d]) m_totaleMonopoli += m_totaliReparto[d];

    m_totale = corrente;
    m_ivaSplit = Currency();
    if (m_cliente.esigibilitaIva == QLatin1String("S")) {
        // Split payment: the customer pays the amounts without VAT. The VAT
        // is the header's summary's, by VAT code, each in cents: what the
        // register is told was not collected, and what the e-invoice shows.
        std::vector<std::pair<int32_t, Currency>> perCodice;
        for (size_t d = 0; d < 8; ++d) {
            const Currency tot = m_totaliReparto[d];
            if (tot.isZero()) continue;
            const Currency iva = tot - ScorporaIva(tot, m_reparti[d].aliquota, true);
            const auto c = std::find_if(perCodice.begin(), perCodice.end(),
                                        [&](const auto& p) { return p.first == m_reparti[d].codIva; });
            if (c == perCodice.end())
                perCodice.emplace_back(m_reparti[d].codIva, iva);
            else
                c->second += iva;
        }
        for (const auto& [codice, iva] : perCodice) m_ivaSplit += alCentesimo(iva);
        m_totale = corrente - m_ivaSplit;
    }
    m_sconto = sconti;

    m_puntiVendita = 0;
    if (m_cliente.conCard) {
        int64_t puntiRighe = 0;
        for (int i : merci) {
            const RigaVendita& r = m_righe[static_cast<size_t>(i)];
            puntiRighe += clienti::puntiRiga(r.quantita, r.puntiUnita);
        }
        m_puntiVendita = clienti::puntiVendita(
            puntiRighe, m_totale, {gFidelityGenerale, static_cast<double>(gPuntiEuro), gEuroPunti});
    }

    if (!NoClear) {
        mPagImporti.assign(1, Currency());
        mPagTipi.assign(1, 0);
        mPagRif.assign(1, 0);
        mPagDescrizioni.assign(1, QString());
        m_pagato = Currency();
        m_resto = Currency();
    }
    // Goods of an invoice go back by a credit note alone, whatever the
    // shop's credit-note setting: never by a refund or a voucher.
    const bool fattura = m_totale < Currency() && resoDiFattura();
    m_emettiBuono = m_totale < Currency() && !fattura;
    m_notaCredito = m_totale < Currency() && m_cliente.scelto &&
                    (fattura || LeggiIni(QStringLiteral("NOTACREDITO"), QStringLiteral("0"),
                                         QStringLiteral("CONFIG")) != QLatin1String("0"));
}

} // namespace bn
