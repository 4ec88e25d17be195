/*
 * Checks what is typed in a window's boxes against the limits of the columns they are bound to.
 * lega records the pairs, and accetta passes each box's text to rifiuto until one is refused. An
 * empty notice means that the value fits, and this convention links the functions.
 */
#include "masterdata/common/CampiColonna.h"

#include "core/CommonHelpers.h"
#include "core/services/ServiceSupport.h"

#include <QLineEdit>
#include <cmath>

namespace bn::campi {
namespace {

// QLineEdit's own default: no limit of its own.
constexpr int kSenzaLimite = 32767;

QString nomeCampo(const Colonna& c) {
    return QStringLiteral("Il campo \"") + c.campo + QStringLiteral("\" ");
}

} // namespace

bool numeroLeggibile(const QString& testo) {
    QString s = services::trimBlanks(testo);
    // The euro sign goes after the first trim, and the second trim removes the blank it leaves: "€
    // 12,50" becomes " 12,50", then "12,50".
    s.remove(QChar(0x20AC));
    s = services::trimBlanks(s);
    qsizetype i = 0;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) i = 1;
    bool cifra = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c >= u'0' && c <= u'9')
            cifra = true;
        else if (c != u'.' && c != u',')
            return false;
    }
    // A lone "-" or "," has no digit and fails; a lone "€" has become empty and passes.
    return cifra || s.isEmpty();
}

QString rifiuto(const Colonna& colonna, const QString& valore) {
    switch (colonna.genere) {
    case Genere::Testo:
        if (colonna.lunghezza > 0 && services::trimBlanks(valore).size() > colonna.lunghezza)
            return nomeCampo(colonna) +
                   QStringLiteral("accetta al massimo %1 caratteri").arg(colonna.lunghezza);
        return QString();
    case Genere::Numero:
    case Genere::Importo:
        if (!numeroLeggibile(valore))
            return nomeCampo(colonna) + QStringLiteral("accetta soltanto un numero");
        // The bound is exclusive: 99999999999999 passes, 100000000000000 is refused.
        if (const double v = LeggiNumero(valore);
            !std::isfinite(v) || std::fabs(v) >= std::pow(10.0, kCifreIntere))
            return nomeCampo(colonna) +
                   QStringLiteral("accetta al massimo %1 cifre prima della virgola").arg(kCifreIntere);
        return QString();
    }
    return QString();
}

void CampiColonna::lega(QLineEdit* box, const Colonna& colonna) {
    box->setMaxLength(kSenzaLimite);
    m_legami.append({box, colonna});
}

void CampiColonna::cambiaLunghezza(QLineEdit* box, int lunghezza) {
    for (Legame& l : m_legami)
        if (l.box == box) l.colonna.lunghezza = lunghezza;
}

// The pointer leads into m_legami, so a later lega may invalidate it.
const Colonna* CampiColonna::colonna(const QLineEdit* box) const {
    for (const Legame& l : m_legami)
        if (l.box == box) return &l.colonna;
    return nullptr;
}

bool CampiColonna::accetta() const {
    for (const Legame& l : m_legami) {
        const QString avviso = rifiuto(l.colonna, l.box->text());
        if (avviso.isEmpty()) continue;
        services::messaggio(avviso, 8);
        // The focus moves only to a box that can take it; the refusal stands either way.
        if (l.box->isVisible() && l.box->isEnabled()) l.box->setFocus();
        return false;
    }
    return true;
}

} // namespace bn::campi
