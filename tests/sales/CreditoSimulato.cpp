// A till whose customers pay with what they hold, for the tests that play
// two tills spending one prepaid card, return voucher or points balance at
// once. Each runs as a process of its own (its own settings, its own
// computer name):
//   --conn <connection string> --computer <name> --data <folder>
// It takes one command a line on its input and answers each with one line:
//   carta <code> <article>  a new sale of the article, paid with the card at
//                           the Enter key: "presentata <amount the card pays>"
//                           or "esaurita"
//   buono <number>          a new sale of A1 and A2, the return voucher of that
//                           number at the Enter key and the rest in cash:
//                           "presentato <amount the voucher pays>" or "rifiutato"
//   salva                   saves the sale on the screen as a receipt:
//                           "salvata", "annullata" or "rifiutata <message>"
//   punti <n>               uses n points of the customer NEG1|C0001 as the
//                           loyalty window does: "registrato", "impossibile", ...
//   esci                    ends
#include "tests/sales/PostazioneSimulata.h"
#include "sales/Vendita.h"
#include "sales/salva/SalvaVendita.h"

#include "core/Ean13.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"
#include "masterdata/customers/PuntiFidelity.h"
#include "register/RegisterHost.h"
#include "shell/frmLocked.h"

#include <QApplication>

#include <iostream>
#include <memory>
#include <string>

namespace {

// The last message the till showed, on one line.
QString g_messaggio;

QString importo(bn::Currency c) { return c.toDecimalText(); }

} // namespace

int main(int argc, char** argv) {
    using namespace bn;
    Clock::cacheLocalTimeZone();
    QApplication app(argc, argv);
    test::PostazioneSimulata postazione(app);
    // Every question gets its first answer; the text is kept for the answer.
    const auto risposta = [](const SystemMessage& m) {
        g_messaggio = QString(m.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return mb::OK;
    };
    test::PostazioneSimulata::rispondi(risposta);
    gPrefissoCardScalare = QStringLiteral("997");
    gPrefissoBuoniReso = QStringLiteral("998");
    RegisterHostSemplice host(nullptr);
    impostaRegisterHost(&host);

    db::Connection conn;
    if (!postazione.apri(conn)) return 1;
    std::unique_ptr<Vendita> vendita;
    const auto nuova = [&] {
        vendita = std::make_unique<Vendita>(conn);
        vendita->caricaReparti();
    };
    const auto digita = [&](const QString& testo) {
        vendita->input = testo;
        vendita->cmdEnter_Click();
    };
    std::string riga;
    while (std::getline(std::cin, riga)) {
        const QStringList parole = QString::fromStdString(riga).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parole.isEmpty()) continue;
        const QString& comando = parole[0];
        QString esito;
        g_messaggio.clear();
        try {
            if (comando == QLatin1String("carta")) {
                nuova();
                digita(parole.value(2));
                digita(parole.value(1));
                Currency pagato;
                for (const RigaVendita& r : vendita->righe())
                    if (r.tipo == TipoRiga::PagamentoCarta) pagato -= r.importoSconto;
                if (pagato > Currency()) {
                    // The payment key the screen presses once nothing is due.
                    vendita->aggiungiPagamento(vendita->daPagare(), 0, 0, {});
                    esito = QStringLiteral("presentata ") + importo(pagato);
                } else {
                    esito = QStringLiteral("esaurita");
                }
            } else if (comando == QLatin1String("buono")) {
                nuova();
                digita(QStringLiteral("A1"));
                digita(QStringLiteral("A2"));
                QString codice = QStringLiteral("998%1").arg(parole.value(1).toInt(), 9, 10, QLatin1Char('0'));
                digita(CompletaEan13(codice));
                const Currency buono = vendita->pagato();
                if (buono > Currency()) {
                    vendita->aggiungiPagamento(vendita->daPagare(), 0, 0, {});
                    esito = QStringLiteral("presentato ") + importo(buono);
                } else {
                    esito = QStringLiteral("rifiutato");
                }
            } else if (comando == QLatin1String("salva")) {
                if (!vendita) {
                    esito = QStringLiteral("nessuna vendita");
                } else {
                    switch (SalvaVendita(*vendita, QStringLiteral("S"))) {
                    case EsitoSalvataggio::Salvata:
                        esito = QStringLiteral("salvata");
                        vendita.reset();
                        break;
                    case EsitoSalvataggio::Annullata: esito = QStringLiteral("annullata"); break;
                    default: esito = QStringLiteral("rifiutata ") + g_messaggio; break;
                    }
                }
            } else if (comando == QLatin1String("punti")) {
                const auto blocca = [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); };
                switch (clienti::usaPunti(conn, QStringLiteral("NEG1"), QStringLiteral("C0001"),
                                          parole.value(1).toInt(), blocca)) {
                case clienti::EsitoPunti::Registrato: esito = QStringLiteral("registrato"); break;
                case clienti::EsitoPunti::Impossibile: esito = QStringLiteral("impossibile"); break;
                case clienti::EsitoPunti::Annullato: esito = QStringLiteral("annullato"); break;
                default: esito = QStringLiteral("errore ") + g_messaggio; break;
                }
            } else if (comando == QLatin1String("esci")) {
                break;
            } else {
                esito = QStringLiteral("comando sconosciuto");
            }
        } catch (const std::exception& e) {
            esito = QStringLiteral("errore ") + QString::fromUtf8(e.what());
        }
        std::cout << esito.toStdString() << std::endl;
    }
    impostaRegisterHost(nullptr);
    return 0;
}
