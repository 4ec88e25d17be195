#pragma once

#include <QList>
#include <QString>

class QLineEdit;

namespace bn::campi {

// What a table column can hold, as the box bound to it must respect.
enum class Genere {
    Testo,   // text of at most `lunghezza` characters once trimmed
    Numero,  // a typed number (either decimal separator)
    Importo, // a typed amount: a number that fits four-decimal money
};

struct Colonna {
    QString campo; // the field's caption, as the notice names it
    Genere genere = Genere::Testo;
    int lunghezza = 0; // characters, for text
};

// Whole digits a number may have before its decimal separator: what the
// four-decimal amounts hold (up to 922.337.203.685.477), with room for the
// sums and products the windows make of them.
inline constexpr int kCifreIntere = 14;

// Whether a typed number reads as one: blanks around, an optional "€", a
// sign in front, then digits with "." and "," among them (at least one
// digit). The empty text reads as 0 and passes.
bool numeroLeggibile(const QString& testo);

// The notice refusing a value the column cannot hold, naming the field and
// the limit; the empty text when the value fits.
QString rifiuto(const Colonna& colonna, const QString& valore);

// The boxes of a window bound to their columns. Binding lifts Qt's own
// maximum length, which cuts a longer paste or scan without a word: the
// column's limit is checked when the window stores, with a notice.
class CampiColonna {
public:
    void lega(QLineEdit* box, const Colonna& colonna);
    // A limit that depends on the installation (the barcode's, with variants).
    void cambiaLunghezza(QLineEdit* box, int lunghezza);
    const Colonna* colonna(const QLineEdit* box) const;

    // The first bound box, in binding order, whose value its column cannot
    // hold: its notice is shown (a plain notice) and the focus goes to it.
    // True when every box fits.
    bool accetta() const;

private:
    struct Legame {
        QLineEdit* box;
        Colonna colonna;
    };
    QList<Legame> m_legami;
};

} // namespace bn::campi
