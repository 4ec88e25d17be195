/*
 * Writes the command scripts for the register service and reads back the tables and the journal a
 * void needs. Most line functions return text already ended by CR LF; the parts are gathered in a
 * Buffer, and componiScript frames them according to its stato. For a void, leggiIva comes first,
 * assegnaReparti then adds the departments to its entries, cercaDocumento uses those to rebuild
 * the rows of the document, and passiAnnullo turns the rows into steps. Free text passes through
 * valoreQuotato on its way into a quoted field, and numbers are written with a decimal point
 * because the comma divides the fields of a command.
 */
#include "register/drivers/ditron/DitronWinEcrScript.h"

#include "base/VbFormat.h"
#include "register/RegisterConfig.h"
#include "register/drivers/ditron/DitronComandi.h"

#include <algorithm>
#include <cmath>

namespace bn::winecr {

namespace {

QString riga(const QString& testo) {
    return testo + kCrLf;
}

// The year has two digits: 5 March 2024 gives 050324. An invalid date gives an empty string, which
// leaves the field blank.
QString ddMMyy(const QDate& d) {
    return d.toString(QStringLiteral("ddMMyy"));
}

// Four is a minimum width: 12 becomes 0012, but a number above 9999 keeps all its digits and
// lengthens the joined closure and document field.
QString quattroCifre(int n) {
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// A percentage is written as an amount: 10 % as 10.00.
QString percentuale(float p) {
    return PriceToStr(Currency::fromDouble(static_cast<double>(p)));
}

// A whole number as the text holds it, nothing when it holds none.
std::optional<int32_t> intero(const QString& testo) {
    bool ok = false;
    const double v = testo.trimmed().toDouble(&ok);
    // The range is tested on the double, before the narrowing cast. Decimals are accepted and
    // rounded, so "3.6" gives 4.
    if (!ok || std::fabs(v) > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(std::lround(v));
}

// ESC and a bar divide the fields of a journal line. Two more characters precede the text of a
// field, and cercaDocumento skips them.
inline const QString kSeparatore = QStringLiteral("\x1b|");

} // namespace

// A NonFiscale document does not count as open here, nor does a Singolo script.
bool documentoAperto(int32_t stato) {
    return stato == Scontrino || stato == ResoProprio || stato == ResoAltro || stato == Annullo;
}

// A decimal comma left in the number would be taken for the end of the field, since commas divide
// the fields of a command.
QString QtaToStr(float qta) {
    return CStr(qta).replace(QLatin1Char(','), QLatin1Char('.'));
}

// Two decimals are written even for whole amounts: 1.5 gives 1.50 and 3 gives 3.00.
QString PriceToStr(Currency prezzo) {
    return Format(prezzo, QStringLiteral("#0.00")).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString RaddoppiaApici(const QString& testo) {
    QString t = testo;
    return t.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// Apply it once to a value: a second pass would double the apostrophes again and turn L''OLIO into
// L''''OLIO.
QString valoreQuotato(const QString& testo) {
    return RaddoppiaApici(ditron::senzaControlli(testo));
}

// With 3 the sale line reads "vend rep= 3", with the blank after the equals sign.
QString conSegno(int64_t n) {
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

// Puts the parts of the buffer in the order their kind needs. Scripts start with CLEAR except for
// Annullo, whose steps from passiAnnullo include CLEAR where it is wanted. Receipts and returns
// share one frame, but the two TSAPRITRA and TSCHIUTRA lines belong to Scontrino alone. A kind
// without a case, such as Niente or Verifica, yields CLEAR and nothing else.
QString componiScript(const Buffer& b) {
    QString s = b.stato == Annullo ? QString() : riga(QStringLiteral("CLEAR"));
    switch (b.stato) {
    case Scontrino:
    case ResoProprio:
    case ResoAltro:
        s += riga(QStringLiteral("CHIAVE REG"));
        if (b.stato == Scontrino) s += riga(QStringLiteral("inp term = TSAPRITRA"));
        // The tax code has to be entered before the first sale row, so it is kept apart from corpo
        // and can be set at any time before the script is composed.
        if (!b.codiceFiscale.isEmpty()) {
            s += riga(QStringLiteral("INP TERM=TSCODFIS"));
            s += riga(QStringLiteral("INP ALFA='") + valoreQuotato(b.codiceFiscale) +
                      QStringLiteral("', TERM=49"));
        }
        s += b.corpo;
        // The attachment is switched on before the closing lines, while its rows come after them
        // and end with "alleg fine". Both tests look at the same field, so the two commands appear
        // together or not at all.
        if (!b.allegato.isEmpty()) s += riga(QStringLiteral("alleg ON"));
        s += b.chiusura;
        if (b.stato == Scontrino) s += riga(QStringLiteral("inp term = TSCHIUTRA"));
        if (!b.allegato.isEmpty()) s += b.allegato + riga(QStringLiteral("alleg fine"));
        break;
    case NonFiscale:
    case Matricola:
        s += riga(QStringLiteral("CHIAVE REG")) + b.corpo;
        break;
    case Annullo:
    case Singolo:
        s += b.corpo;
        break;
    default:
        break;
    }
    // Blanks trimmed, one line end added: the file's last line.
    qsizetype i = 0, j = s.size();
    while (i < j && s[i] == QLatin1Char(' '))
        ++i;
    while (j > i && s[j - 1] == QLatin1Char(' '))
        --j;
    // Only blanks were trimmed, so a body that already ends with CR LF gets an empty last line,
    // while a bare void step or display line gets the line end it lacks.
    return s.mid(i, j - i) + kCrLf;
}

// The code is padded with blanks or cut to exactly 8 characters before quoting: "ABC" is sent with
// five blanks after it.
QString righeLotteria(const QString& codice) {
    const QString c = codice.trimmed();
    if (c.isEmpty()) return {};
    return riga(QStringLiteral("INP TERM=167")) +
           riga(QStringLiteral("INP ALFA='") + valoreQuotato(c.leftJustified(8, QLatin1Char(' '), true)) +
                QStringLiteral("', TERM=145"));
}

// A negative quantity marks a returned item: the amount is sent without its sign and "reso" closes
// the line. Quantity -2 at 1.50 in department 3 gives "vend rep= 3, pre=1.50, qty=2, reso".
QString rigaVendita(float qta, Currency prezzo, int16_t reparto, const QString& descrizione) {
    QString r =
        QStringLiteral("vend rep=") + conSegno(reparto) + QStringLiteral(", pre=") + PriceToStr(prezzo);
    // Quantity 1 is left unsaid, but -1 is different from 1 and so is written as qty=1 together
    // with "reso".
    if (qta != 1.0f) r += QStringLiteral(", qty=") + QtaToStr(qta < 0 ? -qta : qta);
    if (!descrizione.isEmpty())
        r += QStringLiteral(", des='") + valoreQuotato(descrizione) + QLatin1Char('\'');
    if (qta < 0) r += QStringLiteral(", reso");
    return riga(r);
}

// Amount and percentage are independent here, so both can act on the same row, the amount first.
// Positive means discount and negative means surcharge, sent without its sign: -2 and 10 give "inp
// num = 2.00, term = TSPIU" and then "perca aliq=10.00".
QString righeScontoRiga(Currency valore, float sconto) {
    QString r;
    if (valore > Currency())
        r += riga(QStringLiteral("Sconto val=") + PriceToStr(valore));
    else if (valore < Currency())
        r += riga(QStringLiteral("inp num = ") + PriceToStr(-valore) + QStringLiteral(", term = TSPIU"));
    if (sconto > 0)
        r += riga(QStringLiteral("perca aliq=") + percentuale(sconto));
    else if (sconto < 0)
        r += riga(QStringLiteral("percb aliq=") + percentuale(-sconto));
    return r;
}

// Unlike the row discount, only one adjustment is written: an amount other than zero wins and the
// percentage is ignored. With both at zero the plain subtotal remains.
QString righeSubtotale(Currency valore, float sconto) {
    if (valore > Currency())
        return riga(QStringLiteral("Sconto val=") + PriceToStr(valore) + QStringLiteral(",SUBT"));
    // This surcharge asks for the subtotal on a line of its own, ahead of the amount; the other
    // adjustments carry SUBT at the end of their line.
    if (valore < Currency())
        return riga(QStringLiteral("SUBT")) +
               riga(QStringLiteral("inp num=") + PriceToStr(-valore) + QStringLiteral(", term=TSPIU"));
    if (sconto > 0)
        return riga(QStringLiteral("perca aliq=") + percentuale(sconto) + QStringLiteral(", descr='Sconto ") +
                    percentuale(sconto) + QStringLiteral("%',SUBT"));
    if (sconto < 0)
        return riga(QStringLiteral("percb aliq=") + percentuale(-sconto) +
                    QStringLiteral(", descr='Maggioraz. ") + percentuale(-sconto) +
                    QStringLiteral("%',SUBT"));
    return riga(QStringLiteral("SUBT"));
}

// A totalizer number of 1 or more decides the line and tipo is not looked at; with 0 or less the
// kind decides. An amount of zero or less is left out of the line.
QString rigaPagamento(Currency importo, const QString& tipo, int16_t numero, bool creditoFull) {
    const QString imp = importo > Currency() ? QStringLiteral(",imp=") + PriceToStr(importo) : QString();
    if (numero >= 1) {
        // Numbers above 5 fall back to 1: 7 is written as "chius t=1".
        const int t = numero <= 5 ? numero : 1;
        const QString r = QStringLiteral("chius t=") + QString::number(t);
        // With creditoFull, totalizer 2 closes without an amount: 10.00 gives "chius t=2" instead
        // of "chius t=2,imp=10.00".
        return riga(creditoFull && numero == 2 ? r : r + imp);
    }
    struct Voce {
        const char* tipo;
        int slot;
        int predefinito;
        bool importo;
    };
    // Each kind has its place in gTotalizzatori, the number used when nothing above 0 is
    // configured there, and whether the amount is written. "N" goes without the amount whatever
    // creditoFull says.
    static const Voce voci[] = {{"C", totalizzatore::Contante, 1, true},
                                {"A", totalizzatore::Assegni, 3, true},
                                {"R", totalizzatore::Carte, 5, true},
                                {"B", totalizzatore::Bancomat, 5, true},
                                {"N", totalizzatore::NonPagato, 2, false}};
    for (const Voce& v : voci) {
        if (tipo != QLatin1String(v.tipo)) continue;
        const int16_t voce = gTotalizzatori[static_cast<size_t>(v.slot)];
        const QString r = voce > 0 ? QStringLiteral("chius t=") + conSegno(voce)
                                   : QStringLiteral("chius t=") + QString::number(v.predefinito);
        return riga(v.importo ? r + imp : r);
    }
    // A kind that is not in the table is closed on totalizer 1, with its amount.
    return riga(QStringLiteral("chius t=1") + imp);
}

// 1 fills the OPE fields, 2 the CLI fields and 3 both with the same two texts; the fields not
// chosen are sent empty. The result has no CR LF: componiScript adds it to a single command, but a
// caller that joins it to other lines must add it.
QString rigaDisplay(const QString& m1, const QString& m2, int16_t d) {
    const QString a = valoreQuotato(m1), b = valoreQuotato(m2);
    const QString ope = d == 1 || d == 3 ? QStringLiteral("OPE1='") + a + QStringLiteral("', OPE2='") + b +
                                               QStringLiteral("',")
                                         : QStringLiteral("OPE1='',OPE2='',");
    const QString cli = d == 2 || d == 3 ? QStringLiteral(" CLI1= '") + a + QStringLiteral("', CLI2='") + b +
                                               QLatin1Char('\'')
                                         : QStringLiteral(" CLI1='', CLI2=''");
    return QStringLiteral("VIS ") + ope + cli;
}

// The rows are written inside a PROG and FINEPROG pair, and the key sequences before and after
// them are sent even when the list is empty.
QString righeIntestazione(const QStringList& righe) {
    QString s = riga(QStringLiteral("PROG")) + riga(QStringLiteral("inp num = 4, term = 147")) +
                riga(QStringLiteral("inp term = 145"));
    for (const QString& r : righe)
        s += riga(QStringLiteral("inp alfa='") + valoreQuotato(r) + QStringLiteral("', term=145"));
    for (const char* r : {"inp term = 146", "inp term = 147", "inp term = 145", "inp term = 146", "FINEPROG"})
        s += riga(QString::fromLatin1(r));
    return s;
}

// The kind is compared exactly, capitals included, and one that is not known gives an empty
// string, so nothing is added to the script. Inside a receipt the line is an attachment row, which
// belongs in allegato; elsewhere it is a non-fiscal row.
QString rigaBarcode(const QString& tipo, bool inChiaro, const QString& barcode, int32_t stato) {
    QString forma;
    if (tipo == QLatin1String("EAN13") || tipo == QLatin1String("EAN8"))
        forma = QStringLiteral("barcode=1");
    else if (tipo == QLatin1String("CODE39"))
        forma = QStringLiteral("barcode=3");
    else if (tipo == QLatin1String("CODE128"))
        forma = QStringLiteral("barcode=5");
    else
        return {};
    const QString inizio =
        stato == Scontrino ? QStringLiteral("alleg riga='") : QStringLiteral("nofis riga='");
    return riga(inizio + valoreQuotato(barcode) + QStringLiteral("', ") + forma +
                (inChiaro ? QString() : QStringLiteral(", NASCONDITESTO=1")));
}

// Case does not matter, and an empty or unknown text means mode 2.
int modoChiusura(const QString& testo) {
    const QString t = testo.toUpper();
    if (t == QLatin1String("NONE")) return 0;
    if (t == QLatin1String("ONLYCLOSE")) return 1;
    if (t == QLatin1String("CLOSETHENSEND")) return 3;
    return 2;
}

// Each element is the body of a separate script. Switching inviaChiusure off removes the sending
// from modes 2 and 3, which then give the same single script as mode 1.
QStringList corpiChiusura(int modo, bool inviaChiusure, const QString& tipo) {
    const QString chiudi = riga(QStringLiteral("CHIAVE Z")) + riga(QStringLiteral("azzgio tipo=") + tipo);
    const QString invia = riga(QStringLiteral("RTEJ INVIOAE"));
    switch (modo) {
    case 0:
        return {};
    case 1:
        return {chiudi};
    case 3:
        return inviaChiusure ? QStringList{chiudi, invia} : QStringList{chiudi};
    default:
        return {inviaChiusure ? chiudi + invia : chiudi};
    }
}

QString rigaDgfe(const QDate& inizio, const QDate& fine, const QString& file) {
    return riga(QStringLiteral("dgfe datai=") + ddMMyy(inizio) + QStringLiteral(",dataf=") + ddMMyy(fine) +
                QStringLiteral(" ,file='") + valoreQuotato(file) + QStringLiteral("', stampa"));
}

// Blank lines are skipped, but one malformed line discards the whole table. The rate stays as text
// until cercaDocumento compares it, and reparto 0 means that no department has been assigned yet.
std::optional<QList<VoceIva>> leggiIva(const QStringList& righe) {
    QList<VoceIva> out;
    for (const QString& r : righe) {
        if (r.trimmed().isEmpty()) continue;
        const QStringList campi = r.split(QLatin1Char(','));
        if (campi.size() < 2) return std::nullopt;
        const auto codice = intero(campi[0].mid(8));
        if (!codice) return std::nullopt;
        out.append(VoceIva{*codice, campi[1].mid(6), 0});
    }
    return out;
}

// Completes the entries made by leggiIva. When it returns false, departments assigned from earlier
// lines stay in the list.
bool assegnaReparti(QList<VoceIva>& iva, const QStringList& righe) {
    for (const QString& r : righe) {
        if (r.trimmed().isEmpty()) continue;
        const QStringList campi = r.split(QLatin1Char(','));
        if (campi.size() < 5) return false;
        const auto reparto = intero(campi[0].mid(8));
        if (!reparto) return false;
        const double codice = Val(campi[4].mid(5));
        if (std::fabs(codice) > 2147483647.0) return false;
        const auto c = static_cast<int32_t>(std::lround(codice));
        for (VoceIva& v : iva) {
            // The first department listed for a code is kept: once reparto is set, later lines
            // with the same code pass over this entry.
            if (v.reparto == 0 && v.codice == c) {
                v.reparto = *reparto;
                break;
            }
        }
    }
    return true;
}

// The number of a document is printed after its rows, so rows are collected from each heading on
// and judged only when the number line arrives. The rows of a document that does not match are
// dropped at the next heading.
std::optional<QList<RigaAnnullo>> cercaDocumento(const QStringList& giornale, const QList<VoceIva>& iva,
                                                 int numChiusura, int numSco) {
    QList<RigaAnnullo> righe;
    bool iniziato = false;
    for (const QString& linea : giornale) {
        const QStringList parti = linea.split(kSeparatore);
        const auto testo = [&](int k) { return parti[k].mid(2); };
        if (parti.size() >= 3 && testo(2).left(21) == QLatin1String("DOCUMENTO COMMERCIALE")) {
            righe.clear();
            iniziato = true;
            continue;
        }
        if (!iniziato) continue;
        if (parti.size() >= 3 && testo(2).startsWith(QLatin1String("DOCUMENTO N."))) {
            // The positions count from the start of the field, with its two leading characters: in
            // "DOCUMENTO N. 0012-0034" the closure starts at 15 and the number at 20.
            const auto chiusura = static_cast<int>(Val(parti[2].mid(15, 4)));
            const auto numero = static_cast<int>(Val(parti[2].mid(20, 4)));
            if (chiusura == numChiusura && numero == numSco) {
                // The document without sale rows still sends one empty row.
                if (righe.isEmpty()) righe.append(RigaAnnullo{});
                return righe;
            }
            continue;
        }
        // Only lines of exactly six fields can be sale rows; the last field holds both the rate
        // and the amount.
        if (parti.size() != 6) continue;
        QString imp = parti[5].right(10);
        // Thousands points go first, then the comma becomes the decimal point: 1.234,50 gives
        // 1234.50. The other order would lose the decimals.
        imp.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        const Currency importo = Currency::fromDouble(Val(imp.trimmed()));
        if (importo <= Currency()) continue;
        const QString campoAliquota = parti[5].mid(1);
        // Removes the ten characters of the amount and the one before them, which leaves the rate.
        // The max keeps the length from going negative on a short field.
        const double aliquota = Val(campoAliquota.left(std::max<qsizetype>(0, campoAliquota.size() - 11)));
        // The description is quoted here, so passiAnnullo writes it as it is. The department stays
        // 0 if no entry has this rate.
        RigaAnnullo r{valoreQuotato(testo(3)), importo, 0};
        for (const VoceIva& v : iva) {
            if (Val(v.aliquota) == aliquota) {
                r.reparto = v.reparto;
                break;
            }
        }
        righe.append(r);
    }
    return std::nullopt;
}

// The separator is added here, so cartella must come without one at its end. Both dates are the
// same, which limits the journal to one day.
QStringList domandeAnnullo(const QDate& data, const QString& cartella, QChar separatore) {
    const QString c = cartella + separatore;
    return {riga(QStringLiteral("LEGGI NF=3,FILE='") + valoreQuotato(c + QStringLiteral("iva.txt")) +
                 QLatin1Char('\'')),
            riga(QStringLiteral("LEGGI NF=1,FILE='") + valoreQuotato(c + QStringLiteral("REPARTI.txt")) +
                 QLatin1Char('\'')),
            riga(QStringLiteral("DGFE DATAI=") + ddMMyy(data) + QStringLiteral(",DATAF=") + ddMMyy(data) +
                 QStringLiteral(",file='") + valoreQuotato(c + QStringLiteral("scontrini.txt")) +
                 QLatin1Char('\''))};
}

// Each step is a script of its own and carries no CR LF, which componiScript adds. The order
// matters: serial number, closure and document, and date identify the document before its rows are
// sold again and CHIUS ends the void. Closure 12 and number 34 are joined as 00120034.
QStringList passiAnnullo(const QString& matricola, int numChiusura, int numSco, const QDate& data,
                         const QList<RigaAnnullo>& righe) {
    QStringList passi = {QStringLiteral("CLEAR"),
                         QStringLiteral("INP TERM=188"),
                         QStringLiteral("INP TERM=145"),
                         QStringLiteral("INP ALFA='") + valoreQuotato(matricola) +
                             QStringLiteral("', TERM=145"),
                         QStringLiteral("INP ALFA=") + quattroCifre(numChiusura) + quattroCifre(numSco) +
                             QStringLiteral(", TERM=145"),
                         QStringLiteral("INP NUM=") + ddMMyy(data) + QStringLiteral(", TERM=145"),
                         QStringLiteral("CLEAR")};
    for (const RigaAnnullo& r : righe)
        passi << QStringLiteral("VEND REP=") + QString::number(r.reparto) + QStringLiteral(" , PRE=") +
                     CStr(r.importo).replace(QLatin1Char(','), QLatin1Char('.')).trimmed() +
                     QStringLiteral(" , DES='") + r.descrizione + QLatin1Char('\'');
    passi << QStringLiteral("CHIUS");
    return passi;
}

// Identifies the document with the same sequence as passiAnnullo, but starts from key 180 instead
// of 188 and returns all the lines as one body, so that the returned rows can follow in the same
// script.
QString aperturaReso(const QString& matricola, int numChiusura, int numSco, const QDate& data) {
    // Both forms (own or other register) confirm the date with its key.
    return riga(QStringLiteral("INP TERM=180")) + riga(QStringLiteral("INP TERM = 145")) +
           riga(QStringLiteral("INP ALFA='") + valoreQuotato(matricola) + QStringLiteral("', TERM=145")) +
           riga(QStringLiteral("INP ALFA = ") + quattroCifre(numChiusura) + quattroCifre(numSco) +
                QStringLiteral(", TERM = 145")) +
           riga(QStringLiteral("INP NUM=") + ddMMyy(data) + QStringLiteral(", TERM = 145")) +
           riga(QStringLiteral("CLEAR"));
}

} // namespace bn::winecr
