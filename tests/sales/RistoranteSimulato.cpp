// A workstation of the restaurant, for the tests and the benchmark that play
// order terminals and tills at once on one database. Each runs as a process
// of its own (its own settings, its own computer name):
//   --conn <connection string> --computer <name> --data <folder>
// It reads one command a line and answers each with one line:
//   aggiungi <table> <code>   a terminal reads the table and saves it with one
//                             more dish: "salvato <id>", "occupato",
//                             "cambiato", "liberato" or "annullato"; a table
//                             read with its bill issued (state C) adds
//                             " chiuso" to "salvato <id>"
//   leggi <table>             a terminal reads the table ("letto <rows>") ...
//   salva <code>              ... and saves what it read with one more dish
//   libera <table> [chiuso]   a terminal reads the table and saves it empty;
//                             with "chiuso" only a table read with its bill
//                             issued, "non chiuso" otherwise
//   sosta                     the next save stops before its commit, says
//                             "sosta" and goes on at the next input line
//   blocca                    takes the table locks and keeps them: "bloccato"
//   avvisa [ms]               from now on a wait for the table locks says
//                             "attende" after its first refused attempt (an
//                             extra line before the answer), and pauses so
//                             long between attempts (5 ms unless given):
//                             "pronta"
//   carica <table>            a till takes the table's bill: "preso <rows>",
//                             "occupato", "assente", "annullato" or "emesso"
//   vedi <table>              a till's tables window draws the map and keeps
//                             the table's key, its document's id: "visto <id>"
//                             (0 for a free table) ...
//   conto                     ... and takes the bill of that id, however long
//                             ago it was drawn: answers as "carica"
//   riprendi <id>             a till takes back a held sale as the sales
//                             screen does: "ripreso <rows>", "in uso" or
//                             "assente"
//   paga libero|tenuto        the till pays the bill or held sale it holds, a
//                             table freed or kept: "pagato <codes added after
//                             the bill>" or "non pagato"
//   paga-muori libero|tenuto  the same, and the process dies as soon as the
//                             sale is stored
//   sospendi libero|tenuto    the till suspends the bill it holds as a held
//                             sale, the table freed or kept: "sospeso <held
//                             sale's id>" or "non sospeso"
//   sospendi-muori libero|tenuto  the same, dying once the held sale is stored
//   lascia                    the till gives the bill back: "lasciato"
//   orologio <seconds>        this workstation's clock runs so far ahead, as a
//                             till does that comes later: "pronta"
//   presente                  "presente": the workstation has started, and
//                             what a stopped copy of this computer held is gone
// A wait for the table locks gives up after a minute. After a tab, each answer
// says where its time went, in microseconds: "tempo=" from reading the
// command to the answer, "righe=" waiting for LOCKS rows of other computers,
// "sgombero=" of that, looking for computers gone and removing their rows,
// "morti=" waiting on rows of computers gone until they were removed,
// "motore=" the embedded engine's own busy wait, "scaduti=" engine waits that
// ran out, "avvisi=" questions about a locked record; the first answer also
// "avvio=", from the start of the program to reading its first command.
#include "tests/sales/PostazioneSimulata.h"
#include "sales/CaricaDocumenti.h"
#include "sales/DopoSalvataggio.h"
#include "sales/TavoloCorrente.h"
#include "sales/Vendita.h"
#include "sales/VenditeSospese.h"
#include "sales/restaurant/DocumentoTavolo.h"
#include "sales/restaurant/MappaTavoli.h"
#include "sales/salva/SalvaVendita.h"
#include "tests/sales/restaurant/TavoloSimulato.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"
#include "db/TableLocks.h"
#include "register/RegisterHost.h"
#include "shell/TableLockWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <QSqlDriver>

#include <csignal>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace bn;
using namespace bn::ristorante;

namespace {

using test::piattoSimulato;

bool g_libero = true;
bool g_avvisa = false;
unsigned long g_pausa = 5; // between two attempts at the table locks, ms

// This answer's waits, in microseconds.
struct Attese {
    int64_t motore = 0;
    int scaduti = 0;
    int avvisi = 0;
};
Attese g_attese;

// The embedded engine's busy wait, with the engine's own steps and the
// connection's lock wait, timed.
int attesaMotore(void*, int volta) {
    static const int passi[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static const int fatti[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    const int n = static_cast<int>(std::size(passi));
    int passo = volta < n ? passi[volta] : passi[n - 1];
    const int prima = volta < n ? fatti[volta] : fatti[n - 1] + passi[n - 1] * (volta - n + 1);
    const int limite = db::Connection::lockWaitMs();
    if (prima + passo > limite) passo = limite - prima;
    if (passo <= 0) {
        ++g_attese.scaduti;
        return 0;
    }
    QElapsedTimer t;
    t.start();
    QThread::msleep(static_cast<unsigned long>(passo));
    g_attese.motore += t.nsecsElapsed() / 1000;
    return 1;
}

void misuraMotore(db::Connection& conn) {
    const QVariant h = conn.database().driver()->handle();
    if (conn.engine() == db::Engine::SQLite && h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        sqlite3_busy_handler(*static_cast<sqlite3* const*>(h.constData()), attesaMotore, nullptr);
}

bool blocchi(db::Connection& c) {
    TableLockWait attesa(c, TabelleTavolo());
    QElapsedTimer t;
    t.start();
    bool avvisato = false;
    while (!attesa.tentativo()) {
        if (g_avvisa && !avvisato) {
            avvisato = true;
            std::cout << "attende" << std::endl;
        }
        if (t.elapsed() > 60000) return false;
        QThread::msleep(g_pausa);
    }
    return true;
}

std::string salva(db::Connection& conn, RichiestaSalvataggio r) {
    Reparti reparti;
    r.totale = Totalizza(r.righe, QString(), false, reparti).totale;
    const ristorante::EsitoSalvataggio e = SalvaDocumentoTavolo(conn, r, reparti, blocchi);
    switch (e.esito) {
    case Esito::Salvato: return "salvato " + std::to_string(e.id);
    case Esito::Liberato: return "liberato";
    case Esito::Occupato: return "occupato";
    case Esito::Cambiato: return "cambiato";
    case Esito::Annullato: break;
    }
    return "annullato";
}

// The table as a terminal reads it (see test::leggiTavolo), and whether
// its bill was issued at a till.
struct TavoloLetto {
    RichiestaSalvataggio richiesta;
    bool chiuso = false;
};

// The id on the table's key as the map draws it; 0 for a free table.
int32_t tastoTavolo(db::Connection& conn, int32_t tavolo) {
    return LeggiPagina(conn, (tavolo - 1) / kTavoliPerPagina)[(tavolo - 1) % kTavoliPerPagina].tag.toInt();
}

TavoloLetto leggi(db::Connection& conn, int32_t tavolo) {
    TavoloLetto t;
    RichiestaSalvataggio& r = t.richiesta;
    r.tavolo = tavolo;
    r.id = tastoTavolo(conn, tavolo);
    if (const std::optional<DocumentoTavolo> d = LeggiDocumentoTavolo(conn, r.id)) {
        r.righe = d->righe;
        r.letto = d->impronta;
        t.chiuso = d->stato.trimmed() == QLatin1String("C");
    }
    return t;
}

std::string aggiungi(db::Connection& conn, TavoloLetto t, const QString& codice) {
    t.richiesta.righe.push_back(piattoSimulato(codice));
    std::string esito = salva(conn, t.richiesta);
    if (t.chiuso && esito.rfind("salvato ", 0) == 0) esito += " chiuso";
    return esito;
}

// The bill of the document `id` taken onto an empty sale, as the tables
// window's "conto" key hands it to the sales screen.
std::string prendiConto(db::Connection& conn, std::unique_ptr<Vendita>& vendita, int32_t tavolo, int32_t id) {
    vendita = std::make_unique<Vendita>(conn);
    vendita->caricaReparti();
    frmKeys.CurTable = tavolo;
    std::string esito;
    switch (caricaContoTavolo(conn, *vendita, id, blocchi)) {
    case EsitoPresaConto::Preso: esito = "preso " + std::to_string(vendita->righe().size()); break;
    case EsitoPresaConto::Occupato: esito = "occupato"; break;
    case EsitoPresaConto::Assente: esito = "assente"; break;
    case EsitoPresaConto::Annullato: esito = "annullato"; break;
    case EsitoPresaConto::Emesso: esito = "emesso"; break;
    }
    if (esito.rfind("preso", 0) != 0) frmKeys.CurTable = -1;
    return esito;
}

// A held sale taken back onto an empty sale, the steps of the sales
// screen's key (frmVendita::cmdCaricaSospese_Click) without its window.
std::string riprendi(db::Connection& conn, std::unique_ptr<Vendita>& vendita, int32_t id) {
    if (vendita && vendita->numeroRighe() > 0) return "vendita in corso";
    vendita = std::make_unique<Vendita>(conn);
    vendita->caricaReparti();
    QDateTime presaAl;
    switch (sospese::prendi(conn, id, Clock::now(), &presaAl)) {
    case sospese::Presa::InUso: return "in uso";
    case sospese::Presa::Assente: return "assente";
    case sospese::Presa::Presa: break;
    }
    const std::optional<std::vector<RigaVendita>> righe = righeDocumento(conn, id);
    if (!righe) {
        sospese::lascia(conn, id);
        return "non ripreso";
    }
    lasciaTavolo(conn, *vendita);
    vendita->mIDOrdine = 0;
    if (const std::optional<TestataDaCaricare> t = testataDocumento(conn, id)) {
        vendita->mTavolo = t->tavolo;
        vendita->mNumeroTavolo = t->numeroTavolo;
    }
    vendita->caricaRighe(*righe);
    vendita->mIDSospesa = id;
    vendita->mPresaSospesa = presaAl;
    if (vendita->totale() < Currency()) vendita->setModo(ModoVendita::Reso, true);
    return "ripreso " + std::to_string(vendita->righe().size());
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer avvio;
    avvio.start();
    Clock::cacheLocalTimeZone();
    QApplication app(argc, argv);
    test::PostazioneSimulata postazione(app);
    // The till's question about the table gets the answer of the command;
    // every other one its first.
    const auto risposta = [](const SystemMessage& m) {
        if (qEnvironmentVariableIsSet("BN_RISTORANTE_MESSAGGI")) std::cerr << m.text.toStdString() << std::endl;
        if (m.text.contains(QStringLiteral("Il tavolo è libero?"))) return g_libero ? mb::Yes : mb::No;
        if (m.text.contains(QStringLiteral("bloccato"), Qt::CaseInsensitive) ||
            m.text.contains(QStringLiteral("in uso"), Qt::CaseInsensitive) ||
            m.text.contains(QStringLiteral("impegnato"), Qt::CaseInsensitive))
            ++g_attese.avvisi;
        return mb::OK;
    };
    test::PostazioneSimulata::rispondi(risposta);
    gRistorazione = true;
    RegisterHostSemplice host(nullptr);
    impostaRegisterHost(&host);

    db::Connection conn;
    if (!postazione.apri(conn)) return 1;
    misuraMotore(conn);
    // As the program's start: what a stopped copy of this computer held goes.
    db::SbloccaComputer(conn);
    TavoloLetto letta;
    // The table and key id a "vedi" drew.
    int32_t tavoloVisto = -1;
    int32_t idVisto = 0;
    std::unique_ptr<Vendita> vendita;
    std::string riga;
    int64_t avviato = -1;
    while (std::getline(std::cin, riga)) {
        QElapsedTimer tempo;
        tempo.start();
        if (avviato < 0) avviato = avvio.nsecsElapsed() / 1000;
        g_attese = {};
        const TableLockWait::Tempi prima = TableLockWait::tempi();
        const QStringList parole = QString::fromStdString(riga).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parole.isEmpty()) continue;
        const QString& comando = parole[0];
        const int32_t tavolo = parole.value(1).toInt();
        std::string esito;
        try {
            if (comando == QLatin1String("aggiungi")) {
                esito = aggiungi(conn, leggi(conn, tavolo), parole.value(2));
            } else if (comando == QLatin1String("leggi")) {
                letta = leggi(conn, tavolo);
                esito = "letto " + std::to_string(letta.richiesta.righe.size());
            } else if (comando == QLatin1String("salva")) {
                esito = aggiungi(conn, letta, parole.value(1));
            } else if (comando == QLatin1String("libera")) {
                TavoloLetto t = leggi(conn, tavolo);
                if (parole.value(2) == QLatin1String("chiuso") && !t.chiuso) {
                    esito = "non chiuso";
                } else {
                    t.richiesta.righe.clear();
                    esito = salva(conn, t.richiesta);
                }
            } else if (comando == QLatin1String("sosta")) {
                setGuastoSalvataggio([](const char* punto) {
                    if (std::string(punto) != "commit") return;
                    setGuastoSalvataggio({});
                    std::cout << "sosta" << std::endl;
                    std::string via;
                    std::getline(std::cin, via);
                });
                esito = "pronta";
            } else if (comando == QLatin1String("avvisa")) {
                g_avvisa = true;
                if (parole.size() > 1) g_pausa = parole.value(1).toULong();
                esito = "pronta";
            } else if (comando == QLatin1String("blocca")) {
                esito = blocchi(conn) ? "bloccato" : "annullato";
            } else if (comando == QLatin1String("carica")) {
                esito = prendiConto(conn, vendita, tavolo, leggi(conn, tavolo).richiesta.id);
            } else if (comando == QLatin1String("vedi")) {
                tavoloVisto = tavolo;
                idVisto = tastoTavolo(conn, tavolo);
                esito = "visto " + std::to_string(idVisto);
            } else if (comando == QLatin1String("conto")) {
                esito = prendiConto(conn, vendita, tavoloVisto, idVisto);
            } else if (comando == QLatin1String("riprendi")) {
                esito = riprendi(conn, vendita, tavolo);
            } else if (comando == QLatin1String("paga") || comando == QLatin1String("paga-muori")) {
                g_libero = parole.value(1) != QLatin1String("tenuto");
                if (!vendita) {
                    if (comando == QLatin1String("paga-muori")) std::raise(SIGKILL);
                    esito = "non pagato";
                } else {
                    vendita->aggiungiPagamento(vendita->totale(), 0, 0, {});
                    const bn::EsitoSalvataggio e = SalvaVendita(*vendita, QStringLiteral("S"));
                    if (comando == QLatin1String("paga-muori")) std::raise(SIGKILL);
                    if (e == bn::EsitoSalvataggio::Salvata) {
                        const QStringList aggiunte = frmKeys.Aggiunte;
                        RilasciaTavolo();
                        esito = ("pagato " + aggiunte.join(QLatin1Char(','))).trimmed().toStdString();
                    } else {
                        esito = "non pagato";
                    }
                    vendita.reset();
                }
            } else if (comando == QLatin1String("sospendi") || comando == QLatin1String("sospendi-muori")) {
                g_libero = parole.value(1) != QLatin1String("tenuto");
                esito = "non sospeso";
                VenditaSalvata tenuta;
                const bool salvata =
                    vendita && SalvaVendita(*vendita, QStringLiteral("V"), nullptr, QString(), &tenuta) ==
                                   bn::EsitoSalvataggio::Salvata;
                if (comando == QLatin1String("sospendi-muori")) std::raise(SIGKILL);
                if (salvata) {
                    RilasciaTavolo();
                    esito = "sospeso " + std::to_string(tenuta.idVendita);
                }
                vendita.reset();
            } else if (comando == QLatin1String("lascia")) {
                lasciaContoTavolo(conn);
                frmKeys.CurTable = -1;
                vendita.reset();
                esito = "lasciato";
            } else if (comando == QLatin1String("orologio")) {
                Clock::setRunningFrom(QDateTime::currentDateTime().addSecs(parole.value(1).toLongLong()));
                esito = "pronta";
            } else if (comando == QLatin1String("presente")) {
                esito = "presente";
            } else if (comando == QLatin1String("esci")) {
                break;
            } else {
                esito = "comando sconosciuto";
            }
        } catch (const std::exception& e) {
            esito = std::string("errore ") + e.what();
        }
        const TableLockWait::Tempi dopo = TableLockWait::tempi();
        std::cout << esito << "\ttempo=" << tempo.nsecsElapsed() / 1000
                  << " righe=" << (dopo.righe - prima.righe) / 1000
                  << " sgombero=" << (dopo.sgombero - prima.sgombero) / 1000
                  << " morti=" << (dopo.morti - prima.morti) / 1000 << " motore=" << g_attese.motore
                  << " scaduti=" << g_attese.scaduti << " avvisi=" << g_attese.avvisi;
        if (avviato > 0) std::cout << " avvio=" << avviato;
        avviato = 0;
        std::cout << std::endl;
    }
    impostaRegisterHost(nullptr);
    return 0;
}
