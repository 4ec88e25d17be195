/*
 * Encodes commands into length-prefixed frames with a sum, splits reply frames, and turns reply
 * codes into steps for a driver to carry out. On the way out, `payload` joins the elements and
 * `componiFrame` wraps them; a refusal at any stage reaches the caller as an empty optional. On
 * the way back, `fineFrame` tells when a frame is complete, `decodificaRisposta` splits it, and
 * `mappaEsito` judges its fields. The rest builds display and journal commands and field texts.
 * Nothing here talks to the printer or keeps state.
 */
#include "register/drivers/olivetti/OlivettiGes.h"

#include "base/Cp1252.h"
#include "base/VbFormat.h"

namespace bn::olivetti {

QString testoCampo(const QString& testo) {
    QString t;
    t.reserve(testo.size());
    for (const QChar c : testo)
        if (c.unicode() >= 32 && c.unicode() != 127) t.append(c);
    return t;
}

std::optional<QByteArray> elemento(const QString& testo) {
    // The length is taken after the conversion to code page 1252, because it must count the bytes
    // that go out.
    const QByteArray t = toCp1252(testoCampo(testo));
    if (t.size() > kLunghezzaCampo) return std::nullopt;
    QByteArray e;
    e.reserve(t.size() + 1);
    // "10" becomes '"' (32 + 2 = 34) followed by "10"; an empty text becomes a lone blank.
    e.append(static_cast<char>(32 + t.size())).append(t);
    return e;
}

std::optional<QByteArray> payload(const QString& comando, int numeroCampi, const QStringList& campi) {
    auto p = elemento(comando);
    if (!p) return std::nullopt;
    for (int i = 0; i < campi.size(); ++i) {
        // With `numeroCampi` 1, {"", "A", "", "B"} sends a blank element and A, then stops: B is
        // lost behind the empty third field. A list shorter than `numeroCampi` is not filled up.
        if (campi[i].isEmpty() && i + 1 > numeroCampi) break;
        const auto e = elemento(campi[i]);
        if (!e) return std::nullopt;
        p->append(*e);
    }
    return p;
}

std::optional<QByteArray> somma(const QByteArray& payload) {
    int s = 0;
    for (const char c : payload) {
        s += static_cast<unsigned char>(c);
        // Tested at each byte, so the int cannot overflow however long the payload is.
        if (s > kSommaMassima) return std::nullopt;
    }
    // Four digits are enough, since the largest sum accepted is 7FFF.
    return QByteArray::number(s, 16).toUpper().rightJustified(4, '0');
}

std::optional<QByteArray> componiFrame(const QByteArray& payload) {
    const auto s = somma(payload);
    if (!s) return std::nullopt;
    QByteArray f;
    // The six extra bytes are STX, four sum digits and ETX.
    f.reserve(payload.size() + 6);
    f.append(STX).append(payload).append(*s).append(ETX);
    return f;
}

std::optional<QByteArray> frameComando(const QString& comando, int numeroCampi, const QStringList& campi) {
    const auto p = payload(comando, numeroCampi, campi);
    if (!p) return std::nullopt;
    return componiFrame(*p);
}

Risposta decodificaRisposta(const QByteArray& frame) {
    Risposta r;
    // Six bytes are the frame around an empty payload. A frame of just that size passes here and
    // is refused below for lack of an echo.
    if (frame.size() < 6) return r;
    const QByteArray p = frame.mid(1, frame.size() - 6);
    // The payload "$1302!0" reads as follows: '$' (36) announces 4 characters, the echo "1302";
    // '!' (33) announces 1, field 1 "0"; the payload ends there and fields 2 to 4 stay empty.
    qsizetype pos = 0;
    // The echo must be there; the reply fields may end the payload early.
    for (int i = 0; i < 5; ++i) {
        if (pos >= p.size()) {
            if (i == 0) return r;
            break;
        }
        const int lunghezza = static_cast<unsigned char>(p[pos]) - 32;
        // The echo and fields read before the fault stay filled in, so a caller must look at
        // `valida` first.
        if (lunghezza < 0 || pos + 1 + lunghezza > p.size()) return r;
        const QString testo = fromCp1252(p.mid(pos + 1, lunghezza));
        if (i == 0)
            r.eco = testo;
        else
            r.campi[static_cast<size_t>(i - 1)] = testo;
        pos += 1 + lunghezza;
    }
    // Elements after the fourth reply field are not examined and do not make the frame invalid.
    r.valida = true;
    return r;
}

qsizetype fineFrame(const QByteArray& buffer, qsizetype inizio) {
    // The result counts from the start of the buffer, not from `inizio`, so it can serve directly
    // as the length of the frame when that is 0.
    const qsizetype etx = buffer.indexOf(ETX, inizio);
    return etx < 0 ? -1 : etx + 1;
}

// The branches only record steps; showing boxes and sending commands is left to the caller. A
// result set in a branch stands only when no step asks for a box, because the check at the end
// replaces it.
Esito mappaEsito(const QString& campo1, const QString& campo4) {
    const QString fineCarta = QStringLiteral("Fine carta");
    Esito e;
    auto passo = [&e](const QString& log, std::optional<int> livello = std::nullopt,
                      const QString& evento = {}, Box box = Box::Nessuno,
                      std::optional<int> silenzioso = std::nullopt) {
        e.passi.push_back(Passo{log, livello, evento, box, silenzioso});
    };
    const auto uno = [&campo1](std::initializer_list<const char*> codici) {
        for (const char* c : codici)
            if (campo1 == QLatin1String(c)) return true;
        return false;
    };
    if (campo1.isEmpty() || campo1 == QLatin1String("0")) {
        passo(QStringLiteral("Ok"), 0);
    } else if (campo1 == QLatin1String("999")) {
        passo(QStringLiteral("Chiave in assetto locale"), 1,
              QStringLiteral("Chiave in assetto locale: commutare la chiave su ECR"));
        // No box is asked for here, so this result reaches the caller unchanged.
        e.risultato = 2;
    } else if (campo1 == QLatin1String("6")) {
        passo(QStringLiteral("Coperchio aperto"), 1,
              QStringLiteral("Verificare chiusura coperchio carta scontrino"), Box::Coperchio, 1);
    } else if (campo1 == QLatin1String("7")) {
        passo(QStringLiteral("Fine carta 1"), 0, fineCarta, Box::Carta, 30);
    } else if (uno({"10", "12", "14"})) {
        // A warning only: no event, no box, and the result stays 0.
        passo(QStringLiteral("Preavviso fine carta"));
    } else if (uno({"11", "13", "15", "16", "17"})) {
        passo(QStringLiteral("Fine carta 2"), std::nullopt, {}, Box::Carta, 30);
    } else if (campo1 == QLatin1String("998")) {
        passo(QStringLiteral("Fine carta su stampe gestionali"), std::nullopt, {}, Box::Carta, 30);
        e.invia1099 = true;
    } else if (campo1 == QLatin1String("8")) {
        // Status characters 6, 5 and 4 of field 4, each only when present.
        const auto stato = [&campo4](int n, QChar c) { return campo4.size() >= n && campo4[n - 1] == c; };
        // The three tests are independent, so one reply may give several steps. Field 4 "000102"
        // has '2' in sixth place and '1' in fourth: a paper step, then a cover step.
        if (stato(6, u'2')) passo(QStringLiteral("Fine carta 1"), 0, fineCarta, Box::Carta, 30);
        if (stato(5, u'2')) passo(QStringLiteral("Fine carta 2"), 0, fineCarta, Box::Carta, 30);
        if (stato(4, u'1'))
            passo(QStringLiteral("Cover open"), 0, QStringLiteral("Cover open"), Box::CoperchioCarta, 1);
        // Code 8 with no recognised status character, or with a field 4 shorter than four
        // characters, ends as a generic error.
        if (e.passi.empty()) {
            passo(QStringLiteral("Errore generico: codice 8"));
            e.risultato = 1;
        }
    } else {
        passo(QStringLiteral("Errore generico: codice ") + campo1);
        e.risultato = 1;
    }
    // The operator's OK on a box does not print what the printer left out:
    // the sale must stop rather than be saved as printed. With only the
    // cover open the printer takes the command again once it is closed.
    bool carta = false, coperchio = false;
    for (const Passo& p : e.passi) {
        carta = carta || p.box == Box::Carta;
        coperchio = coperchio || p.box == Box::Coperchio || p.box == Box::CoperchioCarta;
    }
    if (carta || coperchio) e.risultato = kNonEseguito;
    // With paper out as well, as in the "000102" case, the command is not sent again and the
    // result stays kNonEseguito.
    e.reinvia = coperchio && !carta;
    return e;
}

QString testoBox(Box b) {
    switch (b) {
    case Box::Carta:
        return QStringLiteral("Controllare la carta sul registratore di cassa e premere OK per proseguire");
    case Box::Coperchio:
        return QStringLiteral("Chiudere il coperchio del registratore di cassa e premere OK per proseguire");
    case Box::CoperchioCarta:
        return QStringLiteral("Controllare il coperchio dell'alloggiamento carta sul registratore di cassa e "
                              "premere OK per proseguire");
    case Box::Nessuno:
        break;
    }
    return {};
}

std::vector<Comando> righeDisplay(int d, const QString& m1, const QString& m2) {
    std::vector<Comando> out;
    // Field 1 is the line number, so an omitted first line does not shift the second. With `d` 3
    // and both texts there are four commands, the "312" pair first.
    auto aggiungi = [&](const char* codice) {
        if (!m1.isEmpty()) out.push_back({QString::fromLatin1(codice), {QStringLiteral("1"), m1}});
        if (!m2.isEmpty()) out.push_back({QString::fromLatin1(codice), {QStringLiteral("2"), m2}});
    };
    if (d == 1 || d == 3) aggiungi("312");
    if (d == 2 || d == 3) aggiungi("212");
    return out;
}

StampaGiornale stampaGiornale(int tipo, const QDateTime& da, const QDateTime& a, int32_t primo,
                              int32_t ultimo) {
    const QString tre = QStringLiteral("3");
    switch (tipo) {
    case 0:
        return {Comando{QStringLiteral("1385"), {}}, 0};
    case 2:
        // The empty strings hold the places of fields 2 and 4, so that the second date stays
        // third. The command must therefore go out with all its fields counted.
        return {Comando{QStringLiteral("1380"), {data(da), QString(), data(a), QString(), tre}}, 0};
    case 4:
        return {Comando{QStringLiteral("1380"),
                        {data(da), QString(), data(a), QString(), tre, QString::number(primo),
                         QString::number(ultimo)}},
                0};
    case 5:
        // The same command serves two selections: by number with "2" as third field, by date with
        // two fields only.
        return {Comando{QStringLiteral("1335"),
                        {QString::number(primo), QString::number(ultimo), QStringLiteral("2")}},
                0};
    case 6:
        return {Comando{QStringLiteral("1335"), {data(da), data(a)}}, 0};
    case 1:
    case 3:
        return {std::nullopt, 300};
    default:
        return {std::nullopt, 310};
    }
}

QString attesaStampaGiornale() {
    return QStringLiteral("ATTENDERE IL TERMINE DELLA STAMPA PRIMA DI PROSEGUIRE!!!");
}

QString importo(Currency c) {
    // Format writes the regional decimal comma, while the field needs a point.
    return Format(c, QStringLiteral("#0.00")).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString numero(double v) {
    // Str leaves a blank in the sign place of a number that is not negative; trimming removes it.
    return Str(v).trimmed();
}

QString numero(float v) {
    return Str(v).trimmed();
}

QString numero(Currency c) {
    return Str(c.toDouble()).trimmed();
}

QString data(const QDateTime& d) {
    // An invalid date goes out as 30 December 1899, the zero day that `rt::dataVuota` also takes
    // as empty.
    if (!d.isValid()) return QStringLiteral("30121899");
    return d.date().toString(QStringLiteral("ddMMyyyy"));
}

} // namespace bn::olivetti
