#pragma once

#include "register/Base.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace bn {

// What every fiscal-printer driver family shares from here on: the
// settings of its model's section of TILLBOX2.INI, the DEBUG switch, the
// debug lines to the register log, the payment codes and the two shapes of
// Query. A driver overrides the register operations its printer speaks;
// the fixed answers of its Parts stay with the driver.
class DriverComune : public Base {
public:
    // Query answers "MAT" with the serial number when the driver has one.
    enum class FormaQuery { Semplice, ConMatricola };
    // Where cash stands among the payment codes: RT printers list credit
    // ("N") before cash ("C"), the older fiscal printers cash first.
    enum class OrdineTotali { CreditoPrima, ContantiPrima };

    ~DriverComune() override;

    // "A", "B", "R", "N", "C", "CM", "CS", "CF", "SN", "TR", "1" ... "9".
    QVariant GetOrdineTotali() override;
    QString Query(QString& Comando) override;

    static QStringList codiciTotali(OrdineTotali ordine = OrdineTotali::CreditoPrima);
    // The section of the model, "26" for model 26.
    const QString& sezione() const { return m_sezione; }

protected:
    DriverComune(int16_t modello, FormaQuery forma, OrdineTotali ordine = OrdineTotali::CreditoPrima);

    // A key of the model's section, or the default.
    QString ini(const char* key, const char* def) const;
    // The leading number of a key (0 when none).
    int32_t iniNumero(const char* key, const char* def) const;
    // The leading number as it stands (flags compare it with 1 or 0).
    double iniValore(const char* key, const char* def) const;
    // The leading number rounded to a 16-bit field, halves to even; a value
    // that does not fit fails the driver's creation with an overflow error.
    int16_t iniIntero(const char* key, const char* def) const;
    // DEBUG of the section: the register log is written when it reads "1".
    void leggiDebug() const;

    // One line to the register log, a byte dump marked sent or received.
    static void log(const QString& riga);
    static void dump(const QByteArray& dati, bool ricevuti = false);

private:
    QString m_sezione;
    FormaQuery m_forma;
    OrdineTotali m_ordine;
};

} // namespace bn
