#include "app/FinestreArchivio.h"

#include "app/SceltaArticolo.h"
#include "base/VbFormat.h"
#include "documents/AnnullaVendita.h"
#include "documents/OperazioniArchivio.h"
#include "documents/frmCercaDocumenti.h"
#include "config/frmDisplay.h"
#include "documents/frmStampaDocumento.h"
#include "documents/frmVediVendite.h"
#include "einvoice/EmissioneFE.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "reports/lists/frmStampe.h"
#include "reports/statistics/frmStatistiche.h"
#include "sales/ModiVendita.h"
#include "sales/VenditeSospese.h"
#include "sales/frmDatiScontrino.h"
#include "sales/restaurant/frmKeys.h"
#include "sales/salva/Annullamento.h"
#include "warehouse/frmMagazzino.h"
#include "warehouse/orders/FinestreOrdini.h"
#include "warehouse/orders/ImportaOrdine.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace bn {

namespace {

QWidget* finestraAttiva() {
    return QApplication::activeWindow();
}

// Shows a search member modally and answers its choice (the selected row's
// columns, empty when nothing was chosen).
QStringList scegli(MembroRicerca m) {
    frmCercaDocumento d(m, finestraAttiva());
    d.exec();
    return d.Tag().isEmpty() ? QStringList{} : d.rigaSelezionata();
}

QString tag(MembroRicerca m) {
    return scegli(m).value(0);
}

} // namespace

void installaAnnulloVendite() {
    // A sale is cancelled by the undo its save keeps beside each stage.
    impostaEffettiVendita({&VerificaAnnulloVendita, &AnnullaEffettiVendita});
}

void installaFinestreArchivio() {
    installaAnnulloVendite();
    dialoghiVendita().annulliDaCompletare = [](db::Connection& conn) { AvvisaAnnulliDaRegistrare(conn); };
    dialoghiVendita().vediVendite = [](db::Connection&) {
        frmVediVendite w(finestraAttiva());
        w.exec();
    };
    dialoghiVendita().documentoNotaCredito = []() -> std::optional<QString> {
        frmDocNotaCred d(finestraAttiva());
        d.exec();
        if (d.Tag().isEmpty()) return std::nullopt;
        return d.txRelativo->text().trimmed();
    };
    // One dialog for the whole session: hidden between returns, it keeps
    // what was typed for the next one.
    dialoghiVendita().datiScontrino = []() -> std::optional<RiferimentoScontrino> {
        static QPointer<frmDatiScontrino> d;
        if (!d) d = new frmDatiScontrino(finestraAttiva());
        d->exec();
        return d ? d->riferimento() : std::nullopt;
    };
    finestreDocumentiVendita().cercaVenditeSospese = [](db::Connection&) {
        frmCercaVendite d(finestraAttiva());
        d.exec();
        return d.Tag();
    };
    finestreDocumentiVendita().cercaOrdiniClienti = [](db::Connection&) {
        return tag(MembroRicerca::OrdiniClienti);
    };
    finestreDocumentiVendita().mostraTavoli = [](frmVendita& vendita) { ristorante::frmKeys::mostra(vendita); };

    frmMagazzino::Ricerche r;
    finestreDocumentiVendita().stampaInCorso = [](const QString& titolo, bool mostra) {
        static QPointer<frmStampaRicevutaFiscale> w;
        if (!mostra) {
            delete w.data();
            return;
        }
        if (!w) w = new frmStampaRicevutaFiscale(finestraAttiva());
        w->setWindowTitle(titolo);
        w->show();
        w->raise();
        // Painted before the first ticket keeps the thread busy.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    r.arrivo = [] { return tag(MembroRicerca::Arrivi); };
    r.ordine = [] { return tag(MembroRicerca::Ordini); };
    r.trasferimento = [](bool traNegozi) {
        const QStringList s = scegli(traNegozi ? MembroRicerca::DocTrasf : MembroRicerca::DocCM);
        frmMagazzino::SceltaTrasferimento t;
        if (s.isEmpty()) return t;
        t.tag = s[0];
        t.tipoDoc = s[1];
        t.dataDoc = QDate::fromString(s[2], QStringLiteral("dd/MM/yyyy"));
        t.numDoc = s[3];
        t.codFor = s[4];
        t.nome = s[5];
        return t;
    };
    r.ordineEsterno = [] {
        frmCercaDocumento d(MembroRicerca::OrdiniEsterni, finestraAttiva());
        d.exec();
        return std::make_pair(d.Tag(), d.archivio());
    };
    r.documento = [] {
        frmCercaDoc d(finestraAttiva());
        d.exec();
        return d.Tag();
    };
    frmMagazzino::setRicerche(std::move(r));

    // The orders window keeps its size-and-colour grid; the searches are ours.
    ordini::FinestreOrdini o = ordini::finestreOrdini();
    o.cercaOrdini = [](QWidget*) { return tag(MembroRicerca::Ordini); };
    o.cercaOrdiniClienti = [](QWidget*) { return tag(MembroRicerca::OrdiniClienti); };
    o.cercaOrdiniEsterni = [](QWidget*) {
        frmCercaDocumento d(MembroRicerca::OrdiniEsterni, finestraAttiva());
        d.exec();
        ordini::SceltaOrdineEsterno s;
        if (d.Tag().isEmpty() || d.archivio().isEmpty()) return s;
        auto archivio = std::make_shared<db::Connection>();
        archivio->open(ordini::stringaArchivio(d.archivio()));
        s.tag = d.Tag();
        s.archivio = std::move(archivio);
        return s;
    };
    ordini::impostaFinestreOrdini(std::move(o));

    // The customer-order search, the lists and the statistics drop the
    // picker once read: each opening starts from an empty search.
    frmCercaOrdCli::selettoreArticoli() = [](QWidget*) { return scegliArticoloDalSelettore(true); };
    // The lists window's label lists from an arrival, a transfer, the picker.
    // The label printer's serial line, set up by the configuration's dialog.
    finestreListe().configuraESCPOS = [](QWidget* parent, const QString& stampante) {
        frmConfiguraESCPOS f(stampante, parent);
        f.exec();
    };
    finestreListe().cercaArrivo = [](QWidget*) { return tag(MembroRicerca::Arrivi); };
    finestreListe().cercaTrasferimento = [](QWidget*) { return scegli(MembroRicerca::DocTrasf); };
    finestreListe().cercaArticolo = [](db::Connection&, QWidget*) { return scegliArticoloDalSelettore(true); };
    statistiche::serviziStatistiche().cercaArticolo = frmCercaOrdCli::selettoreArticoli();
    emissioneFE().check = [](db::Connection& conn, const QString& codPV, const QString& cliente,
                             const QString& titolo, bool& elettronica, int32_t id) {
        return fe::CheckDatiFE(conn, codPV, cliente, titolo, elettronica, id, false);
    };
    emissioneFE().emetti = [](db::Connection& conn, int32_t id, bool conferma) {
        fe::EmettiFatturaElettronica(conn, id, conferma);
        return true;
    };
}

} // namespace bn
