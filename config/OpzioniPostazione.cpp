/*
 * Holds the catalogue of workstation check boxes and the rules that load and save them, along with
 * the screen choice, the receipt total threshold and the serial port selection. An option may live
 * in two places, the settings store and a global running value; saving updates both, so the
 * program sees the change at once. Each catalogue row says which of the two the box is loaded
 * from, which lets one load function and one save function serve them all. The remaining functions
 * convert between what a control shows and what is stored.
 */
#include "config/OpzioniPostazione.h"

#include "base/Currency.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"

#include <QStringList>

namespace bn {

const std::vector<OpzioneCasella>& catalogoOpzioni() {
    using namespace cfg;
    // Built once, on the first call, and shared by reference afterwards. The rows hold pointers to
    // the globals, not copies of their values, so they always reach the current setting. Fields
    // are filled by position: the first bool picks the load source, the last one the frame.
    static const std::vector<OpzioneCasella> opzioni{
        {RDC::ApriCassettoPrima, QStringLiteral("ckApriCassetto"),
         QStringLiteral("apertura cassa prima di emissione scontrino"), false, nullptr, true},
        {RDC::StampaSNF, QStringLiteral("ckPromemoriaSNF"),
         QStringLiteral("stampa promemoria per ogni s.n.f. (scarico non fiscale)"), true, &gStampaSNF, false},
        {RDC::StampaBuonoSuSF, QStringLiteral("ckBuoniSuSF"),
         QStringLiteral("stampa buoni reso su stampante fiscale"), true, &gStampaBuonoSuSF, true},
        {RDC::CheckMaxTotale, QStringLiteral("ckAvvisaTotale"),
         QStringLiteral("avvisa operatore se totale scontrino superiore a"), true, &gCheckMaxTotale, false},
        {RDC::ScontrinoParlante, QStringLiteral("ckScontrinoParlante"),
         QStringLiteral("stampa scontrino parlante se presente CF/PI"), false, &gScontrinoParlante, true},
        {RDC::RicevutaFiscale, QStringLiteral("ckRicevuteFiscali"),
         QString::fromUtf8("usa e stampa ricevute fiscali anzichè scontrini"), true, &gRicevutaFiscale, true},
        {RDC::CopiaNonFiscale, QStringLiteral("ckCopiaNonFiscale"),
         QStringLiteral("copia su stamp. non fiscale:"), true, &gCopiaNonFiscale, true},
        {RDC::OrdinaRicevuta, QStringLiteral("ckOrdinaRicevuta"),
         QStringLiteral("ordina ricevuta per reparto"), false, nullptr, true},
        {ReportIVA::CONFIG, QStringLiteral("ckReportReparti"),
         QStringLiteral("stampa rapporto reparti prima di chiusura"), false, nullptr, true},
        {RDC::StampaPunti, QStringLiteral("ckStampaPunti"),
         QString::fromUtf8("stampa punti fedeltà su scontrino"), false, nullptr, true},
        {Global::AssociaBarcode, QStringLiteral("ckBarcode"),
         QStringLiteral("proponi associazione per barcode non riconosciuti"), true, &gAssociaBarcode, false},
        {Global::PrezziSenzaVirgole, QStringLiteral("ckPrezziNoVirgole"),
         QStringLiteral("dividi prezzi immessi per 100 (prezzi senza virgole)"), true, &gPrezziSenzaVirgole,
         false},
        {Global::AvvisaNonDisponibili, QStringLiteral("ckAvvisaNonDisponibile"),
         QStringLiteral("avvisa su vendita di articolo sottoscorta"), true, &gAvvisaNonDisponibili, false},
        {Global::BarcodeBilanceAttivati, QStringLiteral("ckBarcodeBilance"),
         QStringLiteral("abilitazione barcode da bilance (con prezzo)"), true, &gBarcodeBilance, false},
        {Global::ScontriniComanda, QStringLiteral("ckScontriniComanda"),
         QStringLiteral("stampa scontrini comanda per reparto dopo scontrino fiscale"), false, nullptr,
         false},
        {Global::UtenteFaMagazzino, QStringLiteral("ckUtenteStandardOKMagazzino"),
         QStringLiteral("utenti standard abilitati a magazzino"), false, &gUtenteFaMagazzino, false},
        {Global::FaiCompensazioneBuono, QStringLiteral("ckCoupon"),
         QStringLiteral("gestisci coupon buono pasto"), false, &gFaiCompensazioneBuono, false},
        {RDC::FatturaSuRegistratore, QStringLiteral("ckFatturaSuRegistratore"),
         QStringLiteral("stampa fattura su stampante fiscale (attivare solo ove possibile)"), false, nullptr,
         false},
        {RDC::FatturaSenzaScontrino, QStringLiteral("ckFattSco"),
         QStringLiteral("stampa fatture senza scontrino"), false, nullptr, false},
        {Global::IgnoraSNF, QStringLiteral("ckNoMovNoFisc"),
         QStringLiteral("ignora movimenti di rettifica n.f."), false, nullptr, false},
        {Global::LotteriaScontrini, QStringLiteral("ckLotteriaScontrini"),
         QStringLiteral("abilita lotteria degli scontrini"), false, &gLotteriaScontrini, false},
        {Global::XML7, QStringLiteral("ckXML7"), QString::fromUtf8("abilita funzionalità XML 7"), false,
         &gXML7, false},
        {Global::Multiuso, QStringLiteral("ckCarteMultiuso"),
         QStringLiteral("carte scalare e gift card multiuso "), false, &gCarteMultiuso, false},
    };
    return opzioni;
}

bool opzioneSpuntata(const OpzioneCasella& o) {
    // Both conditions are needed: some rows have a running value but are still loaded from the
    // store, as ScontrinoParlante is, and a null pointer must not be followed.
    if (o.daValoreCorrente && o.valoreCorrente) return *o.valoreCorrente;
    return LeggiNumero(read(o.chiave)) != 0;
}

void salvaOpzione(const OpzioneCasella& o, bool spuntata) {
    write(o.chiave, spuntata ? QStringLiteral("1") : QStringLiteral("0"));
    // The running value is set even for rows that are loaded from the store.
    if (o.valoreCorrente) *o.valoreCorrente = spuntata;
}

// The 4/3 flag counts only while resizing is on: (false, true) gives 0, (true, true) gives 1 and
// (true, false) gives 2.
int sceltaSchermo(bool autoResize, bool is4_3) {
    if (!autoResize) return 0;
    return is4_3 ? 1 : 2;
}

void salvaSceltaSchermo(int scelta) {
    // The reverse of sceltaSchermo. A choice other than 1 or 2 turns both flags off, so it reads
    // back as 0.
    gAutoResize = scelta == 1 || scelta == 2;
    gIS4_3 = scelta == 1;
    write(cfg::Global::AutoResize, gAutoResize ? QStringLiteral("1") : QStringLiteral("0"));
    write(cfg::Global::IS4_3, gIS4_3 ? QStringLiteral("1") : QStringLiteral("0"));
}

QString testoMaxTotale(double valore) {
    QString t = QString::number(valore, 'f', 4);
    // Zeros go only while a point is still in the text, which protects those of the whole part:
    // 12.5 goes from "12.5000" to "12.5", and 100 from "100.0000" through "100." to "100", where
    // the loop stops. Anything past four decimals has already been rounded away.
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

void salvaMaxTotale(const QString& testoBox) {
    // The box is parsed once, and the running value and the stored text both come from that
    // number, so the text is normalised rather than stored as typed.
    const double v = LeggiNumero(testoBox);
    gMaxTotale = Currency::fromDouble(v);
    write(cfg::RDC::MaxTotale, testoMaxTotale(v));
}

int numeroPorta(const QString& nome) {
    // Skips three characters without checking that they are "COM": "COM12" gives 12. toInt returns
    // 0 when the rest is empty or not a number.
    return nome.mid(3).toInt();
}

int portaSelezionata(const QStringList& porte, const QString& memorizzata) {
    // The stored text becomes a whole number, dropping any decimals, and is compared by number
    // rather than by name. With COM1 and COM3 listed, a stored "3" gives 3 and a stored "4" gives
    // 0.
    const int n = static_cast<int>(LeggiNumero(memorizzata));
    for (const QString& p : porte)
        if (numeroPorta(p) == n) return n;
    return 0;
}

} // namespace bn
