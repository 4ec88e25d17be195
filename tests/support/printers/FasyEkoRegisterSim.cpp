/*
 * Plays a cash register that asks for its work: it sends a poll with a frame number and its state,
 * and the host answers with a frame that carries a command or no text. ricevi cuts the incoming
 * bytes into ENQs and frames, rispostaEnq answers an ENQ with a poll or a cue's misbehaviour,
 * hostFrame checks a frame and moves the number on, and esegui turns its command into printed
 * lines. A refusal gets no reply of its own; it shows as the state of a later poll. Polls also
 * leave through sollecita, which the timer calls too.
 */
#include "tests/support/printers/FasyEkoRegisterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <optional>

namespace bn::test {

namespace {
constexpr char kSoh = 0x01, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kBel = 0x07, kSyn = 0x16;
} // namespace

class FasyEkoRegisterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QList<CueComando> cueComandi;
    QStringList frame, comandi, stampato, rifiutati;
    int enq = 0;
    int occupatoPoll = 0;
    int pollInviati = 0, frameLetti = 0;
    // Leading the line, the register keeps one poll out at a time: it waits
    // for the host frame before it polls again, by itself or on an ENQ.
    bool guida = false;

    // A poll sent and not answered yet.
    bool pollInSospeso() const { return pollInviati > frameLetti; }

    // Builds five bytes: SOH, length, number, state, EOT. Busy hides an error and an error hides
    // missing paper; B uses up one busy turn, E is shown once and cleared, P stays until riparti.
    // Call it with the mutex held and just for a poll that will be sent, since it counts the poll
    // and spends the state.
    QByteArray poll() {
        ++pollInviati;
        char stato = 'R';
        if (m_occupato > 0) {
            stato = 'B';
            --m_occupato;
        } else if (m_errore) {
            stato = 'E';
            m_errore = false;
        } else if (m_senzaCarta) {
            stato = 'P';
        }
        return QByteArray(1, kSoh) + char(32 + 5) + m_numero + stato + kEot;
    }

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<UscitaStampante> out;
        while (!m_in.isEmpty()) {
            const char c = m_in.front();
            if (c == kEnq) {
                m_in.remove(0, 1);
                ++enq;
                out << rispostaEnq();
                continue;
            }
            if (c != kEtx) {
                // A stray byte is dropped alone, so reading picks up again at the next ENQ or ETX.
                rifiutati << QStringLiteral("byte %1").arg(static_cast<unsigned char>(c));
                m_in.remove(0, 1);
                continue;
            }
            if (m_in.size() < 2) break;
            // The length byte is 32 plus the size of the whole frame. Six is the least, a frame
            // without text: ETX, length, number, two check bytes, EOT. "*SKn" makes ten, sent as
            // 42.
            const int lunghezza = static_cast<unsigned char>(m_in.at(1)) - 32;
            if (lunghezza < 6) {
                rifiutati << QStringLiteral("lunghezza %1").arg(lunghezza);
                m_in.remove(0, 1);
                m_errore = true;
                continue;
            }
            if (m_in.size() < lunghezza) break;
            const QByteArray f = m_in.left(lunghezza);
            m_in.remove(0, lunghezza);
            // Counted before the checks, so a frame that is then refused or lost still answers the
            // poll that is out.
            ++frameLetti;
            hostFrame(f);
        }
        return out;
    }

private:
    QList<UscitaStampante> rispostaEnq() {
        // Tested before the cues, so an ENQ ignored here does not use one up.
        if (guida && frameLetti < pollInviati) return {}; // the poll out stands
        std::optional<Cue> cue;
        if (!cues.isEmpty()) {
            cue = cues.front();
            if (cues.front().volte > 0 && --cues.front().volte == 0) cues.removeFirst();
        }
        // Returns before poll(), so neither the poll count nor a pending error or busy turn is
        // spent.
        if (cue && cue->guasto == Guasto::Silenzio) return {};
        // The poll that waits for its answer stands for this one too.
        if (!cue && pollInSospeso()) return {};
        const QByteArray p = poll();
        if (!cue) return {{0, p}};
        switch (cue->guasto) {
        case Guasto::Silenzio:
            return {};
        case Guasto::SynBel:
            return {{0, QByteArray(1, kSyn) + kBel + kSyn + p}};
        case Guasto::APezzi:
            return {{0, p.left(2)}, {cue->ritardoMs, p.mid(2)}};
        case Guasto::Tardi:
            return {{cue->ritardoMs, p}};
        case Guasto::Corto:
            return {{0, QByteArray(1, kSoh) + kEot}, {cue->ritardoMs, p}};
        }
        return {};
    }

    void hostFrame(const QByteArray& f) {
        // Sums all bytes but the last three, modulo 4096, and sends the result as two six-bit
        // halves, each plus 32. An empty frame numbered 'A' gives 3 + 38 + 65 = 106, that is 1 and
        // 42, so its check bytes are 33 and 74.
        int somma = 0;
        for (qsizetype i = 0; i + 3 < f.size(); ++i)
            somma += static_cast<unsigned char>(f[i]);
        somma %= 4096;
        const QByteArray testo = f.mid(3, f.size() - 6);
        if (f.back() != kEot || f.at(f.size() - 3) != char(32 + somma / 64) ||
            f.at(f.size() - 2) != char(32 + somma % 64)) {
            rifiutati << QStringLiteral("check: ") + QString::fromLatin1(f.toHex(' '));
            m_errore = true;
            return;
        }
        if (f.at(2) != m_numero) {
            rifiutati << QStringLiteral("numero %1 invece di %2").arg(int(f.at(2))).arg(int(m_numero));
            m_errore = true;
            return;
        }
        const QString t = QString::fromLatin1(testo);
        const std::optional<Esito> esito = t.isEmpty() ? std::nullopt : esitoComando(t);
        // Leaves before the number moves and before anything is recorded, so the next poll carries
        // the same number, as if the frame had not arrived.
        if (esito == Esito::Perso) return;
        // Runs from 32 to 126, then back to 32. Empty frames move it too; a frame with a bad check
        // or number does not, so the host has to use the same number again.
        m_numero = m_numero >= 126 ? char(32) : char(m_numero + 1);
        frame << t;
        if (t.isEmpty()) return;
        comandi << t;
        if (esito == Esito::FineCarta) m_senzaCarta = true;
        if (esito == Esito::Rifiutato) m_errore = true;
        // Such commands are in comandi but not in stampato. Once the paper is out, later commands
        // stop here too, until riparti.
        if (esito || m_senzaCarta) return; // not carried out
        esegui(t);
    }

    // The first queued cue whose prefix fits decides; an empty prefix fits any command. The
    // outcome is copied before removeAt, which destroys the cue that c refers to.
    std::optional<Esito> esitoComando(const QString& t) {
        for (qsizetype i = 0; i < cueComandi.size(); ++i) {
            CueComando& c = cueComandi[i];
            if (!c.prefisso.isEmpty() && !t.startsWith(c.prefisso)) continue;
            const Esito e = c.esito;
            if (c.volte > 0 && --c.volte == 0) cueComandi.removeAt(i);
            return e;
        }
        return std::nullopt;
    }

    void esegui(const QString& t) {
        // "*SC$ACQUA$C1,000A1,50@3B10H" prints "REP 3 ACQUA 1,000 x 1,50" and then "SCONTO% 10".
        // An E after the C puts a minus before the 1,000.
        static const QRegularExpression riga(
            QStringLiteral("^\\*SC\\$(.*)\\$C(E?)([0-9]+,[0-9]{3})A(-?[0-9]+,[0-9]{2})@([0-9]+)B(.*)$"));
        static const QRegularExpression sconto(QStringLiteral("^([0-9]+(?:,[0-9]+)?)([HIJ])$"));
        // Both parts are optional: "*SQ" prints SUBTOTALE alone, "*SQ1,00J10H" adds "SCONTO 1,00"
        // and "SCONTO% 10".
        static const QRegularExpression subtotale(
            QStringLiteral("^\\*SQ(?:([0-9]+,[0-9]{2})J)?(?:([0-9]+(?:,[0-9]+)?)([HI]))?$"));
        static const QRegularExpression pagamento(QStringLiteral("^\\*S([0-9]+,[0-9]{2})?([K-P])$"));
        if (t == QLatin1String("*SKn")) {
            stampato << QStringLiteral("APERTURA");
        } else if (t == QLatin1String("*SKm")) {
            stampato << QStringLiteral("NON FISCALE");
        } else if (t == QLatin1String("*SZk") || t == QLatin1String("*SZj")) {
            // The closure or report mode: busy from here on.
            m_chiusura = t == QLatin1String("*SZk");
            // With occupatoPoll at 3 the next three polls say B and the fourth shows the state
            // underneath.
            m_occupato = occupatoPoll;
        } else if (t == QLatin1String("*SK") && m_chiusura) {
            // "*SK" confirms a closure just after "*SZk" has set m_chiusura. Otherwise the same
            // text goes on to pagamento and prints "PAGAMENTO K saldo", so this branch must stay
            // above that one.
            m_chiusura = false;
            stampato << QStringLiteral("CHIUSURA Z");
        } else if (t == QLatin1String("*SZi")) {
            // status request: nothing printed
        } else if (t == QLatin1String("*S20Q") || t == QLatin1String("*S90Q")) {
            stampato << (t == QLatin1String("*S20Q") ? QStringLiteral("GIORNALE IVA")
                                                     : QStringLiteral("RAPPORTO TOTALI"));
        } else if (t.startsWith(QLatin1String("*T "))) {
            stampato << QStringLiteral("TESTO ") + t.mid(3);
        } else if (t.startsWith(QLatin1String("*U "))) {
            stampato << QStringLiteral("DISPLAY ") + t.mid(3);
        } else if (const auto m = riga.match(t); m.hasMatch()) {
            // All values go into one arg call, so a "%1" inside a description is not filled in by
            // a later one.
            stampato << QStringLiteral("REP %1 %2 %3%4 x %5")
                            .arg(m.captured(5), m.captured(1).trimmed(),
                                 m.captured(2).isEmpty() ? QString() : QStringLiteral("-"), m.captured(3),
                                 m.captured(4));
            if (!m.captured(6).isEmpty() && !scontoStampato(sconto.match(m.captured(6)))) rifiutati << t;
        } else if (const auto s = subtotale.match(t); s.hasMatch()) {
            stampato << QStringLiteral("SUBTOTALE");
            if (!s.captured(1).isEmpty()) stampato << QStringLiteral("SCONTO ") + s.captured(1);
            if (!s.captured(2).isEmpty())
                stampato << (s.captured(3) == QLatin1String("H") ? QStringLiteral("SCONTO% ")
                                                                 : QStringLiteral("MAGG% ")) +
                                s.captured(2);
        } else if (const auto p = pagamento.match(t); p.hasMatch()) {
            stampato << QStringLiteral("PAGAMENTO %1 %2")
                            .arg(p.captured(2),
                                 p.captured(1).isEmpty() ? QStringLiteral("saldo") : p.captured(1));
        } else if (t.startsWith(QLatin1String("*So$")) && t.endsWith(QLatin1String("$Q"))) {
            // Cuts four characters in front and two behind: "*So$ABC$Q" has nine, which leaves the
            // three of ABC.
            stampato << QStringLiteral("CODICE FISCALE ") + t.mid(4, t.size() - 6);
        } else {
            rifiutati << QStringLiteral("comando: ") + t;
            m_errore = true;
        }
    }

public:
    // Leaves the frame number and the unread bytes alone, so the exchange with the host goes on in
    // step. The caller must hold the mutex.
    void riparti() {
        m_occupato = 0;
        m_errore = false;
        m_chiusura = false;
        m_senzaCarta = false;
        cueComandi.clear();
    }

private:
    bool scontoStampato(const QRegularExpressionMatch& m) {
        if (!m.hasMatch()) return false;
        const QString k = m.captured(2);
        stampato << (k == QLatin1String("H")   ? QStringLiteral("SCONTO% ")
                     : k == QLatin1String("I") ? QStringLiteral("MAGG% ")
                                               : QStringLiteral("SCONTO ")) +
                        m.captured(1);
        return true;
    }

    QByteArray m_in;
    char m_numero = 'A';
    int m_occupato = 0;
    bool m_errore = false;
    bool m_chiusura = false;
    bool m_senzaCarta = false;
};

FasyEkoRegisterSim::FasyEkoRegisterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
    // inPari has released the mutex by the time sollecita takes it; calling one inside the other's
    // lock would deadlock.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (inPari()) sollecita();
    });
}

FasyEkoRegisterSim::~FasyEkoRegisterSim() {
    m_timer.stop();
}

// Zero or less ends the leading mode and leaves the timer stopped.
void FasyEkoRegisterSim::pollOgni(int ms) {
    m_timer.stop();
    {
        QMutexLocker lock(&m_modello->mutex);
        m_modello->guida = ms > 0;
    }
    if (ms <= 0) return;
    m_timer.start(ms);
}

bool FasyEkoRegisterSim::pronto() const {
    return m_linea->pronto();
}

void FasyEkoRegisterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

void FasyEkoRegisterSim::occupato(int poll) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->occupatoPoll = poll;
}

void FasyEkoRegisterSim::guasta(const CueComando& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cueComandi << cue;
}

// With a delay the poll goes out even while another waits for its answer. Its number and state are
// fixed now, not when the bytes leave. The mutex is released before the line is called.
void FasyEkoRegisterSim::sollecita(int ritardoMs) {
    QByteArray p;
    {
        QMutexLocker lock(&m_modello->mutex);
        // Its own timer waits while a poll waits for its answer.
        if (ritardoMs == 0 && m_modello->pollInSospeso()) return;
        p = m_modello->poll();
    }
    m_linea->invia(p, ritardoMs);
}

QStringList FasyEkoRegisterSim::frame() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->frame;
}

QStringList FasyEkoRegisterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList FasyEkoRegisterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

QStringList FasyEkoRegisterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

// Also true before the first poll, when both counts are 0.
bool FasyEkoRegisterSim::inPari() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->frameLetti >= m_modello->pollInviati;
}

int FasyEkoRegisterSim::enq() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->enq;
}

// The poll counts, guida and occupatoPoll are kept, so a poll still out goes on waiting for its
// answer.
void FasyEkoRegisterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->frame.clear();
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
    m_modello->enq = 0;
    m_modello->riparti();
}

} // namespace bn::test
