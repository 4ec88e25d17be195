#include "tests/sales/SequenzaTasti.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "core/Ean13.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "documents/ArchivioVendite.h"
#include "documents/frmVediVendite.h"
#include "masterdata/articles/frmNumeroBuono.h"
#include "masterdata/customers/FinestreVendita.h"
#include "masterdata/customers/frmCaricaCard.h"
#include "sales/ModiVendita.h"
#include "sales/TastiPagamento.h"
#include "sales/VenditeSospese.h"
#include "sales/frmDatiScontrino.h"
#include "sales/frmVendita.h"
#include "shell/FinestreClienti.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace bn::test {

namespace {

using T = Passo::Tasto;

// The keys that are one word each.
const std::pair<T, const char*> kParole[] = {
    {T::Storno, "STORNO"}, {T::Omaggio, "OMAGGIO"},   {T::Subtotale, "SUBTOTALE"}, {T::MerceResa, "MERCE"},
    {T::Fattura, "FATT"},  {T::Sospendi, "SOSPENDI"}, {T::Emetti, "EMETTI"},       {T::Annulla, "ANNULLA"},
};

const std::vector<ArticoloProva> kArticoli = {
    {"PASTA", "8001234000011"},
    {"VINO", "8001234000141"},
    {"PENTOLA", "8001234000158"},
    {"PANE", "8001234000073"},
};

const std::vector<TastoPagamento> kPagamenti = {
    {"CONTANTI", 0}, {"BANCOMAT", 1}, {"CARTACREDITO", 2}, {"BUONO", 3}, {"ASSEGNI", 4}, {"CREDITO", 5},
};

} // namespace

const std::vector<TastoPagamento>& tastiPagamento() {
    return kPagamenti;
}
const std::vector<ArticoloProva>& articoliProva() {
    return kArticoli;
}

QString codiceCarta(int numero) {
    return QStringLiteral("99700000000%1").arg(numero, 2, 10, QLatin1Char('0'));
}

QString codiceBuono(int numero) {
    QString codice = QStringLiteral("998%1").arg(numero, 9, 10, QLatin1Char('0'));
    return CompletaEan13(codice);
}

// ---------------------------------------------------------------- words

QString Passo::testo() const {
    QString t;
    switch (tasto) {
    case T::Codice:
        t = valore;
        break;
    case T::Barcode:
        t = QLatin1Char('#') + valore;
        break;
    case T::Quantita:
        t = valore + QLatin1Char('X');
        break;
    case T::Importo:
        t = valore + QStringLiteral("€");
        break;
    case T::Sconto:
        t = valore + QLatin1Char('%') + dettaglio;
        break;
    case T::Reparto:
        t = QStringLiteral("REP") + valore + QLatin1Char(':') + dettaglio;
        break;
    case T::Reso:
        t = valore.isEmpty() ? QStringLiteral("RESO") : QStringLiteral("RESO:") + valore;
        break;
    case T::Cliente:
        t = QStringLiteral("CLI:") + (valore.isEmpty() ? QStringLiteral("-") : valore);
        break;
    case T::Carta:
        t = QStringLiteral("CARD") + valore +
            (dettaglio.isEmpty() ? QString() : QLatin1Char(':') + dettaglio);
        break;
    case T::BuonoCodice:
        t = QStringLiteral("BR") + valore;
        break;
    case T::Pagamento:
        t = valore + (dettaglio.isEmpty() ? QString() : QLatin1Char(':') + dettaglio);
        break;
    case T::Richiama:
        t = QStringLiteral("RICHIAMA:") + valore;
        break;
    case T::Archivio:
        t = QStringLiteral("ARCHIVIO:") + valore;
        break;
    default:
        for (const auto& [k, parola] : kParole)
            if (k == tasto) t = QString::fromLatin1(parola);
    }
    return no ? t + QStringLiteral("!no") : t;
}

bool Passo::leggi(const QString& parola, Passo& p) {
    p = Passo{};
    QString w = parola;
    if (w.endsWith(QLatin1String("!no"))) {
        p.no = true;
        w.chop(3);
    }
    if (w.isEmpty()) return false;
    for (const auto& [k, testo] : kParole)
        if (w == QLatin1String(testo)) {
            p.tasto = k;
            return true;
        }
    static const QRegularExpression importo(QStringLiteral("^([0-9]+(,[0-9]+)?)(X|€)$"));
    static const QRegularExpression sconto(QStringLiteral("^([A-Z0-9]+)%(-?[0-9]+(,[0-9]+)?)$"));
    static const QRegularExpression reparto(QStringLiteral("^REP([0-7]):([0-9]+(,[0-9]+)?)$"));
    static const QRegularExpression reso(QStringLiteral("^RESO(:([0-9]+/[0-9]+|-))?$"));
    static const QRegularExpression carta(QStringLiteral("^CARD([12])(:([0-9]+(,[0-9]+)?))?$"));
    static const QRegularExpression buono(QStringLiteral("^BR([0-9]+)$"));
    static const QRegularExpression pagamento(QStringLiteral(
        "^(CONTANTI|BANCOMAT|CARTACREDITO|BUONO[0-9]*|ASSEGNI|CREDITO)(:([0-9]+(,[0-9]+)?))?$"));
    static const QRegularExpression numerato(QStringLiteral("^(RICHIAMA|ARCHIVIO):([0-9]+)$"));
    QRegularExpressionMatch m;
    if ((m = importo.match(w)).hasMatch()) {
        p.tasto = m.captured(3) == QLatin1String("X") ? T::Quantita : T::Importo;
        p.valore = m.captured(1);
    } else if ((m = sconto.match(w)).hasMatch()) {
        p.tasto = T::Sconto;
        p.valore = m.captured(1);
        p.dettaglio = m.captured(2);
    } else if ((m = reparto.match(w)).hasMatch()) {
        p.tasto = T::Reparto;
        p.valore = m.captured(1);
        p.dettaglio = m.captured(2);
    } else if ((m = reso.match(w)).hasMatch()) {
        p.tasto = T::Reso;
        p.valore = m.captured(2);
    } else if (w.startsWith(QLatin1String("CLI:"))) {
        p.tasto = T::Cliente;
        p.valore = w.mid(4) == QLatin1String("-") ? QString() : w.mid(4);
    } else if ((m = carta.match(w)).hasMatch()) {
        p.tasto = T::Carta;
        p.valore = m.captured(1);
        p.dettaglio = m.captured(3);
    } else if ((m = buono.match(w)).hasMatch()) {
        p.tasto = T::BuonoCodice;
        p.valore = m.captured(1);
    } else if ((m = pagamento.match(w)).hasMatch()) {
        p.tasto = T::Pagamento;
        p.valore = m.captured(1);
        p.dettaglio = m.captured(3);
    } else if ((m = numerato.match(w)).hasMatch()) {
        p.tasto = m.captured(1) == QLatin1String("RICHIAMA") ? T::Richiama : T::Archivio;
        p.valore = m.captured(2);
    } else if (w.startsWith(QLatin1Char('#'))) {
        p.tasto = T::Barcode;
        p.valore = w.mid(1);
    } else {
        static const QRegularExpression codice(QStringLiteral("^[A-Z][A-Z0-9]*$"));
        if (!codice.match(w).hasMatch()) return false;
        p.tasto = T::Codice;
        p.valore = w;
    }
    return true;
}

QString testo(const Sequenza& s) {
    QStringList parole;
    for (const Passo& p : s)
        parole << p.testo();
    return parole.join(QLatin1Char(' '));
}

Sequenza sequenza(const QString& t) {
    Sequenza s;
    for (const QString& parola : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Passo p;
        if (!Passo::leggi(parola, p)) {
            ADD_FAILURE() << "not a key: " << parola.toStdString();
            continue;
        }
        s.push_back(p);
    }
    return s;
}

// ---------------------------------------------------------------- the cashier

// The hooks the cashier answers through, and the ones it replaced.
struct Cassiere::Ganci {
    SystemMessageHandler sistema;
    SystemMessageHandler libreria;
    DialoghiVendita dialoghi = dialoghiVendita();
    FinestreClienti clienti = finestreClienti();
    FinestreDocumentiVendita documenti = finestreDocumentiVendita();
    std::function<void(frmCaricaCard&)> caricaCard = frmCaricaCard::mostra;
    // One return-receipt dialog for the session, as the program keeps it.
    QPointer<frmDatiScontrino> datiScontrino;
    QTimer sorveglianza;
    QPointer<QWidget> modaleVista;
};

Cassiere::Cassiere(frmVendita& finestra) : m_f(finestra), m_ganci(std::make_unique<Ganci>()) {
    Ganci& g = *m_ganci;
    const auto risposta = [this](const SystemMessage& m) { return rispondi(m.text, m.buttons); };
    g.sistema = setSystemMessageHandler(risposta);
    g.libreria = setLibraryBoxTestHook(risposta);

    // The receipt a return refers to: typed as a cashier types it, the
    // number into the box that has the focus, the closure after a click in
    // its box, then "conferma"; cancelled when the key says so or when the
    // dialog does not take what was typed.
    dialoghiVendita().datiScontrino = [this]() -> std::optional<RiferimentoScontrino> {
        Ganci& g = *m_ganci;
        if (!g.datiScontrino) g.datiScontrino = new frmDatiScontrino(&m_f);
        frmDatiScontrino* d = g.datiScontrino;
        const QString valore = m_passo ? m_passo->valore : QString();
        QTimer::singleShot(0, d, [d, valore] {
            if (!d->isVisible()) return;
            if (valore.isEmpty() || valore == QLatin1String("-")) {
                d->cmdAnnulla->click();
                return;
            }
            const QStringList parti = valore.split(QLatin1Char('/'));
            d->dpDataSco->setDate(Clock::today());
            QTest::keyClicks(d->txNumSco, parti.value(0));
            QTest::mouseClick(d->txNumChiusura, Qt::LeftButton);
            QTest::keyClicks(d->txNumChiusura, parti.value(1));
            d->cmdConferma->click();
            if (d->isVisible()) d->cmdAnnulla->click();
        });
        d->exec();
        return d->riferimento();
    };
    // The return voucher's number, typed in its dialog.
    setVerificaNumeroBuono([this](db::Connection& c, Currency importo) {
        frmNumeroBuono d;
        const QString numero = m_passo ? m_passo->valore.mid(5) : QString();
        QTimer::singleShot(0, &d, [&d, numero] {
            if (!d.isVisible()) return;
            QTest::keyClicks(d.txNumBuono, numero);
            d.cmdConferma->click();
            if (d.isVisible()) d.cmdAnnulla->click();
        });
        return d.Verifica(c, importo);
    });
    // The card's top-up dialog, the program's own, given the key's amount.
    clienti::installaFinestreVendita();
    finestreClienti().nuovoCliente = {};
    finestreClienti().usaPunti = {};
    finestreClienti().cercaCliente = {};
    frmCaricaCard::mostra = [this](frmCaricaCard& d) {
        const QString importo = m_passo ? m_passo->dettaglio : QString();
        if (importo.isEmpty()) {
            d.cmdAnnulla->click();
            return;
        }
        d.txCarica->setText(importo);
        d.cmdConferma->click();
        if (d.isVisible()) d.cmdAnnulla->click();
    };
    // The suspended sales: the n-th still held, in the order they were made.
    finestreDocumentiVendita().cercaVenditeSospese = [this](db::Connection& c) {
        const int n = m_passo ? m_passo->valore.toInt() : 0;
        const QVariant id = c.scalar(
            QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='V' ORDER "
                           "BY TV_ID LIMIT 1 OFFSET ?"),
            {gCodPV, std::max(0, n - 1)});
        return id.isNull() ? QString() : id.toString();
    };
    // The sales archive: the n-th document of the day selected in its list
    // and cancelled with its key.
    dialoghiVendita().vediVendite = [this](db::Connection& c) {
        const int n = m_passo ? m_passo->valore.toInt() : 0;
        const QVariant id =
            c.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                    "TV_TIPODOC IN ('S','F','R','B','N') ORDER BY TV_ID LIMIT 1 "
                                    "OFFSET ?"),
                     {gCodPV, std::max(0, n - 1)});
        frmVediVendite w(&m_f);
        w.resize(1000, 560);
        w.show();
        w.AggiornaLista();
        QTreeWidgetItem* scelta = nullptr;
        for (int i = 0; i < w.LVVendite->topLevelItemCount(); ++i)
            if (w.LVVendite->topLevelItem(i)->text(colvendita::Id) == id.toString())
                scelta = w.LVVendite->topLevelItem(i);
        if (scelta) {
            w.LVVendite->scrollToItem(scelta);
            QTest::mouseClick(w.LVVendite->viewport(), Qt::LeftButton, {},
                              w.LVVendite->visualItemRect(scelta).center());
            if (w.cmdAnnullaDocumento->isEnabled()) {
                m_annulloChiesto = id.toString();
                w.cmdAnnullaDocumento->click();
            }
        }
        w.cmdEsci->click();
    };
    // A window that comes up with nobody to answer it is closed and told.
    g.sorveglianza.setInterval(200);
    QObject::connect(&g.sorveglianza, &QTimer::timeout, [this] {
        Ganci& g = *m_ganci;
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w != g.modaleVista) {
            g.modaleVista = w;
            return;
        }
        m_senzaRisposta << w->objectName() + QLatin1Char(' ') + w->windowTitle();
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    g.sorveglianza.start();
}

Cassiere::~Cassiere() {
    Ganci& g = *m_ganci;
    g.sorveglianza.stop();
    delete g.datiScontrino.data();
    setSystemMessageHandler(std::move(g.sistema));
    setLibraryBoxTestHook(std::move(g.libreria));
    dialoghiVendita() = g.dialoghi;
    finestreClienti() = g.clienti;
    finestreDocumentiVendita() = g.documenti;
    frmCaricaCard::mostra = g.caricaCard;
    setVerificaNumeroBuono({});
}

int Cassiere::rispondi(const QString& testo, int pulsanti) {
    const bool no = m_passo && m_passo->no;
    int r = mb::OK;
    switch (pulsanti & 7) {
    case mb::OKCancel:
        r = no ? mb::Cancel : mb::OK;
        break;
    case mb::AbortRetryIgnore:
        r = mb::Abort;
        break;
    case mb::YesNoCancel:
    case mb::YesNo:
        r = no ? mb::No : mb::Yes;
        break;
    case mb::RetryCancel:
        r = mb::Cancel;
        break;
    default:
        r = mb::OK;
    }
    static const char* const kNomi[] = {"", "ok", "annulla", "interrompi", "riprova", "ignora", "sì", "no"};
    m_avvisi << testo.simplified() + QStringLiteral(" [") + QString::fromUtf8(kNomi[r]) + QLatin1Char(']');
    return r;
}

bool Cassiere::clic(stMultiButton* tasto) {
    if (!tasto || !tasto->isVisible() || !tasto->isEnabled()) return false;
    tasto->click();
    return true;
}

void Cassiere::digitaTastiera(const QString& cifre) {
    if (cifre.isEmpty()) return;
    // What a refused key left in the input is cleared first, as the cashier
    // clears it before typing.
    if (!m_f.txInput->text().isEmpty()) m_f.cmdKeyNum[11]->click();
    for (const QChar c : cifre) {
        if (c.isDigit())
            m_f.cmdKeyNum[static_cast<size_t>(c.digitValue())]->click();
        else if (c == QLatin1Char(','))
            m_f.cmdKeyNum[10]->click();
    }
}

void Cassiere::scegliCliente(const QString& codice) {
    QComboBox* nomi = m_f.cbCliente;
    if (codice.isEmpty()) {
        nomi->setFocus();
        nomi->lineEdit()->selectAll();
        QTest::keyClick(nomi->lineEdit(), Qt::Key_Backspace);
    } else {
        // The list is read when the cashier opens it.
        QTest::mouseClick(nomi, Qt::LeftButton);
        nomi->hidePopup();
        for (int i = 0; i < m_f.cbCodCli->count(); ++i)
            if (m_f.cbCodCli->itemText(i) == gCodPV + QLatin1Char('|') + codice) nomi->setCurrentIndex(i);
    }
    m_f.txInput->setFocus();
}

bool Cassiere::premi(const Passo& p) {
    m_passo = &p;
    m_avvisi.clear();
    m_annulloChiesto.clear();
    frmVendita& f = m_f;
    // The cashier works on the till: the register's receipt window that came
    // up over it goes behind again.
    if (!f.isActiveWindow()) {
        f.activateWindow();
        if (!QTest::qWaitForWindowActive(&f))
            m_senzaRisposta << QStringLiteral("the sales screen could not be made active");
    }
    const auto digita = [&f](const QString& testo) {
        QTest::keyClicks(f.txInput, testo);
        QTest::keyClick(f.txInput, Qt::Key_Return);
    };
    bool premuto = true;
    switch (p.tasto) {
    case T::Codice:
        digita(p.valore);
        break;
    case T::Barcode: {
        QString barcode = p.valore;
        for (const ArticoloProva& a : kArticoli)
            if (p.valore == QLatin1String(a.codice)) barcode = QString::fromLatin1(a.barcode);
        digita(barcode);
        break;
    }
    case T::Quantita:
        digitaTastiera(p.valore);
        premuto = clic(f.cmdKeyNum[15]);
        break;
    case T::Importo:
        digitaTastiera(p.valore);
        premuto = clic(f.cmdKeyNum[14]);
        break;
    case T::Sconto:
        f.txCodice->setFocus();
        f.txCodice->clear();
        QTest::keyClicks(f.txCodice, p.valore);
        f.txSconto->setFocus(); // leaving the code box looks the article up
        f.txSconto->selectAll();
        QTest::keyClicks(f.txSconto, p.dettaglio);
        QTest::keyClick(f.txCodice, Qt::Key_Return);
        f.txInput->setFocus();
        break;
    case T::Reparto:
        digitaTastiera(p.dettaglio);
        premuto = clic(f.stRep[static_cast<size_t>(p.valore.toInt())]);
        break;
    case T::Storno:
        premuto = clic(f.cmdStorno);
        break;
    case T::Omaggio:
        premuto = clic(f.cmdOmaggio);
        break;
    case T::Subtotale:
        premuto = clic(f.stSubt);
        break;
    case T::MerceResa:
        premuto = clic(f.cmdMerceResa);
        break;
    case T::Fattura:
        premuto = clic(f.cmdFattura);
        break;
    case T::Sospendi:
        premuto = clic(f.cmdSospendi);
        break;
    case T::Emetti:
        premuto = clic(f.cmdEmettiBuono);
        break;
    case T::Annulla:
        premuto = clic(f.cmdAzzera);
        break;
    case T::Reso:
        premuto = clic(f.cmdReso);
        break;
    case T::Cliente:
        scegliCliente(p.valore);
        break;
    case T::Carta:
        digita(codiceCarta(p.valore.toInt()));
        break;
    case T::BuonoCodice:
        digita(codiceBuono(p.valore.toInt()));
        break;
    case T::Pagamento: {
        digitaTastiera(p.dettaglio);
        QString parola = p.valore;
        if (parola.startsWith(QLatin1String("BUONO"))) parola = QStringLiteral("BUONO");
        premuto = false;
        for (const TastoPagamento& t : kPagamenti)
            if (parola == QLatin1String(t.parola)) premuto = clic(f.stTot[static_cast<size_t>(t.indice)]);
        break;
    }
    case T::Richiama:
        premuto = clic(f.cmdCaricaSospese);
        break;
    case T::Archivio:
        premuto = clic(f.cmdVisuVen);
        break;
    }
    QApplication::processEvents();
    m_passo = nullptr;
    return premuto;
}

} // namespace bn::test
