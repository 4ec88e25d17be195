#pragma once

#include "register/Base.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace bn::test {

// Register operations called with plain values, as the front passes its
// caller's variables: the driver tests' shorthand.
inline int32_t riga(Base& d, float q, double prezzo, int16_t reparto, const QString& descr, double valore = 0,
                    float sconto = 0) {
    Currency p = Currency::fromDouble(prezzo), v = Currency::fromDouble(valore);
    QString t = descr;
    return d.InviaRiga(q, p, reparto, t, v, sconto);
}
inline int32_t paga(Base& d, double importo, const char* tipo, int16_t numero = 0) {
    Currency i = Currency::fromDouble(importo);
    QString t = QString::fromLatin1(tipo);
    return d.InviaTotale(i, t, numero);
}
inline int32_t subtotale(Base& d, double valore, float sconto) {
    Currency v = Currency::fromDouble(valore);
    return d.InviaSubtotale(v, sconto);
}
inline int32_t testo(Base& d, const QString& t) {
    QString s = t;
    return d.InviaTesto(s);
}
// Lines a simulated printer took, as text.
inline QStringList testi(const QList<QByteArray>& righe) {
    QStringList out;
    for (const QByteArray& r : righe)
        out << QString::fromLatin1(r);
    return out;
}

} // namespace bn::test
