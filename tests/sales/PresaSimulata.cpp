// A till taking back one suspended sale: connects as its own computer, says
// "pronta", waits for a line on its input, claims the sale and says "presa"
// or "in uso", then holds on until it is killed.
#include "sales/VenditeSospese.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/TableLocks.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) return 2;
    bn::db::setComputerNameOverride(QString::fromLocal8Bit(argv[4]));
    bn::db::Connection conn;
    conn.open(QString::fromLocal8Bit(argv[1]));
    bn::gCodPV = QString::fromLocal8Bit(argv[2]);
    const int32_t id = QString::fromLocal8Bit(argv[3]).toInt();
    std::cout << "pronta" << std::endl;
    std::string riga;
    std::getline(std::cin, riga);
    const bn::sospese::Presa p = bn::sospese::prendi(conn, id);
    std::cout << (p == bn::sospese::Presa::Presa ? "presa" : p == bn::sospese::Presa::InUso ? "in uso" : "assente")
              << std::endl;
    for (;;) QThread::sleep(1);
}
