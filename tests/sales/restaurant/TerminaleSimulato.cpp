// A waiter's terminal on one table: connects as its own computer, reads
// the table, says "pronta", waits for a line on its input, then either saves the table
// with one dish ("apri": "salvato", "occupato" or "cambiato") or adds its
// dishes one save at a time, reopening the table whenever another terminal
// changed it ("aggiungi": "fatto").
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/TableLocks.h"
#include "sales/restaurant/DocumentoTavolo.h"
#include "sales/restaurant/MappaTavoli.h"
#include "tests/sales/restaurant/TavoloSimulato.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <iostream>
#include <string>

using namespace bn;
using namespace bn::ristorante;

namespace {

using test::leggiTavolo;
using test::piattoSimulato;

bool blocchi(db::Connection& c) {
    QElapsedTimer t;
    t.start();
    while (!db::BloccaTabelle(c, TabelleTavolo().split(QLatin1Char('|')))) {
        if (t.elapsed() > 30000) return false;
        QThread::msleep(5);
    }
    return true;
}

Esito salva(db::Connection& conn, RichiestaSalvataggio r, const QString& codice) {
    r.righe.push_back(piattoSimulato(codice));
    Reparti reparti;
    const Conto conto = Totalizza(r.righe, QString(), false, reparti);
    r.totale = conto.totale;
    return SalvaDocumentoTavolo(conn, r, reparti, blocchi).esito;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 7) return 2;
    db::Connection conn;
    conn.open(QString::fromLocal8Bit(argv[1]));
    gCodPV = QString::fromLocal8Bit(argv[2]);
    const QString computer = QString::fromLocal8Bit(argv[3]);
    db::setComputerNameOverride(computer);
    const int32_t tavolo = QString::fromLocal8Bit(argv[4]).toInt();
    const QString modo = QString::fromLocal8Bit(argv[5]);
    const int piatti = QString::fromLocal8Bit(argv[6]).toInt();
    // Both terminals show the table before either saves.
    const RichiestaSalvataggio letta = leggiTavolo(conn, tavolo);
    std::cout << "pronta" << std::endl;
    std::string riga;
    std::getline(std::cin, riga);
    if (modo == QLatin1String("apri")) {
        // A slow save between the check and the write: without the locks
        // both terminals would pass the check.
        setGuastoSalvataggio([](const char* punto) {
            if (std::string(punto) == "testata") QThread::msleep(300);
        });
        const Esito e = salva(conn, letta, computer);
        std::cout << (e == Esito::Salvato    ? "salvato"
                      : e == Esito::Occupato ? "occupato"
                                             : "cambiato")
                  << std::endl;
        return 0;
    }
    for (int i = 0; i < piatti; ++i) {
        const QString codice = computer + QString::number(i);
        Esito e;
        while ((e = salva(conn, leggiTavolo(conn, tavolo), codice)) == Esito::Cambiato || e == Esito::Occupato) {
        }
        if (e != Esito::Salvato) return 3;
    }
    std::cout << "fatto" << std::endl;
    return 0;
}
