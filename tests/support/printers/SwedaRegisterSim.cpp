/*
 * Acts as the register by cutting the input into lines at each CR and handling them in turn:
 * rispondi picks the answer from the cues, then premi presses the line's keys unless that answer
 * was an error. A line holds one number and one key, so the whole part of a decimal, the quantity
 * and the minus wait in m_intero, m_quantita and m_meno until a later line uses them up. The
 * PrinterLine callback and the public methods share the Modello, guarded by its mutex.
 */
#include "tests/support/printers/SwedaRegisterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <cmath>
#include <utility>

namespace bn::test {

class SwedaRegisterSim::Modello {
public:
    explicit Modello(QByteArray prefissoErrore) : m_prefissoErrore(std::move(prefissoErrore)) {}

    mutable QMutex mutex;
    QList<Cue> cues;
    QList<QByteArray> comandi;
    QStringList stampato;
    qint64 totale = 0;
    int chiusure = 0;
    bool pagato = false;
    QList<qint64> ricevute;

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        m_in += bytes;
        for (qsizetype fine; (fine = m_in.indexOf('\r')) >= 0;) {
            const QByteArray riga = m_in.left(fine);
            m_in.remove(0, fine + 1);
            comandi << riga;
            m_rifiutata = false;
            // rispondi must come before premi, since it sets m_rifiutata. The answers are handed
            // back only after the loop, when the keys of these lines are already recorded.
            out << rispondi(riga);
            if (!m_poi.isEmpty()) out << UscitaStampante{50, std::exchange(m_poi, {})};
            // A line refused with an error line rings nothing up.
            if (!m_rifiutata) premi(riga);
        }
        return out;
    }

private:
    UscitaStampante rispondi(const QByteArray& riga) {
        // Cues are tried in the order they were added and the first that fits wins, so one with an
        // empty comando hides those after it until it is used up.
        for (qsizetype i = 0; i < cues.size(); ++i) {
            Cue& c = cues[i];
            if (!c.comando.isEmpty() && !riga.startsWith(c.comando)) continue;
            // A copy, because removeAt below leaves the reference c dangling.
            const Cue uso = c;
            // Set whatever the kind of answer, so a second answer follows even after Silenzio.
            m_poi = uso.poi;
            if (c.volte > 0 && --c.volte == 0) cues.removeAt(i);
            switch (uso.risposta) {
            case Risposta::Eot:
                return {uso.ritardoMs, QByteArray("\x04\r")};
            case Risposta::Errore:
                // Only this answer stops the keys; after a date request, an attention line, raw
                // bytes or silence the line still rings up.
                m_rifiutata = true;
                return {uso.ritardoMs, m_prefissoErrore + uso.codice + '\r'};
            case Risposta::Data:
                return {uso.ritardoMs, QByteArray("AEDATA\r")};
            case Risposta::Attenzione:
                return {uso.ritardoMs, 'A' + uso.codice + '\r'};
            case Risposta::Grezza:
                return {uso.ritardoMs, uso.codice};
            case Risposta::Silenzio:
                return {};
            }
        }
        return {0, QByteArray("\x04\r")};
    }

    static bool cifra(char c) { return c >= '0' && c <= '9'; }

    void nota(const QString& s) { stampato << s; }

    // The keys of one line, pressed in order.
    void premi(const QByteArray& riga) {
        if (!riga.startsWith('K')) return;
        QByteArray k = riga.mid(1);
        if (!k.isEmpty() && (k[0] == 'X' || k[0] == 'R' || k[0] == 'Z')) k.remove(0, 1);
        // The leading digits are the number and the rest names the key: K1250R3PANE gives 1250 and
        // R3PANE.
        qsizetype i = 0;
        while (i < k.size() && cifra(k[i]))
            ++i;
        const QByteArray numero = k.left(i);
        const QByteArray tasto = k.mid(i);
        if (tasto == "- ") {
            m_meno = true;
            nota(QStringLiteral("MENO"));
        } else if (tasto == ". ") {
            m_intero = numero;
        } else if (tasto == "* ") {
            m_quantita = composto(numero);
        } else if (tasto == "% ") {
            nota(QStringLiteral("SCONTO% ") + QString::fromLatin1(composto(numero)));
            m_meno = false;
        } else if (tasto == "GE") {
            // A value typed without its point is in cents, as the register reads it.
            const bool punto = !m_intero.isEmpty();
            // punto had to be read first, because composto clears m_intero.
            const QByteArray valore = composto(numero);
            // Rounding matters: 0.29 * 100.0 is just under 29 in floating point and would be cut
            // to 28.
            const qint64 centesimi = punto ? std::llround(valore.toDouble() * 100.0) : valore.toLongLong();
            totale += m_meno ? -centesimi : centesimi;
            nota(QStringLiteral("VALORE ") + QString::fromLatin1(valore));
            m_meno = false;
        } else if (tasto.startsWith('R') && !numero.isEmpty()) {
            vendita(numero, tasto.mid(1));
        } else if (tasto == "ST") {
            if (numero.size() == 6)
                nota(QStringLiteral("DATA ") + QString::fromLatin1(numero));
            else if (numero == "80" || numero == "83")
                nota(QStringLiteral("MODO ") + (numero == "80" ? QStringLiteral("X") : QStringLiteral("Z")));
            else
                nota(QStringLiteral("SUBTOTALE"));
        } else if (tasto.startsWith('T') && tasto.size() == 2) {
            chiave(riga, numero, tasto);
        } else if (tasto == "CL") {
            nota(QStringLiteral("CLEAR"));
        } else if (tasto == "AC" && numero.isEmpty()) {
            // The bare key has to be caught before the text branch, as it ends in AC too.
            nota(QStringLiteral("CASSETTO"));
        } else if (tasto.endsWith("AC")) {
            // Digits at the start of a text were split off above as numero and go back in front:
            // K12 UOVAAC notes TESTO 12 UOVA.
            nota(QStringLiteral("TESTO ") + QString::fromLatin1(numero + tasto.chopped(2)));
        } else if (tasto.startsWith("SE")) {
            nota(QStringLiteral("TESTO ") + QString::fromLatin1(tasto.mid(2)));
        } else if (tasto.startsWith("CF") || tasto.startsWith("FC")) {
            nota(QStringLiteral("CF ") + QString::fromLatin1(tasto.mid(2)));
        } else {
            nota(QStringLiteral("IGNOTO ") + QString::fromLatin1(riga));
        }
    }

    // Joins the whole part left by an earlier point key to these decimals and clears it, so it
    // counts once: 2 with the point key, then 5 with the quantity key, give 2.5. Without a point
    // the digits come back unchanged.
    QByteArray composto(const QByteArray& decimali) {
        QByteArray n = m_intero.isEmpty() ? decimali : m_intero + '.' + decimali;
        m_intero.clear();
        return n;
    }

    // resto is the department's digits and then the description: 3PANE is department 3, PANE.
    // Quantity and minus apply to this one row and are cleared at the end.
    void vendita(const QByteArray& centesimi, const QByteArray& resto) {
        qsizetype j = 0;
        while (j < resto.size() && cifra(resto[j]))
            ++j;
        // The total stays readable after a payment; the next sale starts a new receipt from zero.
        if (pagato) {
            totale = 0;
            pagato = false;
        }
        const double q = m_quantita.isEmpty() ? 1.0 : m_quantita.toDouble();
        // Rounded to whole cents first, signed after: 333 at quantity 1.5 is 499.5 and becomes
        // 500, or -500 with the minus key.
        const qint64 importo = std::llround(centesimi.toLongLong() * q) * (m_meno ? -1 : 1);
        totale += importo;
        QString s = QStringLiteral("VENDITA R") + QString::fromLatin1(resto.left(j)) + QLatin1Char(' ') +
                    QString::fromLatin1(centesimi);
        if (!m_quantita.isEmpty()) s += QStringLiteral(" x") + QString::fromLatin1(m_quantita);
        if (m_meno) s += QStringLiteral(" reso");
        const QString descrizione = QString::fromLatin1(resto.mid(j)).trimmed();
        if (!descrizione.isEmpty()) s += QLatin1Char(' ') + descrizione;
        nota(s);
        m_quantita.clear();
        m_meno = false;
    }

    // A T key: a payment, or one of the reports typed as fixed lines.
    void chiave(const QByteArray& riga, const QByteArray& numero, const QByteArray& tasto) {
        // The fixed lines are compared whole, since numero and tasto have lost the mode letter.
        // They must come first: KZ0T1 would otherwise pass as number 0 with T1 and be noted as
        // LETTURA.
        if (riga == "K0021T1" || riga == "KZ0T1" || riga == "KZ021T1") {
            ++chiusure;
            nota(QStringLiteral("CHIUSURA"));
        } else if (riga == "K001T1" || riga == "KZ1T1" || riga == "KX01T1") {
            nota(QStringLiteral("GIORNALE"));
        } else if (numero == "0" && tasto == "T1") {
            nota(QStringLiteral("LETTURA"));
        } else {
            // Only the first payment stores the total: a receipt of 3125 paid with K2000T1 and
            // then KT2 adds 3125 once and notes two payments.
            if (!pagato) ricevute << totale;
            pagato = true;
            nota(QStringLiteral("PAGAMENTO ") + QString::fromLatin1(tasto) +
                 (numero.isEmpty() ? QString() : QLatin1Char(' ') + QString::fromLatin1(numero)));
        }
    }

    QByteArray m_prefissoErrore;
    QByteArray m_in;
    QByteArray m_poi;
    bool m_rifiutata = false;
    QByteArray m_intero, m_quantita;
    bool m_meno = false;
};

SwedaRegisterSim::SwedaRegisterSim(const QString& device, QByteArray prefissoErrore)
    : m_modello(std::make_shared<Modello>(std::move(prefissoErrore))) {
    // The callback's own shared_ptr keeps the model alive for as long as the line can call it.
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

SwedaRegisterSim::~SwedaRegisterSim() = default;

bool SwedaRegisterSim::pronto() const {
    return m_linea->pronto();
}

void SwedaRegisterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QList<QByteArray> SwedaRegisterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList SwedaRegisterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

qint64 SwedaRegisterSim::totaleCentesimi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->totale;
}

QList<qint64> SwedaRegisterSim::ricevute() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ricevute;
}

int SwedaRegisterSim::chiusure() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->chiusure;
}

void SwedaRegisterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues.clear();
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->totale = 0;
    m_modello->chiusure = 0;
    m_modello->ricevute.clear();
    m_modello->pagato = false;
}

} // namespace bn::test
