// Writes a number of invoice files into a data folder, as one workstation
// does: the two-process test runs two of these on one folder at once.
// Usage: bn_einvoice_scrittore <data folder> <files>; exit code 0 when every
// file was written.

#include "einvoice/FatturaElettronicaXml.h"

#include "tests/einvoice/FattureDiProva.h"

#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "base/SystemMessageBox.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    bn::setSystemMessageHandler([](const bn::SystemMessage& m) {
        std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
        return bn::mb::OK;
    });
    bn::gDataPath = QString::fromLocal8Bit(argv[1]);
    if (!bn::gDataPath.endsWith(QLatin1Char('/')))
        bn::gDataPath += QLatin1Char('/');
    const int quanti = QString::fromLatin1(argv[2]).toInt();
    bn::ImpostaIniApp();
    bn::fe::FatturaElettronicaXml fe;
    for (int i = 0; i < quanti; ++i) {
        fe.Clear();
        fe.setXMLPath(bn::gDataPath + QStringLiteral("DOCUMENTIELETTRONICI"));
        bn::fe::test::fatturaPrivato(fe);
        if (!fe.CreateXML()) {
            for (const auto& [campo, descrizione] : fe.righeErrori())
                std::fprintf(stderr, "%s: %s\n", campo.toLocal8Bit().constData(), descrizione.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s\n", fe.LastXMLFileName().toLatin1().constData());
    }
    return 0;
}
