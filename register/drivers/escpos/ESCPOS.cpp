/*
 * Prints receipts and day reports as ESC/POS bytes on the serial port and keeps the day's totals
 * itself. Opening a receipt loads the stored day; lines and subtotals then change the amount due
 * and the receipt's departments, and payments lower the due and raise the payment totals in
 * memory. Closing adds the departments to the day and stores it, so a receipt cancelled before
 * that is undone by loading the day again. The reports also load the stored day first, and
 * therefore refuse to run while a receipt is open.
 */
#include "register/drivers/escpos/ESCPOS.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/PathLookup.h"
#include "base/Rounding.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/demo/TotaliDemo.h"

#include <QStringList>
#include <cmath>

namespace bn {

namespace {

const QString kSezione = QStringLiteral("998");
const QByteArray kCrLf("\r\n");
const QByteArray kCentro("\x1b\x61\x01", 3);
// The length is given because the command ends in a zero byte, where a constructor reading a C
// string would stop.
const QByteArray kSinistra("\x1b\x61\x00", 3);
// ESC ! sets all print modes at once: bit 0x10 is double height, and the zero of kNormale clears
// every mode.
const QByteArray kAltezzaDoppia("\x1b\x21\x10", 3);
const QByteArray kNormale("\x1b\x21\x00", 3);
// GS V 66 feeds the paper up to the cutter, plus the distance in the last byte, and then cuts.
const QByteArray kTaglio("\x1d\x56\x42\xff", 4);

QString chiave(const char* key, const char* def) {
    return IniRegCassa(QString::fromLatin1(key), QString::fromLatin1(def), kSezione);
}

// Bytes below 0x20 would reach the printer as commands (a cut, a drawer pulse).
QString pulito(const QString& testo) {
    return driver::senzaDelimitatori(testo, {});
}

// Windows-1252 takes one byte a character, so the size of the result is also its width in columns.
QByteArray ansi(const QString& testo) {
    return toCp1252(testo);
}

int larghezza() {
    return gMAXTEXTLEN;
}

// The margin is not part of the line width: a line of n characters takes gLeftMargin + n columns
// on paper.
QByteArray margine() {
    return gLeftMargin > 0 ? QByteArray(gLeftMargin, ' ') : QByteArray();
}

// Halves to the even number, as the layout's centring takes them.
int metaPari(int n) {
    // Ties go to the even neighbour under the default rounding mode: 5 gives 2.5 and then 2, 7
    // gives 3.5 and then 4.
    return static_cast<int>(std::nearbyint(static_cast<double>(n) / 2.0));
}

// Margin, caption, the blanks that make the line n characters, the amount,
// then whatever ends the line (CR LF unless told). A line that does not fit
// keeps one blank between caption and amount.
QByteArray rigaImporto(const QByteArray& didascalia, const QString& importo, int n,
                       const QByteArray& fine = kCrLf) {
    const QByteArray a = ansi(importo);
    // "TOTAL" and "12.50" on 40 columns leave 40 - 5 - 5 = 30 blanks. The widths are taken from
    // the converted bytes, not from the QString.
    int spazi = n - static_cast<int>(didascalia.size()) - static_cast<int>(a.size());
    if (spazi < 0) spazi = 1;
    return margine() + didascalia + QByteArray(spazi, ' ') + a + fine;
}

QByteArray separatore() {
    return margine() + QByteArray(std::max(0, larghezza()), '-') + kCrLf;
}

QString formatoPrezzi() {
    return chiave("PRICESFORMAT", "#0.00");
}

QString quantita(float q) {
    return CStr(q);
}

// Amount times a factor taken to four decimals, then to two, halves away
// from zero.
Currency percento(Currency base, float percentuale) {
    // 0.50 at 25 percent is 0.125, which becomes 0.13. A negative rate gives a negative result,
    // which the callers negate to get a surcharge.
    const Currency quattro = Currency::fromDouble(base.toDouble() * static_cast<double>(percentuale) / 100.0);
    return ArrotondaDecimali(quattro, 2);
}

// The net of a gross amount at the VAT rate of the settings, to the cent.
Currency imponibile(Currency lordo) {
    const double v = LeggiNumero(chiave("VATPERCENT", "20"));
    const double divisore = 1.0 + v / 100.0;
    if (divisore == 0.0) return lordo; // a rate of -100 has no net
    int16_t modo = 0;
    Currency passo = Currency::fromTicks(100);
    // 12.00 at 20 percent is 12.00 / 1.2 = 10.00. The step of 100 ticks is one cent. Callers print
    // the tax as gross minus net, so the two printed parts add up to the gross again.
    return ArrotondaPasso(Currency::fromDouble(lordo.toDouble() / divisore), modo, passo);
}

QString dataOra() {
    // In these VB patterns "nn" is the minutes, since "mm" is the month.
    return Format(Clock::now(), QStringLiteral("dd/mm/yyyy hh:nn"));
}

bool dettaglioIva() {
    return chiave("PRINTTOTALDETAIL", "0") != QLatin1String("0");
}

} // namespace

ESCPOS::ESCPOS() = default;

ESCPOS::~ESCPOS() {
    // An exception leaving a destructor would end the program, so a port that fails to close is
    // ignored here.
    try {
        if (SerialControl* porta = CommObj(); porta && porta->PortOpen()) porta->setPortOpen(false);
    } catch (const std::exception&) {
    }
}

// Letters in the table get the table's byte; the others, capitals included, go through
// Windows-1252. The result can be longer than the text, as "œ" becomes two letters, so a width has
// to be measured on the converted bytes.
QByteArray ESCPOS::ConvertiAccenti(const QString& testo) {
    static const std::pair<char16_t, char> tabella[] = {
        {u'à', '\x85'}, {u'â', '\x83'}, {u'æ', '\x91'}, {u'ç', '\x87'}, {u'è', '\x8a'},
        {u'é', '\x82'}, {u'ê', '\x88'}, {u'ë', '\x89'}, {u'î', '\x8c'}, {u'ï', '\x8b'},
        {u'ô', '\x93'}, {u'ù', '\x97'}, {u'û', '\x96'}, {u'ü', '\x81'}, {u'ÿ', '\x98'},
    };
    QByteArray out;
    for (const QChar c : testo) {
        if (c == u'œ') {
            out += "oe";
            continue;
        }
        bool trovato = false;
        for (const auto& [lettera, byte] : tabella) {
            if (c.unicode() == lettera) {
                out += byte;
                trovato = true;
                break;
            }
        }
        if (!trovato) out += toCp1252(QString(c));
    }
    return out;
}

// All printing passes through here. A missing port is thrown as an error, which the printing
// methods catch and return as rdc::Fallito.
void ESCPOS::invia(const QByteArray& dati) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError(8012, QStringLiteral("Porta non aperta"));
    porta->Output(dati);
}

int32_t ESCPOS::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    // No value is returned after this call, so nonOfferta must not come back.
    nonOfferta("AnnullaDocumento");
}

int32_t ESCPOS::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    nonOfferta("InviaAperturaPraticaReso");
}

QVariant ESCPOS::GetOrdineTotali() {
    // The letters are the payment types that pagamento knows by name. A digit matches none of them
    // there, and the number passed beside it picks the total.
    return QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("R"), QStringLiteral("C"),
                       QStringLiteral("N"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                       QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                       QStringLiteral("8"), QStringLiteral("9")};
}

// Replaces the totals in memory, so payments not yet stored are lost. Cancelling a receipt relies
// on this; other callers must not use it halfway through a receipt.
void ESCPOS::caricaGiornata() {
    const totali_demo::Giornata g = totali_demo::leggiGiornata();
    m_totaliReparti = g.reparti;
    m_totaliPagamenti = g.totali;
    m_contante = g.contante;
    m_assegni = g.assegni;
    m_carteCredito = g.carteCredito;
    m_bancomat = g.bancomat;
    m_credito = g.credito;
    m_ultimoScontrino = g.numeroScontrino;
}

// Must write the same fields that caricaGiornata reads: one left out here would be stored with its
// default value and lost at the next load.
void ESCPOS::salvaGiornata() const {
    totali_demo::Giornata g;
    g.reparti = m_totaliReparti;
    g.totali = m_totaliPagamenti;
    g.contante = m_contante;
    g.assegni = m_assegni;
    g.carteCredito = m_carteCredito;
    g.bancomat = m_bancomat;
    g.credito = m_credito;
    g.numeroScontrino = m_ultimoScontrino;
    totali_demo::scriviGiornata(g);
}

void ESCPOS::stampaTestata() {
    // HEADER1 is the shop's own name, kept in the data folder's copy of the file.
    const QString file = trovaFile(gDataPath, QStringLiteral("tillbox2.ini"));
    const QString riga1 = LeggiIniFile(QStringLiteral("HEADER1"), QStringLiteral("DEMO SRL"), file, kSezione);
    // Double height ends with this line, but the centring stays on for the header lines that
    // follow, until kSinistra at the end.
    invia(kCentro + kAltezzaDoppia + ansi(pulito(riga1)) + kNormale + kCrLf);
    static const char* const righe[] = {"HEADER2", "HEADER3", "HEADER4", "HEADER5"};
    static const char* const predefinite[] = {"RIGA1", "RIGA2", "RIGA3", "RIGA4"};
    for (int i = 0; i < 4; ++i)
        invia(ansi(pulito(chiave(righe[i], predefinite[i]))) + kCrLf);
    invia(ansi(pulito(chiave("HEADER6", "RIGA5"))) + kCrLf + kCrLf);
    invia(kSinistra);
}

// The receipt counts as open only after the whole heading has been sent; if a send fails, m_aperto
// is not set.
int32_t ESCPOS::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    try {
        m_repartiScontrino.fill(Currency());
        m_totaleStampato = false;
        caricaGiornata();
        // Has to follow caricaGiornata, which overwrites m_ultimoScontrino with the stored number.
        // Zero or less keeps the stored one.
        if (NumeroScontrino > 0) m_ultimoScontrino = NumeroScontrino;
        // ESC @ resets the printer to its start settings, so it must come before the code page and
        // the alignment, which it would undo.
        invia(QByteArray("\x1b\x40", 2));
        m_resto = Currency();
        // ESC t takes the code page as a single byte, so only the low eight bits of the setting
        // are sent: 257 would select 1.
        invia(QByteArray("\x1b\x74", 2) + static_cast<char>(numeroIni(chiave("CODEPAGE", "0")) & 0xff));
        if (const QString testata = pulito(chiave("HEADER", "")); !testata.isEmpty()) {
            invia(kCentro + ansi(testata));
            invia(kSinistra + kCrLf);
        }
        stampaTestata();
        m_aperto = true;
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

// Works on memory only: nothing is sent to the printer and nothing is stored. Loading the day
// again at the end removes the payments this receipt had already added to the totals.
int32_t ESCPOS::AnnullaScontrinoAperto() {
    m_aperto = false;
    m_repartiScontrino.fill(Currency());
    m_daPagare = Currency();
    m_resto = Currency();
    m_totaleStampato = false;
    caricaGiornata();
    return rdc::Fatto;
}

int32_t ESCPOS::InviaAperturaScontrinoNF(int32_t& NumeroScontrino) {
    return InviaAperturaScontrino(NumeroScontrino);
}

int32_t ESCPOS::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                          Currency& ScontoValore, float& Sconto) {
    // Reparto indexes the twenty department totals, so it is checked before anything is printed or
    // added.
    if (Reparto < 0 || Reparto > 19) return 310;
    try {
        const int w = larghezza();
        const QString p = formatoPrezzi();
        // The row is rounded to cents before it is added, so the amount due is the sum of the
        // printed amounts: 1.5 x 2.35 = 3.525 counts as 3.53.
        const Currency importo = ArrotondaDecimali(Prezzo * static_cast<double>(Qta), 2);
        m_daPagare += importo;
        const QString q = quantita(Qta) + QStringLiteral(" x ");
        const QString descrizione = pulito(Descrizione);
        const bool conDescrizione = !descrizione.trimmed().isEmpty();
        if (chiave("COMPACTROW", "1") != QLatin1String("0")) {
            QString riga = q;
            if (conDescrizione) {
                // The last 8 columns belong to the amount. With 40 columns and "2 x " in front,
                // the description gets 40 - 4 - 8 = 28 characters, and the text is filled to 32
                // before the amount.
                riga += descrizione.left(std::max(0, w - static_cast<int>(q.size()) - 8));
                riga = riga.leftJustified(std::max(0, w - 8), u' ') + Format(importo, p).rightJustified(8, u' ');
            }
            invia(margine() + ansi(riga) + kCrLf);
        } else {
            // The other layout takes two lines: quantity and unit price first, then the
            // description and the row amount pushed to the right edge. For "12.50" on 40 columns
            // the description keeps 40 - 5 - 2 = 33 characters.
            invia(rigaImporto(ansi(q), Format(Prezzo, p), w));
            const QString t = Format(importo, p);
            QString testo = t;
            if (conDescrizione)
                testo = descrizione.left(std::max(0, w - static_cast<int>(t.size()) - 2)) + QStringLiteral("  ") + t;
            invia(margine() + ansi(testo.rightJustified(w, u' ')) + kCrLf);
        }
        m_repartiScontrino[Reparto] += importo;
        // Prints one signed adjustment and applies it to both the department and the amount due,
        // which have to move together. Discounts arrive negative, surcharges positive.
        const auto rettifica = [&](const QString& didascalia, Currency d) {
            invia(rigaImporto(ansi(didascalia), Format(d, p), w));
            m_repartiScontrino[Reparto] += d;
            m_daPagare += d;
        };
        // Positive values are discounts and negative ones surcharges. The percentage is taken on
        // the full row amount, whatever fixed discount goes with it: on 50.00, Sconto = -10 gives
        // percento -5.00, and negated it adds 5.00.
        if (Sconto > 0)
            rettifica(QStringLiteral("Discount ") + quantita(Sconto) + QStringLiteral("% "), -percento(importo, Sconto));
        if (ScontoValore > Currency()) rettifica(QStringLiteral("Discount "), -ScontoValore);
        if (Sconto < 0)
            rettifica(QStringLiteral("Surcharge ") + quantita(-Sconto) + QStringLiteral("% "),
                      -percento(importo, Sconto));
        if (ScontoValore < Currency()) rettifica(QStringLiteral("Surcharge "), -ScontoValore);
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    try {
        const int w = larghezza();
        const QString p = formatoPrezzi();
        invia(rigaImporto("SUBTOTAL", Format(m_daPagare, p), w));
        const auto rettifica = [&](const QString& didascalia, Currency d) {
            // The due before the adjustment is the base of the shares. With departments at 30 and
            // 10 and a discount of 4, s is 40: they lose 3 and 1, and 27 + 9 is the new due of 36.
            const Currency s = m_daPagare;
            invia(rigaImporto(ansi(didascalia), Format(d, p), w));
            // Spread over the departments by their share; nothing due has no shares.
            if (!s.isZero()) {
                for (Currency& r : m_repartiScontrino)
                    r += Currency::fromDouble(d.toDouble() * r.toDouble() / s.toDouble());
            }
            m_daPagare += d;
        };
        if (Sconto > 0)
            rettifica(QStringLiteral("Discount ") + quantita(Sconto) + QStringLiteral("% "),
                      -percento(m_daPagare, Sconto));
        if (ScontoValore > Currency()) rettifica(QStringLiteral("Sconto "), -ScontoValore);
        // Each adjustment starts from the due left by the one before, unlike on a row. With 100.00
        // due, a fixed discount of 10.00 and a 10 percent surcharge, the surcharge is taken on
        // 90.00 and the due ends at 99.00.
        if (Sconto < 0)
            rettifica(QStringLiteral("Surcharge ") + quantita(-Sconto) + QStringLiteral("% "),
                      -percento(m_daPagare, Sconto));
        if (ScontoValore < Currency()) rettifica(QStringLiteral("Surcharge "), -ScontoValore);
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    return pagamento(Importo, TotType, TotNum);
}

int32_t ESCPOS::pagamento(Currency importo, const QString& tipo, int16_t numero) {
    // Ties a payment letter to the setting and default of its caption and, by member pointer, to
    // the total it raises, so a new kind of payment needs one more entry and no new branch.
    struct Voce {
        const char* tipo;
        const char* chiave;
        const char* predefinita;
        Currency ESCPOS::*totale;
    };
    static const Voce voci[] = {
        {"C", "DESCRIZIONECASH", "CASH", &ESCPOS::m_contante},
        {"A", "DESCRIZIONECHEQUE", "CHEQUE", &ESCPOS::m_assegni},
        {"R", "DESCRIZIONECARD", "CREDIT CARD", &ESCPOS::m_carteCredito},
        {"B", "DESCRIZIONEATM", "ATM", &ESCPOS::m_bancomat},
        {"N", "DESCRIZIONECREDITO", "CREDIT", &ESCPOS::m_credito},
    };
    const Voce* voce = nullptr;
    for (const Voce& v : voci) {
        if (tipo == QLatin1String(v.tipo)) voce = &v;
    }
    // The number matters only when the letter is unknown; it then indexes the twenty numbered
    // totals and is refused before anything is printed.
    if (!voce && (numero < 0 || numero > 19)) return 310;
    // An unknown letter with number 0 counts as cash.
    if (!voce && numero == 0) voce = &voci[0];
    try {
        const int w = larghezza();
        const QString p = formatoPrezzi();
        // The total is printed once, ahead of the first payment, while m_daPagare is still whole.
        // Later payments of the same receipt add only their own line.
        if (!m_totaleStampato) {
            const Currency t = m_daPagare;
            const QByteArray apertura = kCrLf + kAltezzaDoppia;
            // Goes back to normal height before the line ends, so with the tax detail only the
            // gross line is printed tall.
            const QByteArray fine = kNormale + kCrLf;
            if (dettaglioIva()) {
                const Currency h = imponibile(t);
                invia(apertura + rigaImporto(ansi(Traduci(QStringLiteral("total TTC"))), Format(t, p), w, fine));
                invia(rigaImporto(ansi(Traduci(QStringLiteral("total HT"))), Format(h, p), w, fine));
                invia(rigaImporto(ansi(Traduci(QStringLiteral("total TVA"))), Format(t - h, p), w, fine));
                invia(kCrLf);
            } else {
                invia(apertura + rigaImporto("TOTAL", Format(t, p), w, fine));
            }
            m_totaleStampato = true;
        }
        Currency pagato = importo;
        // An amount of zero or less stands for all that is still due; chiusura uses this to settle
        // the rest.
        if (importo <= Currency()) {
            pagato = m_daPagare;
            m_daPagare = Currency();
        } else {
            m_daPagare -= importo;
            // An overpayment becomes change: 12.50 due and 20.00 paid leave -7.50, so m_resto is
            // 7.50 and the due is 0. The payment is still printed and added as 20.00; the change
            // is taken off at the closing.
            if (m_daPagare < Currency()) {
                m_resto = -m_daPagare;
                m_daPagare = Currency();
            }
        }
        QByteArray didascalia;
        if (voce) {
            didascalia = ConvertiAccenti(chiave(voce->chiave, voce->predefinita));
            this->*(voce->totale) += pagato;
        } else {
            didascalia = "TOTAL " + QByteArray::number(numero);
            m_totaliPagamenti[numero] += pagato;
        }
        invia(rigaImporto(didascalia, Format(pagato, gFormatoValuta), w));
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::chiusura(int32_t numero) {
    try {
        const int w = larghezza();
        // A number of 1 or more is used as given; otherwise the receipt takes the one after
        // m_ultimoScontrino.
        if (numero < 1)
            ++m_ultimoScontrino;
        else
            m_ultimoScontrino = numero;
        // With LATEPAYMENTS at "0" the receipt has to end settled: what is still due is booked as
        // cash and change is printed. With another value both steps are skipped.
        if (chiave("LATEPAYMENTS", "0") == QLatin1String("0")) {
            if (m_daPagare > Currency()) {
                if (const int32_t r = pagamento(Currency(), QStringLiteral("C"), 0); r != rdc::Fatto) return r;
            }
            if (m_resto > Currency()) {
                invia(rigaImporto(ansi(Traduci(QStringLiteral("RESTO"))), Format(m_resto, formatoPrezzi()), w));
                // Change leaves the till as cash, whichever payment caused it: 20.00 in cash with
                // 7.50 back leaves 12.50 in the cash total.
                m_contante -= m_resto;
            }
        }
        invia(kCrLf + rigaImporto(ansi(dataOra()), QStringLiteral("#") + Format(m_ultimoScontrino, QStringLiteral("#0")),
                                  w));
        const int feed = numeroIni(chiave("TKTFEED", "0"));
        QByteArray fine;
        for (int i = 0; i < feed; ++i) fine += kCrLf;
        invia(fine + kCrLf + kCrLf + kTaglio);
        // The departments join the day only after the cut has been sent, so a closing that fails
        // while printing does not count them, and the receipt stays open.
        for (int i = 0; i < 20; ++i) m_totaliReparti[i] += m_repartiScontrino[i];
        m_aperto = false;
        salvaGiornata();
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::InviaChiusuraScontrino(int32_t& NumeroScontrino) {
    return chiusura(NumeroScontrino);
}

// The number passed in is ignored; a non-fiscal receipt takes the next number in the same
// sequence.
int32_t ESCPOS::InviaChiusuraScontrinoNF(int32_t&) {
    return chiusura(0);
}

int32_t ESCPOS::InviaAperturaCassetto() {
    try {
        // ESC p sends the drawer pulse: connector pin, then on and off times in units of 2 ms,
        // here 120 and 240 ms. The explicit length keeps the zero byte.
        invia(QByteArray("\x1b\x70\x00\x3c\x78", 5));
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::InviaCodiceFiscale(QString& CodiceFiscale) {
    try {
        // Ended like every other line, so the code never runs into the next one.
        invia(margine() + "F.C. " + ansi(pulito(CodiceFiscale.trimmed()).left(16)) + kCrLf);
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::InviaTesto(QString& Testo) {
    try {
        invia(margine() + ansi(pulito(Testo.trimmed()).left(std::max(0, larghezza()))) + kCrLf);
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

// The type, height and readable-text arguments are not used: the barcode is printed as EAN-13, 80
// dots high, with its digits below.
int32_t ESCPOS::InviaBarcodeEx(QString&, int16_t&, bool&, QString& Barcode) {
    try {
        invia(kCentro);
        invia(QByteArray("\x1d\x68\x50", 3));
        invia(QByteArray("\x1d\x48\x02", 3));
        invia(QByteArray("\x1d\x66\x00", 3));
        invia(QByteArray("\x1d\x6b\x02", 3));
        // This form of GS k has no length field; the zero byte marks the end of the barcode data.
        invia(ansi(pulito(Barcode)) + QByteArray(1, '\0') + kCrLf);
        invia(kSinistra);
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::InviaRapportoTotali() {
    // Loading the day would wipe the payments of an open receipt from memory.
    if (m_aperto) return rdc::Fallito;
    try {
        caricaGiornata();
        stampaTestata();
        invia(margine() + "    TOTAL REPORT" + kCrLf);
        invia(separatore());
        Currency somma;
        // Skips empty totals and adds up the others, so the final line is the sum of the lines
        // printed above it.
        const auto riga = [&](const QByteArray& didascalia, Currency v) {
            if (v.isZero()) return;
            somma += v;
            invia(rigaImporto(didascalia, Format(v, gFormatoValuta), 21));
        };
        riga("CASH", m_contante);
        riga("CHEQUE", m_assegni);
        riga("CREDIT CARD", m_carteCredito);
        riga("ATM", m_bancomat);
        for (int n = 1; n <= 9; ++n) riga("TOTAL " + QByteArray::number(n), m_totaliPagamenti[n]);
        riga("CREDIT", m_credito);
        invia(separatore());
        invia(rigaImporto("TOTAL ", Format(somma, gFormatoValuta), 21));
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

int32_t ESCPOS::InviaGiornaleIVA() {
    if (m_aperto) return rdc::Fallito;
    try {
        caricaGiornata();
        stampaTestata();
        // The title has 12 characters: on 40 columns it gets 28 / 2 = 14 blanks in front.
        invia(margine() + QByteArray(std::max(0, metaPari(larghezza() - 12)), ' ') + "GIORNALE IVA" + kCrLf);
        invia(separatore());
        Currency somma;
        for (int i = 0; i < 20; ++i) {
            if (m_totaliReparti[i].isZero()) continue;
            somma += m_totaliReparti[i];
            invia(rigaImporto("REPARTO " + QByteArray::number(i), Format(m_totaliReparti[i], gFormatoValuta), 21));
        }
        invia(separatore());
        invia(rigaImporto("TOTALE ", Format(somma, gFormatoValuta), 21));
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

// Prints the day's departments and payments and then clears the stored day. Like the other reports
// it needs the receipt closed, because it loads the totals again.
int32_t ESCPOS::InviaChiusuraFiscale() {
    if (m_aperto) return rdc::Fallito;
    try {
        const int w = larghezza();
        caricaGiornata();
        invia(QByteArray("\x1b\x74", 2) + static_cast<char>(numeroIni(chiave("CODEPAGE", "0")) & 0xff));
        if (const QByteArray testata = ConvertiAccenti(pulito(chiave("HEADERCLOSING", ""))); !testata.isEmpty()) {
            invia(kCentro + testata);
            invia(kSinistra + kCrLf);
        }
        stampaTestata();
        invia(margine() + ConvertiAccenti(pulito(chiave("DATAORA", "data/ora")) + QStringLiteral(" ") + dataOra()) +
              kCrLf);
        const QString titolo = chiave("INTESTAZIONECHIUSURA", "CHIUSURA FISCALE");
        if (const QByteArray t = ConvertiAccenti(pulito(titolo)); !t.isEmpty()) {
            // Centred with blanks inside the margin, using the size after conversion, since
            // accents may change the length.
            invia(margine() + QByteArray(std::max(0, metaPari(w - static_cast<int>(t.size()))), ' ') + t + kCrLf);
            invia(kCrLf);
            invia(separatore());
        }
        Currency z;
        const bool reparti = chiave("PRINTREPARTI", "1") == QLatin1String("1");
        for (int i = 0; i < 20; ++i) {
            if (m_totaliReparti[i].isZero()) continue;
            // Added before PRINTREPARTI is looked at: hiding the department lines does not change
            // the closing total.
            z += m_totaliReparti[i];
            if (reparti)
                invia(rigaImporto("DEPARTMENT " + QByteArray::number(i), Format(m_totaliReparti[i], gFormatoValuta),
                                  w));
        }
        if (dettaglioIva()) {
            // The tax is worked out once on the day's total, not summed from the receipts: 120.00
            // at 20 percent gives 100.00 net and 20.00 tax.
            const Currency h = imponibile(z);
            invia(kCrLf);
            invia(separatore());
            invia(rigaImporto(ConvertiAccenti(chiave("DESCRIZIONETOTALECHIUSURA", "Totale chiusura")),
                              Format(z, gFormatoValuta), w));
            invia(rigaImporto(ConvertiAccenti(chiave("DESCRIZIONEIMPONIBILECHIUSURA", "Imponibile")),
                              Format(h, gFormatoValuta), w));
            invia(rigaImporto(ConvertiAccenti(chiave("DESCRIZIONEIVACHIUSURA", "IVA")), Format(z - h, gFormatoValuta),
                              w));
            invia(separatore());
            invia(kCrLf);
        } else {
            invia(separatore());
            invia(rigaImporto("TOTAL ", Format(z, gFormatoValuta), w));
        }
        const std::pair<const char*, const char*> captions[] = {{"DESCRIZIONECASH", "CASH"},
                                                                {"DESCRIZIONECHEQUE", "CHEQUE"},
                                                                {"DESCRIZIONECARD", "CREDIT CARD"},
                                                                {"DESCRIZIONEATM", "ATM"},
                                                                {"DESCRIZIONECREDITO", "CREDIT"}};
        // Same order as the captions above, as the two arrays are read with one index; a kind
        // added to one must be added to the other.
        const Currency kinds[] = {m_contante, m_assegni, m_carteCredito, m_bancomat, m_credito};
        for (int k = 0; k < 5; ++k) {
            if (!kinds[k].isZero())
                invia(rigaImporto(ConvertiAccenti(chiave(captions[k].first, captions[k].second)),
                                  Format(kinds[k], gFormatoValuta), w));
        }
        for (int n = 0; n < 20; ++n) {
            if (!m_totaliPagamenti[n].isZero())
                invia(rigaImporto("TOTAL " + QByteArray::number(n), Format(m_totaliPagamenti[n], gFormatoValuta), w));
        }
        invia(separatore());
        // An empty title leaves out both the heading and this notice; the day is cleared all the
        // same.
        if (!titolo.isEmpty()) {
            invia(margine() + " COUNTERS RESET DONE" + kCrLf);
            invia(separatore());
        }
        const int feed = numeroIni(chiave("TKTFEED", "0"));
        QByteArray fine;
        for (int i = 0; i < feed; ++i) fine += kCrLf;
        invia(fine + kCrLf + kCrLf + kCrLf + kTaglio);
        // Cleared only once the report is out: a report the printer never
        // received leaves the day to be closed again.
        totali_demo::azzeraGiornata();
        return rdc::Fatto;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

} // namespace bn
