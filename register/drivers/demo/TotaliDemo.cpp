/*
 * Keeps the day of a till as text in the settings store and turns receipts, voids and closures
 * into changes of it. A closing receipt goes through registraScontrino, which adds its amounts to
 * the totals and stores a record of them; annullaScontrino reads that record back to subtract the
 * same amounts. Changes that belong together are gathered in one Scrittura and reach the store at
 * its scrivi. The closure number ties a record to its day: chiusuraFiscale raises it as it zeroes
 * the totals. No totals are held in memory between calls.
 */
#include "register/drivers/demo/TotaliDemo.h"

#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "register/RegisterConfig.h"

#include <QMap>
#include <QStringList>
#include <cstdlib>

namespace bn::totali_demo {

namespace {

// The keys righeRapporto prints and chiusuraFiscale zeroes. They must match the keys in the table
// of chiavePagamento: a kind added only there would be counted but neither reported nor reset.
const char* const kPagamenti[] = {"CONTANTE",         "ASSEGNI",         "CARTECREDITO",    "BANCOMAT",
                                  "CREDITO",          "NONPAGATOSSN",    "NONPAGATOTICKET", "NONPAGATOMERCE",
                                  "NONPAGATOSERVIZI", "NONPAGATOFATTURE"};

// A value that raises RuntimeError when read or converted counts as zero, so one bad total does
// not stop a sale or a report.
Currency leggi(const UserKey& key) {
    try {
        return CCur(bn::read(key));
    } catch (const RuntimeError&) {
        return Currency();
    }
}

// The changes of one operation to the day, written to the store in one
// write: all of them or none, so that the day never holds half a receipt.
class Scrittura {
public:
    // Indexed by the upper-case key, so two spellings of one key share an entry and the last value
    // wins; the pair keeps the spelling to be written. The section of the key is not looked at:
    // scrivi puts everything under DEMO.
    void imposta(const UserKey& key, const QString& valore) { m_valori[key.key.toUpper()] = {key.key, valore}; }
    // A pending value goes before the stored one, so repeated additions build up: with 10 stored,
    // adding 5 and then 3 leaves 18, where reading the store each time would leave 13.
    void aggiungi(const UserKey& key, Currency importo) {
        const auto it = m_valori.constFind(key.key.toUpper());
        const Currency prima = it == m_valori.cend() ? leggi(key) : CCur(it->second);
        imposta(key, CStr(prima + importo));
    }
    bool scrivi() const {
        if (m_valori.isEmpty()) return true;
        return SaveSettings(kAppBanconova, QStringLiteral("DEMO"), QList(m_valori.cbegin(), m_valori.cend()));
    }

private:
    QMap<QString, QPair<QString, QString>> m_valori;
};

void aggiungi(const UserKey& key, Currency importo) {
    Scrittura s;
    s.aggiungi(key, importo);
    s.scrivi();
}

// Val takes the number at the start of the text, so text without one gives 0, as does a
// RuntimeError.
int32_t numero(const UserKey& key) {
    try {
        return CLng(Val(bn::read(key)));
    } catch (const RuntimeError&) {
        return 0;
    }
}

UserKey rigaIntestazione(int i) {
    return {kAppBanconova, QStringLiteral("Intestazione"), QStringLiteral("Riga%1").arg(i), QString()};
}

} // namespace

// The number matters only when tipo is empty: 7 gives TOTALE7, 20 gives no key. Codes are compared
// exactly, case included, and an unknown one gives an empty key, which the callers here take as
// nothing to store.
QString chiavePagamento(const QString& tipo, int numero) {
    static const std::pair<const char*, const char*> tipi[] = {
        {"C", "CONTANTE"},         {"A", "ASSEGNI"},         {"R", "CARTECREDITO"},
        {"B", "BANCOMAT"},         {"N", "CREDITO"},         {"SN", "NONPAGATOSSN"},
        {"TR", "NONPAGATOTICKET"}, {"CM", "NONPAGATOMERCE"}, {"CS", "NONPAGATOSERVIZI"},
        {"CF", "NONPAGATOFATTURE"}};
    if (tipo.isEmpty())
        return numero >= 0 && numero < 20 ? QStringLiteral("TOTALE%1").arg(numero) : QString();
    for (const auto& [code, key] : tipi) {
        if (tipo == QLatin1String(code)) return QString::fromLatin1(key);
    }
    return {};
}

QString chiaveReparto(int r) {
    return r >= 0 && r < 20 ? QStringLiteral("REPARTO%1").arg(r) : QString();
}

void aggiungiReparto(int r, Currency importo) {
    if (r >= 0 && r < 20) aggiungi(cfg::DEMO::REPARTO(r), importo);
}

// The percentage is folded into the quantity before the price is applied, and scontoValore comes
// off after the rounding. Quantity 2 at 10 with sconto 10 and scontoValore 1: factor 1.8, 18 less
// 1, 17. With sconto -10 the factor is 2.2 and the result 21.
Currency importoRiga(float qta, Currency prezzo, Currency scontoValore, float sconto) {
    const Currency fattore =
        Currency::fromDouble(static_cast<double>(qta) * (100.0 - static_cast<double>(sconto)) / 100.0);
    return ArrotondaDecimali(prezzo * fattore, 2) - scontoValore;
}

// Changes righe in place and returns the shares, which add up to variazione exactly when there are
// rows. A change of -10 on three rows of 10 gives -3.33 each, -9.99 in all; the missing -0.01 goes
// to the first row, so the shares are -3.34, -3.33 and -3.33.
std::vector<Currency> ripartisci(RigheAperte& righe, Currency variazione) {
    std::vector<Currency> quote(righe.size());
    if (variazione.isZero() || righe.empty()) return quote;
    __int128 base = 0;
    for (const auto& r : righe)
        base += r.second.ticks();
    // Rows that cancel out, such as 5 and -5, give no proportion and would mean a division by
    // zero, so the last row takes the whole change.
    if (base == 0) {
        quote.back() = variazione;
    } else {
        Currency assegnato;
        size_t maggiore = 0;
        for (size_t i = 0; i < righe.size(); ++i) {
            // Multiplied before dividing to keep precision, in 128 bits because the product of two
            // 64-bit tick counts may not fit in 64.
            const __int128 parte = static_cast<__int128>(variazione.ticks()) * righe[i].second.ticks() / base;
            quote[i] = ArrotondaDecimali(Currency::fromTicks(static_cast<int64_t>(parte)), 2);
            // Compared by absolute value, so a large negative row can be chosen too; on a tie the
            // earlier row stays.
            if (std::abs(righe[i].second.ticks()) > std::abs(righe[maggiore].second.ticks())) maggiore = i;
            assegnato += quote[i];
        }
        quote[maggiore] += variazione - assegnato;
    }
    for (size_t i = 0; i < righe.size(); ++i)
        righe[i].second += quote[i];
    return quote;
}

namespace {

// SCONTRINO<n>: "<closure>;<A or V>;<key>=<amount>;..." (V once voided).
UserKey chiaveScontrino(int32_t numero) {
    return cfg::DEMO::key(QStringLiteral("SCONTRINO%1").arg(numero));
}

// Leaves out the same empty keys and zero amounts as registraScontrino, so the record holds just
// what the totals received. Amounts are in the decimal text that fromDecimalText reads back in
// annullaScontrino, not the CStr text of the totals.
QString testoScontrino(int32_t chiusura, const Apporti& apporti) {
    QStringList parti{QString::number(chiusura), QStringLiteral("A")};
    for (auto a = apporti.cbegin(); a != apporti.cend(); ++a)
        if (!a.key().isEmpty() && !a.value().isZero()) parti << a.key() + u'=' + a.value().toDecimalText();
    return parti.join(u';');
}

} // namespace

// Writes the record alone, replacing one under the same number; totals and last receipt number do
// not move.
void ricordaScontrino(int32_t numero, int32_t chiusura, const Apporti& apporti) {
    bn::write(chiaveScontrino(numero), testoScontrino(chiusura, apporti));
}

// Without ricorda the totals and the last number still change, but no record of this receipt is
// stored.
bool registraScontrino(int32_t numero, int32_t chiusura, const Apporti& apporti, bool ricorda) {
    Scrittura s;
    for (auto a = apporti.cbegin(); a != apporti.cend(); ++a)
        if (!a.key().isEmpty() && !a.value().isZero()) s.aggiungi(cfg::DEMO::key(a.key()), a.value());
    s.imposta(cfg::DEMO::key(QStringLiteral("NUMEROSCONTRINO")), QString::number(numero));
    if (ricorda) s.imposta(chiaveScontrino(numero), testoScontrino(chiusura, apporti));
    return s.scrivi();
}

// A chiusura of 0 or less means the open day. With closure number 5, both 0 and 5 ask for today, 4
// for a closed day, and 6 is Sconosciuto.
EsitoAnnullo annullaScontrino(int32_t scontrino, int32_t chiusura) {
    const int32_t giorno = numeroChiusura();
    if (chiusura > giorno || scontrino <= 0) return EsitoAnnullo::Sconosciuto;
    // A receipt of a day closed since (its Z made on the register) is voided
    // in this day, as an RT register does: counted among the day's voids,
    // its own day's totals closed as they were. Known only while its record
    // is kept (the same number of a later day takes its place).
    const bool chiuso = chiusura > 0 && chiusura < giorno;
    // Empty text splits into a single part, which the size test below turns away before parti[1]
    // is used.
    const QStringList parti = bn::read(chiaveScontrino(scontrino)).split(u';');
    // A number of another day, or never printed, is no receipt of the one asked.
    if (parti.size() < 2 || parti[0].toInt() != (chiuso ? chiusura : giorno))
        return EsitoAnnullo::Sconosciuto;
    if (parti[1] != QLatin1String("A")) return EsitoAnnullo::GiaAnnullato;
    Scrittura s;
    Currency totale;
    for (qsizetype i = 2; i < parti.size(); ++i) {
        const QString chiave = parti[i].section(u'=', 0, 0);
        const Currency importo = Currency::fromDecimalText(parti[i].section(u'=', 1));
        if (!chiuso) s.aggiungi(cfg::DEMO::key(chiave), -importo);
        // Only departments make up the voided amount, since the payments carry the same receipt
        // again: REPARTO1 and CONTANTE of 12 each count as 12, not 24.
        if (chiave.startsWith(QLatin1String("REPARTO"))) totale += importo;
    }
    s.aggiungi(cfg::DEMO::key(QStringLiteral("ANNULLI")), totale);
    s.imposta(cfg::DEMO::key(QStringLiteral("NUMEROANNULLI")),
              QString::number(numero(cfg::DEMO::key(QStringLiteral("NUMEROANNULLI"))) + 1));
    // Only the flag changes and the amounts stay in the record. It goes in the same write as the
    // subtractions, so a receipt cannot come off the totals and still be marked A.
    QStringList annullato = parti;
    annullato[1] = QStringLiteral("V");
    s.imposta(chiaveScontrino(scontrino), annullato.join(u';'));
    // A void the day could not take is no void.
    if (!s.scrivi()) return EsitoAnnullo::NonRegistrato;
    return chiuso ? EsitoAnnullo::GiornoChiuso : EsitoAnnullo::Annullato;
}

void aggiungiPagamento(const QString& tipo, int n, Currency importo) {
    const QString key = chiavePagamento(tipo, n);
    if (!key.isEmpty()) aggiungi(cfg::DEMO::key(key), importo);
}

Currency reparto(int r) {
    return leggi(cfg::DEMO::REPARTO(r));
}
Currency pagamento(const QString& chiave) {
    return leggi(cfg::DEMO::key(chiave));
}
int32_t ultimoScontrino() {
    return numero(cfg::DEMO::key(QStringLiteral("NUMEROSCONTRINO")));
}

int32_t numeroChiusura() {
    return numero(cfg::DEMO::NUMEROCHIUSURA);
}

QStringList righeRapporto() {
    QStringList lines;
    for (int r = 0; r < 20; ++r) {
        if (const Currency v = reparto(r); !v.isZero())
            lines << QStringLiteral("REPARTO %1").arg(r, 2) + QStringLiteral("  ") +
                         Format(v, QStringLiteral("#,##0.00"));
    }
    for (const char* key : kPagamenti) {
        if (const Currency v = pagamento(QString::fromLatin1(key)); !v.isZero())
            lines << QString::fromLatin1(key) + QStringLiteral("  ") + Format(v, QStringLiteral("#,##0.00"));
    }
    for (int t = 0; t < 20; ++t) {
        if (const Currency v = pagamento(QStringLiteral("TOTALE%1").arg(t)); !v.isZero())
            lines << QStringLiteral("TOTALE %1").arg(t, 2) + QStringLiteral("  ") +
                         Format(v, QStringLiteral("#,##0.00"));
    }
    // The receipts voided, already off the totals above.
    if (const int32_t annulli = numero(cfg::DEMO::key(QStringLiteral("NUMEROANNULLI"))); annulli > 0)
        lines << QStringLiteral("ANNULLI N. %1  ").arg(annulli) +
                     Format(pagamento(QStringLiteral("ANNULLI")), QStringLiteral("#,##0.00"));
    return lines;
}

// Blank lines are dropped and the rest move up, so positions are lost: text in Riga1 and Riga3
// alone comes back as two lines, and saving that list would put the second in Riga2.
QStringList intestazione() {
    QStringList lines;
    for (int i = 1; i <= 6; ++i) {
        const QString line = bn::read(rigaIntestazione(i));
        if (!line.trimmed().isEmpty()) lines << line;
    }
    return lines;
}

// value() gives an empty string past the end of the list, which clears the remaining lines;
// entries after the sixth are ignored.
bool salvaIntestazione(const QStringList& righe) {
    QList<QPair<QString, QString>> valori;
    for (int i = 1; i <= 6; ++i)
        valori << qMakePair(rigaIntestazione(i).key, righe.value(i - 1));
    return SaveSettings(kAppBanconova, QStringLiteral("Intestazione"), valori);
}

namespace {
// Paired by position with the kinds arrays in leggiGiornata and scriviGiornata: a new order here
// needs the same order there, or amounts land under another kind.
const char* const kGiornata[] = {"CONTANTE", "ASSEGNI", "CARTECREDITO", "BANCOMAT", "CREDITO"};
}

Giornata leggiGiornata() {
    Giornata g;
    for (int i = 0; i < 20; ++i) {
        g.reparti[i] = leggi(cfg::DEMO::REPARTO(i));
        g.totali[i] = leggi(cfg::DEMO::TOTALE(i));
    }
    Currency* const kinds[] = {&g.contante, &g.assegni, &g.carteCredito, &g.bancomat, &g.credito};
    for (int k = 0; k < 5; ++k)
        *kinds[k] = leggi(cfg::DEMO::key(QString::fromLatin1(kGiornata[k])));
    g.numeroScontrino = ultimoScontrino();
    return g;
}

// Sets the values instead of adding to them, so g must start from a current leggiGiornata; a
// change stored in between is overwritten.
bool scriviGiornata(const Giornata& g) {
    Scrittura s;
    for (int i = 0; i < 20; ++i) {
        s.imposta(cfg::DEMO::REPARTO(i), CStr(g.reparti[i]));
        s.imposta(cfg::DEMO::TOTALE(i), CStr(g.totali[i]));
    }
    const Currency kinds[] = {g.contante, g.assegni, g.carteCredito, g.bancomat, g.credito};
    for (int k = 0; k < 5; ++k)
        s.imposta(cfg::DEMO::key(QString::fromLatin1(kGiornata[k])), CStr(kinds[k]));
    s.imposta(cfg::DEMO::key(QStringLiteral("NUMEROSCONTRINO")), QString::number(g.numeroScontrino));
    return s.scrivi();
}

// Narrower than chiusuraFiscale: the not-paid kinds, the voids and the closure number stay as they
// are.
bool azzeraGiornata() {
    Scrittura s;
    for (int i = 0; i < 20; ++i) {
        s.imposta(cfg::DEMO::REPARTO(i), QStringLiteral("0"));
        s.imposta(cfg::DEMO::TOTALE(i), QStringLiteral("0"));
    }
    for (const char* key : kGiornata)
        s.imposta(cfg::DEMO::key(QString::fromLatin1(key)), QStringLiteral("0"));
    s.imposta(cfg::DEMO::key(QStringLiteral("NUMEROSCONTRINO")), QStringLiteral("0"));
    return s.scrivi();
}

bool chiusuraFiscale() {
    Scrittura s;
    for (int i = 0; i < 20; ++i) {
        s.imposta(cfg::DEMO::REPARTO(i), QStringLiteral("0"));
        s.imposta(cfg::DEMO::TOTALE(i), QStringLiteral("0"));
    }
    for (const char* key : kPagamenti)
        s.imposta(cfg::DEMO::key(QString::fromLatin1(key)), QStringLiteral("0"));
    s.imposta(cfg::DEMO::key(QStringLiteral("NUMEROSCONTRINO")), QStringLiteral("0"));
    s.imposta(cfg::DEMO::key(QStringLiteral("ANNULLI")), QStringLiteral("0"));
    s.imposta(cfg::DEMO::key(QStringLiteral("NUMEROANNULLI")), QStringLiteral("0"));
    // Receipt records are not erased. After going from 5 to 6, a record starting with 5 no longer
    // matches the open day and can be voided only by asking for closure 5, until a new receipt
    // with its number replaces it.
    s.imposta(cfg::DEMO::NUMEROCHIUSURA, QString::number(numeroChiusura() + 1));
    return s.scrivi();
}

} // namespace bn::totali_demo
