// A workstation that takes table locks as a save does and holds them, with
// its transaction open, until it is killed:
//   bn_lock_holder <connection string> <computer> <tables separated by "|">
// Says "presi" once it holds them, "occupate" when another computer does.
#include "db/Connection.h"
#include "db/TableLocks.h"

#include <QCoreApplication>
#include <QThread>
#include <iostream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    bn::db::setComputerNameOverride(QString::fromLocal8Bit(argv[2]));
    bn::db::Connection conn;
    conn.open(QString::fromLocal8Bit(argv[1]));
    if (!bn::db::BloccaTabelle(conn, QString::fromLocal8Bit(argv[3]).split(QLatin1Char('|')))) {
        std::cout << "occupate" << std::endl;
        return 1;
    }
    conn.begin();
    conn.execute(QStringLiteral("UPDATE LOCKS SET TABELLA=TABELLA WHERE 1=0"));
    std::cout << "presi" << std::endl;
    for (;;) QThread::sleep(1);
}
