// The simulated Custom RT printer on a TCP port of 127.0.0.1, as a program
// of its own, for trying the till by hand against it (model 27, the
// address and port it prints). It takes one command a line on its standard
// input, as the operator at the printer would act:
//   chiudi           completes the receipt left open (the rest in cash)
//   annulla          cancels it
//   muto <gccc>      stops answering that command ("muto 3007": the payment)
//   carta on|off     paper out, or back
//   azzera           answers everything again
//   stampato         prints what it printed so far
//   fine             ends
#include "tests/support/printers/CustomPrinterSim.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bn::test::CustomPrinterSim sim{QString()};
    if (!sim.pronto()) return 1;
    const QStringList argomenti = app.arguments();
    if (argomenti.size() > 1) sim.setUltimaChiusura(argomenti.at(1).toInt());
    QTextStream out(stdout);
    out << "porta " << sim.porta() << Qt::endl;
    QSocketNotifier ingresso(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&ingresso, &QSocketNotifier::activated, &app, [&] {
        char riga[256];
        if (!std::fgets(riga, sizeof riga, stdin)) {
            app.quit();
            return;
        }
        const QStringList parole = QString::fromLocal8Bit(riga).simplified().split(QLatin1Char(' '));
        const QString comando = parole.value(0);
        if (comando == QLatin1String("chiudi")) {
            sim.chiudiDaTastiera();
        } else if (comando == QLatin1String("annulla")) {
            sim.annullaDaTastiera();
        } else if (comando == QLatin1String("muto")) {
            sim.guasta(bn::test::CustomPrinterSim::Cue(bn::test::CustomPrinterSim::Guasto::Silenzio,
                                                       parole.value(1), -1));
        } else if (comando == QLatin1String("carta")) {
            sim.setFineCarta(parole.value(1) == QLatin1String("off"));
        } else if (comando == QLatin1String("azzera")) {
            sim.azzera();
        } else if (comando == QLatin1String("stampato")) {
            out << sim.stampato().join(QLatin1Char('\n')) << Qt::endl;
        } else if (comando == QLatin1String("fine")) {
            app.quit();
            return;
        }
        out << "ok " << comando << " (scontrino n. " << sim.numeroScontrino() << ")" << Qt::endl;
    });
    return app.exec();
}
