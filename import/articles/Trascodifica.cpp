/*
 * Keeps a translation table as a plain list searched from the front, so that the first entry of a
 * value is the one read and confirmed. New values are appended, which leaves the numbers of
 * existing entries unchanged.
 */
#include "import/articles/Trascodifica.h"

namespace bn::importa {

void TabellaTrascodifica::ridimensiona(int n) { voci_.resize(static_cast<size_t>(std::max(0, n))); }

bool TabellaTrascodifica::cerca(const QString& valore, QString& codice) const {
    for (const Voce& v : voci_)
        if (v.origine == valore) {
            codice = v.destinazione;
            return true;
        }
    return false;
}

void TabellaTrascodifica::aggiungiValori(const QStringList& valori) {
    for (const QString& v : valori) {
        QString c;
        if (!cerca(v, c))
            voci_.push_back({v, QString()});
    }
}

QStringList TabellaTrascodifica::destinazioni(const QStringList& valori) const {
    QStringList out;
    for (const QString& v : valori) {
        QString c;
        // A failed search leaves c empty, which becomes the code shown for that value.
        cerca(v, c);
        out << c;
    }
    return out;
}

void TabellaTrascodifica::conferma(const QStringList& valori, const QStringList& codici) {
    for (qsizetype j = 0; j < valori.size(); ++j)
        for (Voce& v : voci_)
            if (v.origine == valori[j]) {
                // Where codici is shorter than valori, the values left over get an empty code.
                v.destinazione = j < codici.size() ? codici[j] : QString();
                break;
            }
}

} // namespace bn::importa
