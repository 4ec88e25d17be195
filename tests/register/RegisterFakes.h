/*
 * Stands in for a serial port and a register driver, so that tests can see what the register code
 * asks of them without hardware. The port control notes property changes, openings and closings in
 * one ordered list and collects the sent bytes apart from it. The driver turns nearly every
 * operation into a line of text in a single private method, which also decides whether to refuse,
 * fail or return a code. Its behaviour is fixed by a configuration handed over when it is built.
 */
#pragma once

#include "base/RuntimeError.h"
#include "register/Base.h"
#include "register/SerialControl.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

namespace bn::test {

// A port control that records every property set and every open and close,
// in order, and fails as the real control does for a port that is not there.
class FakeSerialControl : public SerialControl {
public:
    // Refused operations leave no entry, because the setters throw before they add to the list.
    QStringList passi;       // "CommPort=3", "Settings=9600,N,8,1", "open", "close", ...
    bool portaEsiste = true; // false: opening fails with 8002
    // Bytes of successive Output calls are joined without a mark between them, so neither the
    // limits of a call nor its place among the steps in passi can be read from here.
    QByteArray inviati;

    bool PortOpen() const override { return m_open; }
    // A refused opening throws before the state changes, so the port stays as it was. Closing is
    // recorded even when the port is already closed, which lets a test count superfluous closes.
    void setPortOpen(bool open) override {
        if (open) {
            if (m_open) throw RuntimeError(8005, QStringLiteral("Porta già aperta"));
            if (!portaEsiste || m_commPort < 1)
                throw RuntimeError(8002, QStringLiteral("Numero di porta non valido"));
            passi << QStringLiteral("open");
        } else {
            passi << QStringLiteral("close");
        }
        m_open = open;
    }
    int16_t CommPort() const override { return m_commPort; }
    void setCommPort(int16_t port) override {
        // The check comes before the assignment: with port 3 open, asking for 4 throws 8000 and
        // CommPort still gives 3.
        if (m_open) throw RuntimeError(8000, QStringLiteral("Operazione non valida con la porta aperta"));
        m_commPort = port;
        passi << QStringLiteral("CommPort=%1").arg(port);
    }
    QString Settings() const override { return m_settings; }
    void setSettings(const QString& settings) override {
        // An empty text is let through although settingsValid refuses it; other texts must pass
        // the check or the old settings stay.
        if (!settings.isEmpty() && !settingsValid(settings))
            throw RuntimeError(380, QStringLiteral("Valore della proprietà non valido"));
        m_settings = settings;
        passi << QStringLiteral("Settings=") + settings;
    }
    int16_t Handshaking() const override { return m_hs; }
    // Like the setters below, it records every call, also one that sets the value already held,
    // and it works with the port open or closed.
    void setHandshaking(int16_t mode) override {
        m_hs = mode;
        passi << QStringLiteral("Handshaking=%1").arg(mode);
    }
    bool DTREnable() const override { return m_dtr; }
    void setDTREnable(bool on) override {
        m_dtr = on;
        passi << QStringLiteral("DTR=%1").arg(on ? 1 : 0);
    }
    bool RTSEnable() const override { return m_rts; }
    void setRTSEnable(bool on) override {
        m_rts = on;
        passi << QStringLiteral("RTS=%1").arg(on ? 1 : 0);
    }
    int16_t RThreshold() const override { return m_threshold; }
    void setRThreshold(int16_t threshold) override {
        m_threshold = threshold;
        passi << QStringLiteral("RThreshold=%1").arg(threshold);
    }
    int16_t InputMode() const override { return m_inputMode; }
    void setInputMode(int16_t mode) override {
        m_inputMode = mode;
        passi << QStringLiteral("InputMode=%1").arg(mode);
    }
    // Accepts bytes whether the port is open or not, so a test that cares about this must look at
    // PortOpen itself.
    void Output(const QByteArray& bytes) override { inviati += bytes; }
    // Nothing ever arrives: code that waits for an answer on this port runs into its own time
    // limit.
    QByteArray Input() override { return {}; }
    int InBufferCount() const override { return 0; }

private:
    bool m_open = false;
    // Starting at 1 lets the port open even if no number was set.
    int16_t m_commPort = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int16_t m_hs = 0;
    bool m_dtr = false;
    bool m_rts = false;
    int16_t m_threshold = 0;
    int16_t m_inputMode = 0;
};

// A driver that records the calls that reach it ("Op(arg, arg)") and
// answers as configured: a code per operation (0 when not given), an
// operation it does not offer (NonOfferta, nothing recorded), or one that
// fails inside (RuntimeError 1234 after being recorded).
struct FakeDriverConfig {
    // When false, the overloads with the extra text argument are refused while the short ones
    // still answer, as with a driver that does not know the lottery code.
    bool formeLunghe = true;  // takes the lottery code
    // Matched by operation name alone, so a name listed here refuses the short and the long form
    // together.
    QSet<QString> nonOfferte; // operation names
    QSet<QString> guasti;     // operation names
    // A name that is also in guasti never gets as far as its code, since the failure is thrown
    // first.
    QMap<QString, int32_t> risposte;
    bool conPorta = true; // offers CommObj
    // Told of each operation as it arrives, before it is answered.
    std::function<void(const QString&)> allaChiamata;
};

// Overrides only format their arguments and pass them to r(), so a new operation needs one line
// and then obeys the whole configuration. The arguments arrive by reference, and the text recorded
// is their value on entry.
class FakeDriver : public Base {
public:
    using Config = FakeDriverConfig;

    FakeDriver() = default;
    explicit FakeDriver(Config config) : m_config(std::move(config)) {}

    // Calls in order of arrival, for example "Display(A, B, 2)"; an operation without arguments is
    // recorded with empty brackets.
    QStringList chiamate;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    // Relies on nonOfferta not returning; otherwise a driver configured without a port would still
    // hand one out.
    SerialControl* CommObj() override {
        if (!m_config.conPorta) nonOfferta("CommObj");
        return Base::CommObj();
    }
    void setCommObj(SerialControl* port) override {
        if (!m_config.conPorta) nonOfferta("CommObj");
        Base::setCommObj(port);
    }

    int32_t AnnullaDocumento(QDateTime& d, int16_t& n, int16_t& c, Currency& i, QString& m) override {
        return r("AnnullaDocumento",
                 {d.toString(QStringLiteral("yyyy-MM-dd")), num(n), num(c), i.toDecimalText(), m});
    }
    // Both forms are recorded under the same name, and the number of arguments tells them apart:
    // the long one has the lottery code as a sixth.
    int32_t AnnullaDocumento(QDateTime& d, int16_t& n, int16_t& c, Currency& i, QString& m,
                             QString& l) override {
        // Checked before r(), so a refused long form leaves no trace and a retry with the short
        // form is the one call seen.
        lunga("AnnullaDocumento");
        return r("AnnullaDocumento",
                 {d.toString(QStringLiteral("yyyy-MM-dd")), num(n), num(c), i.toDecimalText(), m, l});
    }
    int32_t InviaAperturaPraticaReso(QDateTime& d, int16_t& n, int16_t& c, QString& m) override {
        return r("InviaAperturaPraticaReso", {d.toString(QStringLiteral("yyyy-MM-dd")), num(n), num(c), m});
    }
    int32_t InviaAperturaPraticaReso(QDateTime& d, int16_t& n, int16_t& c, QString& m, QString& l) override {
        lunga("InviaAperturaPraticaReso");
        return r("InviaAperturaPraticaReso",
                 {d.toString(QStringLiteral("yyyy-MM-dd")), num(n), num(c), m, l});
    }
    int32_t Display(QString& a, QString& b, int16_t& d) override { return r("Display", {a, b, num(d)}); }
    int32_t InviaTesto(QString& t) override {
        const int32_t code = r("InviaTesto", {t});
        // Overwrites the caller's text after it was recorded. A caller that passes its own
        // variable straight through, and not a copy, will find this text in it afterwards.
        t = QStringLiteral("cambiato dal driver");
        return code;
    }
    int32_t InviaRiga(float& q, Currency& p, int16_t& rep, QString& d, Currency& sv, float& s) override {
        return r("InviaRiga", {num(q), p.toDecimalText(), num(rep), d, sv.toDecimalText(), num(s)});
    }
    int32_t InviaTotale(Currency& i, QString& t, int16_t& n) override {
        return r("InviaTotale", {i.toDecimalText(), t, num(n)});
    }
    int32_t InviaSubtotale(Currency& sv, float& s) override {
        return r("InviaSubtotale", {sv.toDecimalText(), num(s)});
    }
    int32_t InviaAperturaScontrino(int32_t& n) override { return r("InviaAperturaScontrino", {num(n)}); }
    int32_t InviaAperturaScontrino(int32_t& n, QString& l) override {
        lunga("InviaAperturaScontrino");
        return r("InviaAperturaScontrino", {num(n), l});
    }
    int32_t InviaChiusuraScontrino(int32_t& n) override { return r("InviaChiusuraScontrino", {num(n)}); }
    int32_t InviaAperturaScontrinoNF(int32_t& n) override { return r("InviaAperturaScontrinoNF", {num(n)}); }
    int32_t InviaChiusuraScontrinoNF(int32_t& n) override { return r("InviaChiusuraScontrinoNF", {num(n)}); }
    int32_t InviaChiusuraFiscale() override { return r("InviaChiusuraFiscale", {}); }
    int32_t InviaGiornaleIVA() override { return r("InviaGiornaleIVA", {}); }
    int32_t InviaAperturaCassetto() override { return r("InviaAperturaCassetto", {}); }
    int32_t InviaCodiceFiscale(QString& c) override { return r("InviaCodiceFiscale", {c}); }
    // The lines are joined into one argument: A and B give "InviaIntestazione(A|B)".
    int32_t InviaIntestazione(QStringList& l) override { return r("InviaIntestazione", {l.join(u'|')}); }
    int32_t VerificaRegistratoreConnesso() override {
        // With fNoTest set the answer is given here without going through r(), so configured
        // refusals, failures, codes and the callback have no effect on it. The different text lets
        // a test tell a skipped check from a real one.
        if (fNoTest) {
            chiamate << QStringLiteral("VerificaRegistratoreConnesso(senza invio)");
            return rdc::Fatto;
        }
        return r("VerificaRegistratoreConnesso", {});
    }
    int32_t StampaDGFE(int32_t& t, QDateTime& a, QDateTime& b, int32_t& n1, int32_t& n2) override {
        return r("StampaDGFE", {num(t), a.toString(QStringLiteral("yyyy-MM-dd")),
                                b.toString(QStringLiteral("yyyy-MM-dd")), num(n1), num(n2)});
    }
    int32_t RistampaScontrino(QDateTime& d, int16_t& n) override {
        return r("RistampaScontrino", {d.toString(QStringLiteral("yyyy-MM-dd")), num(n)});
    }
    int32_t InviaBarcodeEx(QString& t, int16_t& h, bool& c, QString& b) override {
        return r("InviaBarcodeEx", {t, num(h), c ? QStringLiteral("True") : QStringLiteral("False"), b});
    }
    // The code is wrapped in a QVariant because this operation returns one; it is looked up like
    // the others.
    QVariant AnnullaDocumentoSpeciale(QDateTime& d, QString& v, QString& l) override {
        return QVariant(r("AnnullaDocumentoSpeciale", {d.toString(QStringLiteral("yyyy-MM-dd")), v, l}));
    }
    int32_t InviaRigaOmaggio() override { return r("InviaRigaOmaggio", {}); }
    int32_t ScontoPagare(Currency& i) override { return r("ScontoPagare", {i.toDecimalText()}); }
    int32_t StornoAcconto(Currency& i) override { return r("StornoAcconto", {i.toDecimalText()}); }
    int32_t BuonoMonouso(Currency& i) override { return r("BuonoMonouso", {i.toDecimalText()}); }
    int32_t InviaBarcode(QString& b) override { return r("InviaBarcode", {b}); }
    int32_t AnnullaScontrinoAperto() override { return r("AnnullaScontrinoAperto", {}); }

private:
    // Seven significant digits hide the noise of a float turned into a double: 0.1f gives "0.1"
    // and not 0.10000000149. Whole numbers pass through here too and switch to exponent form above
    // seven digits.
    static QString num(double v) { return QString::number(v, 'g', 7); }
    void lunga(const char* op) {
        if (!m_config.formeLunghe) nonOfferta(op);
    }
    // The order is the contract. A refusal comes before recording, so it leaves no entry; the
    // callback comes after it, so it already finds the call in chiamate and can act while the
    // caller is still waiting; an inner failure is thrown last, with the call on record.
    int32_t r(const char* op, const QStringList& args) {
        const QString name = QString::fromLatin1(op);
        if (m_config.nonOfferte.contains(name)) nonOfferta(op);
        chiamate << name + u'(' + args.join(QStringLiteral(", ")) + u')';
        if (m_config.allaChiamata) m_config.allaChiamata(name);
        if (m_config.guasti.contains(name)) throw RuntimeError(1234, QStringLiteral("guasto nel driver"));
        return m_config.risposte.value(name, rdc::Fatto);
    }

    Config m_config;
};

} // namespace bn::test
