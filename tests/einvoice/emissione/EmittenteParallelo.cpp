// Issues the electronic invoices of a range of saved documents, as one
// workstation does: the concurrency test runs two of these on one database
// and one data folder at once.
// Usage: bn_einvoice_emittente <connection string> <data folder> <first id> <count>;
// exit code 0 when every document was recorded with its file.

#include "einvoice/EmissioneFE.h"

#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    bool avvisi = false;
    bn::setSystemMessageHandler([&](const bn::SystemMessage& m) {
        std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
        avvisi = true;
        return bn::mb::OK;
    });
    bn::gDataPath = QString::fromLocal8Bit(argv[2]);
    bn::gIniFile = bn::gDataPath + QStringLiteral("banconova.ini");
    bn::ImpostaIniApp();
    bn::gCodPV = QStringLiteral("NEG1");
    bn::gAzFEAbil = true;
    bn::gAzCF = bn::gAzPartitaIva = QStringLiteral("01234567890");
    bn::gRagioneSociale = QStringLiteral("Bottega Verdi srl");
    bn::gAzRegimeFiscale = QStringLiteral("RF01");
    bn::gAzSedeIndirizzo = QStringLiteral("Via Roma 1");
    bn::gAzSedeCAP = QStringLiteral("20100");
    bn::gAzSedeComune = QStringLiteral("Milano");
    bn::gAzSedeProvincia = QStringLiteral("MI");
    bn::gAzProvinciaREA = QStringLiteral("MI");
    bn::gAzNumeroREA = QStringLiteral("123456");
    bn::db::Connection conn;
    conn.open(QString::fromLocal8Bit(argv[1]));
    const int primo = QString::fromLatin1(argv[3]).toInt();
    const int quanti = QString::fromLatin1(argv[4]).toInt();
    for (int id = primo; id < primo + quanti; ++id) {
        bool emetti = false;
        if (!bn::fe::CheckDatiFE(conn, QStringLiteral("NEG1"), QStringLiteral("C1"), QStringLiteral("x"), emetti, 0,
                                 true) ||
            !emetti) {
            std::fprintf(stderr, "%d: no header\n", id);
            return 1;
        }
        bn::fe::EmettiFatturaElettronica(conn, id, false);
        const QString nome = bn::fe::finestreFE().FE().LastXMLFileName();
        if (nome.isEmpty()) {
            std::fprintf(stderr, "%d: no file\n", id);
            for (const auto& e : *bn::fe::finestreFE().FE().Errors)
                std::fprintf(stderr, "%s: %s\n", e->Field.toLocal8Bit().constData(),
                             e->Description.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%d %s\n", id, nome.toLatin1().constData());
    }
    return avvisi ? 1 : 0;
}
