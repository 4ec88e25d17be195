/*
 * Plays a cashier's session, written as words such as "PASTA 3X CONTANTI:20", on the real sales
 * windows. The text is split at the blanks and read into steps, a step can be written back as its
 * word, and the cashier presses one step at a time, telling whether its key was within reach.
 * Dialogs opened by a key are answered through process-wide hooks, which find what to type in the
 * step being pressed; with no step in progress they take a default. The constructor swaps those
 * hooks in and the destructor puts the earlier ones back, so two cashiers with overlapping lives
 * must go in reverse order.
 */
#include "tests/sales/SequenzaTasti.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "cash/ChiusuraCassa.h"
#include "cash/FatturaDifferita.h"
#include "cash/ListeIncassi.h"
#include "core/Ean13.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "documents/ArchivioVendite.h"
#include "documents/frmVediVendite.h"
#include "masterdata/articles/frmNumeroBuono.h"
#include "masterdata/customers/FinestreVendita.h"
#include "masterdata/customers/frmCaricaCard.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "sales/restaurant/frmKeys.h"
#include "tests/sales/restaurant/TavoloSimulato.h"
#include "sales/ModiVendita.h"
#include "sales/TastiPagamento.h"
#include "sales/VenditeSospese.h"
#include "sales/frmDatiScontrino.h"
#include "sales/frmVendita.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "shell/FinestreClienti.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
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
    {T::Storno, "STORNO"},
    {T::Omaggio, "OMAGGIO"},
    {T::Subtotale, "SUBTOTALE"},
    {T::MerceResa, "MERCE"},
    {T::Fattura, "FATT"},
    {T::Sospendi, "SOSPENDI"},
    {T::Emetti, "EMETTI"},
    {T::Annulla, "ANNULLA"},
    {T::NonFiscale, "SNF"},
    {T::NotaCredito, "NOTACRED"},
    {T::ModoPacchetti, "PAC"},
    {T::Pacchetti, "PACCHETTI"},
    {T::EsciPacchetti, "ESCI"},
    {T::BuonoPasto, "BUONOPASTO"},
    {T::Tavoli, "TAVOLI"},
    {T::Comanda, "COMANDA"},
    {T::Conto, "CONTO"},
    {T::LiberaTavolo, "LIBERA"},
    {T::TornaVendita, "VENDITA"},
    {T::Chiusura, "CHIUSURA"},
};

// The keys of the tables window.
bool delTavoli(T t) {
    // Tavoli is not among them because it is pressed on the sales screen to open the window.
    // AltraPostazione is missing too: it touches neither window and is accepted whichever of them
    // is shown.
    return t == T::Tavolo || t == T::Comanda || t == T::Piatto || t == T::Conto || t == T::LiberaTavolo ||
           t == T::TornaVendita;
}

// The first text is the word of a typed code, the second what a barcode step types in its place:
// "PASTA" types PASTA, "#PASTA" types 8001234000011.
const std::vector<ArticoloProva> kArticoli = {
    {"PASTA", "8001234000011"},
    {"VINO", "8001234000141"},
    {"PENTOLA", "8001234000158"},
    {"PANE", "8001234000073"},
    {"ACQUA", "8001234000165"},    // three for the price of two
    {"BISCOTTI", "8001234000172"}, // 20 % off two
};

// These are offered to whoever builds sequences. Reading a word does not consult them, so "+ALTRO"
// is a well-formed step too and is refused only when the menu has no such dish.
const QStringList kPiatti = {QStringLiteral("CARB"), QStringLiteral("TIRAMISU"), QStringLiteral("BIRRA")};

// The number is the position of the key in the window's stTot. Position 6 is pressed by the
// BuonoPasto step, which has a word of its own and so no entry here.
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
const QStringList& piattiProva() {
    return kPiatti;
}

// Eleven fixed digits and two of the number make thirteen: card 1 is 9970000000001. A number above
// 99 would make the code longer, as the width is only a minimum.
QString codiceCarta(int numero) {
    return QStringLiteral("99700000000%1").arg(numero, 2, 10, QLatin1Char('0'));
}

// The prefix and nine digits make the twelve that an EAN-13 has before its check digit: number 7
// gives 998000000007, which is then completed.
QString codiceBuono(int numero) {
    QString codice = QStringLiteral("998%1").arg(numero, 9, 10, QLatin1Char('0'));
    return CompletaEan13(codice);
}

// ---------------------------------------------------------------- words

QString Passo::testo() const {
    // The inverse of leggi: whatever is written here must match one of its patterns and give the
    // same step back. A new key therefore needs a change in both, or an entry in kParole, which
    // serves both directions.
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
        // A bare RESO and "RESO:-" both cancel the receipt dialog, but the value keeps them apart
        // so that each is written back as it was read.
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
    case T::Ordine:
        t = QStringLiteral("ORDINE:") + valore;
        break;
    case T::UsaPacchetto:
        t = QStringLiteral("USA:") + valore;
        break;
    case T::TipoBuonoPasto:
        t = QStringLiteral("PASTO") + valore;
        break;
    case T::Tavolo:
        t = QLatin1Char('T') + valore;
        break;
    case T::Piatto:
        t = QLatin1Char('+') + dettaglio;
        break;
    case T::AltraPostazione:
        t = QStringLiteral("ALTRA:T") + valore + QLatin1Char(':') + dettaglio;
        break;
    case T::Incassa:
        t = QStringLiteral("INCASSA:") + valore;
        break;
    case T::Differita:
        t = QStringLiteral("DIFFERITA:") + valore;
        break;
    // A key that is neither above nor in kParole gives an empty word, which leggi refuses.
    default:
        for (const auto& [k, parola] : kParole)
            if (k == tasto) t = QString::fromLatin1(parola);
    }
    return no ? t + QStringLiteral("!no") : t;
}

bool Passo::delTavoli() const {
    return test::delTavoli(tasto);
}

// The step is emptied first, so nothing of an earlier word survives in it. After a false its
// content means nothing, though the refusal mark may already be set. The order of the attempts
// matters: fixed words, then the patterns, and the article code last, since that one would accept
// many of the others.
bool Passo::leggi(const QString& parola, Passo& p) {
    p = Passo{};
    QString w = parola;
    // The mark is taken off before any matching, so every kind of key can carry it: "SOSPENDI!no"
    // is the key SOSPENDI with its questions answered no.
    if (w.endsWith(QLatin1String("!no"))) {
        p.no = true;
        w.chop(3);
    }
    if (w.isEmpty()) return false;
    // Tried before the patterns because STORNO or CONTO would also pass as an article code.
    for (const auto& [k, testo] : kParole)
        if (w == QLatin1String(testo)) {
            p.tasto = k;
            return true;
        }
    // One pattern for two keys, told apart by the last sign: "12X" is a quantity, "3,50€" an
    // amount. The decimals follow a comma, which is also what digitaTastiera looks for.
    static const QRegularExpression importo(QStringLiteral("^([0-9]+(,[0-9]+)?)(X|€)$"));
    // The article comes before the sign and the discount after it: "VINO%10". A minus is allowed
    // in the discount, "VINO%-5".
    static const QRegularExpression sconto(QStringLiteral("^([A-Z0-9]+)%(-?[0-9]+(,[0-9]+)?)$"));
    // The single digit from 0 to 7 is the bound of the index into stRep, which premi uses without
    // a further test.
    static const QRegularExpression reparto(QStringLiteral("^REP([0-7]):([0-9]+(,[0-9]+)?)$"));
    // "RESO:12/3" is receipt 12 of closure 3. The outer group holds the colon, so the value is
    // taken from the second one.
    static const QRegularExpression reso(QStringLiteral("^RESO(:([0-9]+/[0-9]+|-))?$"));
    static const QRegularExpression carta(QStringLiteral("^CARD([12])(:([0-9]+(,[0-9]+)?))?$"));
    static const QRegularExpression buono(QStringLiteral("^BR([0-9]+)$"));
    // Digits may follow BUONO alone: "BUONO7:5" pays 5 with voucher 7. The number stays inside the
    // first group and is cut off again when the key is chosen and when the voucher dialog is
    // filled in.
    static const QRegularExpression pagamento(QStringLiteral(
        "^(CONTANTI|BANCOMAT|CARTACREDITO|BUONO[0-9]*|ASSEGNI|CREDITO)(:([0-9]+(,[0-9]+)?))?$"));
    static const QRegularExpression numerato(QStringLiteral("^(RICHIAMA|ARCHIVIO|ORDINE|USA|INCASSA):([0-9]+)$"));
    static const QRegularExpression differita(QStringLiteral("^DIFFERITA:(C[0-9]+)$"));
    static const QRegularExpression pasto(QStringLiteral("^PASTO([0-9]+)$"));
    // A T followed by digits alone is a table, so an article with such a code cannot be typed by
    // its bare word. The same holds for BR and PASTO with digits.
    static const QRegularExpression tavolo(QStringLiteral("^T([0-9]+)$"));
    static const QRegularExpression piatto(QStringLiteral("^\\+([A-Z][A-Z0-9]*)$"));
    static const QRegularExpression altra(QStringLiteral("^ALTRA:T([0-9]+):([A-Z][A-Z0-9]*)$"));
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
        // The dash stands for no customer and becomes an empty value, which premi takes as
        // clearing the customer box; testo turns it into a dash again.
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
        static const std::pair<const char*, T> nomi[] = {{"RICHIAMA", T::Richiama},
                                                         {"ARCHIVIO", T::Archivio},
                                                         {"ORDINE", T::Ordine},
                                                         {"USA", T::UsaPacchetto},
                                                         {"INCASSA", T::Incassa}};
        for (const auto& [nome, k] : nomi)
            if (m.captured(1) == QLatin1String(nome)) p.tasto = k;
        p.valore = m.captured(2);
    } else if ((m = differita.match(w)).hasMatch()) {
        p.tasto = T::Differita;
        p.valore = m.captured(1);
    } else if ((m = pasto.match(w)).hasMatch()) {
        p.tasto = T::TipoBuonoPasto;
        p.valore = m.captured(1);
    } else if ((m = tavolo.match(w)).hasMatch()) {
        p.tasto = T::Tavolo;
        p.valore = m.captured(1);
    } else if ((m = piatto.match(w)).hasMatch()) {
        p.tasto = T::Piatto;
        p.dettaglio = m.captured(1);
    } else if ((m = altra.match(w)).hasMatch()) {
        p.tasto = T::AltraPostazione;
        p.valore = m.captured(1);
        p.dettaglio = m.captured(2);
    } else if (w.startsWith(QLatin1Char('#'))) {
        // What follows the sign is not checked here: it may be the word of a test article or the
        // digits of a barcode, and premi decides which.
        p.tasto = T::Barcode;
        p.valore = w.mid(1);
    } else {
        // A capital letter must come first, so a word in small letters or a stray number is
        // refused instead of being typed as an article.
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

// A word that is no key fails the running test but does not stop the reading, so one run names all
// the bad words. The sequence returned then lacks those steps.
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
    // These two are filled in the constructor's body, because the setters hand back the handler
    // they replace.
    SystemMessageHandler sistema;
    SystemMessageHandler libreria;
    // This and the next three are copied while the structure is built, in the constructor's
    // initializer list, and so before its body changes any hook. Building it later would save the
    // cashier's own hooks as the old ones.
    DialoghiVendita dialoghi = dialoghiVendita();
    FinestreClienti clienti = finestreClienti();
    FinestreDocumentiVendita documenti = finestreDocumentiVendita();
    std::function<void(frmCaricaCard&)> caricaCard = frmCaricaCard::mostra;
    // One return-receipt dialog for the session, as the program keeps it.
    QPointer<frmDatiScontrino> datiScontrino;
    QTimer sorveglianza;
    // The modal window seen at the previous tick of the timer. The guarded pointer turns null when
    // that window is destroyed, so a new one at the same address is not taken for it.
    QPointer<QWidget> modaleVista;
};

// The hooks installed below capture this object and reach the window through it, so both must stay
// alive until the destructor has put the old hooks back.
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
        // The window owns the dialog; if it goes first the pointer turns null and a later delete
        // does no harm.
        if (!g.datiScontrino) g.datiScontrino = new frmDatiScontrino(&m_f);
        frmDatiScontrino* d = g.datiScontrino;
        const QString valore = m_passo ? m_passo->valore : QString();
        // exec does not return until the dialog closes, so the typing is queued beforehand and
        // runs inside the dialog's own event loop. The value is captured as a copy, and the dialog
        // as context drops the call if it is destroyed.
        QTimer::singleShot(0, d, [d, valore] {
            if (!d->isVisible()) return;
            if (valore.isEmpty() || valore == QLatin1String("-")) {
                d->cmdAnnulla->click();
                return;
            }
            // With "12/3" and the register at closure 5, the day is 3 - 5 = -2, two days ago. A
            // missing part reads as an empty text, not as an error.
            const QStringList parti = valore.split(QLatin1Char('/'));
            // Each closure is a day: the receipt's day is as many days back
            // as its closure is behind the register's.
            d->dpDataSco->setDate(Clock::today().addDays(parti.value(1).toInt() - totali_demo::numeroChiusura()));
            QTest::keyClicks(d->txNumSco, parti.value(0));
            QTest::mouseClick(d->txNumChiusura, Qt::LeftButton);
            QTest::keyClicks(d->txNumChiusura, parti.value(1));
            d->cmdConferma->click();
            // A dialog still open has refused the data; left so, exec would go on waiting.
            if (d->isVisible()) d->cmdAnnulla->click();
        });
        d->exec();
        return d->riferimento();
    };
    // The return voucher's number, typed in its dialog.
    setVerificaNumeroBuono([this](db::Connection& c, Currency importo) {
        frmNumeroBuono d;
        // Five letters of BUONO are skipped: "BUONO7" types 7, and a plain "BUONO" types nothing.
        // The amount of the key plays no part here.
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
    // Emptied after the installation above, so that it cannot put anything back in them. The
    // top-up hook below follows it for the same reason.
    finestreClienti().nuovoCliente = {};
    finestreClienti().usaPunti = {};
    finestreClienti().cercaCliente = {};
    frmCaricaCard::mostra = [this](frmCaricaCard& d) {
        const QString importo = m_passo ? m_passo->dettaglio : QString();
        // This hook stands in for the showing of the dialog, so its buttons are clicked directly
        // and no call is queued. "CARD1" without an amount cancels the top-up.
        if (importo.isEmpty()) {
            d.cmdAnnulla->click();
            return;
        }
        d.txCarica->setText(importo);
        d.cmdConferma->click();
        if (d.isVisible()) d.cmdAnnulla->click();
    };
    // The suspended sales: the n-th still held, in the order they were made
    // (the tables' orders are no held sales).
    finestreDocumentiVendita().cercaVenditeSospese = [this](db::Connection& c) {
        // The steps count from 1 and OFFSET from 0: "RICHIAMA:3" skips two sales. The query runs
        // at each press, so the numbers shift once an earlier sale is no longer held. A 0 is taken
        // as 1.
        const int n = m_passo ? m_passo->valore.toInt() : 0;
        const QVariant id = c.scalar(
            QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='V' AND "
                           "COALESCE(TV_LETDOC,'')<>'T' ORDER BY TV_ID LIMIT 1 OFFSET ?"),
            {gCodPV, std::max(0, n - 1)});
        // With fewer sales than the number asked for there is no row, and the empty text says that
        // nothing was chosen.
        return id.isNull() ? QString() : id.toString();
    };
    // The customer orders: the n-th, fulfilled or not ("mostra anche ordini
    // evasi" ticked).
    finestreDocumentiVendita().cercaOrdiniClienti = [this](db::Connection& c) {
        const int n = m_passo ? m_passo->valore.toInt() : 0;
        const QVariant id = c.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                    "TV_TIPODOC='C' ORDER BY TV_ID LIMIT 1 OFFSET ?"),
                                     {gCodPV, std::max(0, n - 1)});
        return id.isNull() ? QString() : id.toString();
    };
    // The document a credit note refers to, typed; "!no" cancels.
    dialoghiVendita().documentoNotaCredito = [this]() -> std::optional<QString> {
        if (!m_passo || m_passo->no) return std::nullopt;
        return QStringLiteral("Scontrino n. 1 del ") + Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    };
    // The tables window, as start-up installs it.
    finestreDocumentiVendita().mostraTavoli = [](frmVendita& vendita) { ristorante::frmKeys::mostra(vendita); };
    // The sales archive: the n-th document of the day selected in its list
    // and cancelled with its key.
    dialoghiVendita().vediVendite = [this](db::Connection& c) {
        const int n = m_passo ? m_passo->valore.toInt() : 0;
        // The number counts documents by ascending id in the database, whatever the order of the
        // list. The row is then looked up by that id, and a document the list does not show is
        // left alone.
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
            // The click goes to a point inside the viewport, so the row must be scrolled into
            // sight before its rectangle is read.
            w.LVVendite->scrollToItem(scelta);
            QTest::mouseClick(w.LVVendite->viewport(), Qt::LeftButton, {},
                              w.LVVendite->visualItemRect(scelta).center());
            if (w.cmdAnnullaDocumento->isEnabled()) {
                // Noted before the click because the click runs the whole cancellation. It records
                // that one was asked for, not that it succeeded; with the key disabled it stays
                // empty.
                m_annulloChiesto = id.toString();
                w.cmdAnnullaDocumento->click();
            }
        }
        w.cmdEsci->click();
    };
    // A window that comes up with nobody to answer it is closed and told.
    g.sorveglianza.setInterval(200);
    // A window is closed only when two ticks in a row find it on top, so a dialog answered by its
    // queued call has at least one full interval to go away. One that resists closing is reported
    // and tried again at the next tick.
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

// The timer stops first, so that it cannot act on a half-restored state. The voucher check is
// emptied rather than restored, since no earlier one was kept.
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

// Both message hooks end here. The low three bits of the flags select the set of buttons, and the
// others do not change the answer. The refusal mark of the step turns yes into no and ok into
// cancel.
int Cassiere::rispondi(const QString& testo, int pulsanti) {
    const bool no = m_passo && m_passo->no;
    int r = mb::OK;
    switch (pulsanti & 7) {
    case mb::OKCancel:
        r = no ? mb::Cancel : mb::OK;
        break;
    // Retry is never the answer here or in the retry and cancel box, so an operation that keeps
    // failing ends instead of asking again without end.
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
    // Indexed by the answer itself, so the order must follow the values of the mb constants: ok is
    // 1 and no is 7, with an unused place at 0.
    static const char* const kNomi[] = {"", "ok", "annulla", "interrompi", "riprova", "ignora", "sì", "no"};
    // Line breaks and runs of blanks become single blanks, which keeps a message on one line with
    // its answer behind it, as in "Confermi? [sì]".
    m_avvisi << testo.simplified() + QStringLiteral(" [") + QString::fromUtf8(kNomi[r]) + QLatin1Char(']');
    return r;
}

// A key that a person could not press, because it is hidden or disabled, is not clicked. True
// means that the click was made, not that the program accepted the operation.
bool Cassiere::clic(stMultiButton* tasto) {
    if (!tasto || !tasto->isVisible() || !tasto->isEnabled()) return false;
    tasto->click();
    return true;
}

void Cassiere::digitaTastiera(const QString& cifre) {
    // Without digits the input is left as it stands, so "CONTANTI" alone presses the payment key
    // on whatever is there.
    if (cifre.isEmpty()) return;
    // What a refused key left in the input is cleared first, as the cashier
    // clears it before typing.
    if (!m_f.txInput->text().isEmpty()) m_f.cmdKeyNum[11]->click();
    // Places 0 to 9 are the digits and 10 is the comma: "3,50" presses 3, 10, 5 and 0. Other
    // characters are skipped.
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
        // The text is deleted with a key and not with clear(), because Qt sends its textEdited
        // signal only for changes made by the user.
        nomi->setFocus();
        nomi->lineEdit()->selectAll();
        QTest::keyClick(nomi->lineEdit(), Qt::Key_Backspace);
    } else {
        // The list is read when the cashier opens it.
        QTest::mouseClick(nomi, Qt::LeftButton);
        // Opening was needed for the loading only. The customer is then sought as store|code in
        // the code list, and its row selects the name, so both lists must run in the same order.
        // An unknown code leaves the choice as it was.
        nomi->hidePopup();
        for (int i = 0; i < m_f.cbCodCli->count(); ++i)
            if (m_f.cbCodCli->itemText(i) == gCodPV + QLatin1Char('|') + codice) nomi->setCurrentIndex(i);
    }
    m_f.txInput->setFocus();
}

// The step is borrowed for the length of the call, and each way out sets the pointer back to null
// so that no hook reads it later. Messages and results are those of this key alone, while
// m_senzaRisposta goes on collecting from one key to the next.
bool Cassiere::premi(const Passo& p) {
    m_passo = &p;
    m_avvisi.clear();
    m_annulloChiesto.clear();
    m_piattoAltrove.clear();
    frmVendita& f = m_f;
    // The tables window covers the sales screen while it is shown: only its
    // own keys are within reach then, and only then.
    ristorante::frmKeys* tavoli = ristorante::frmKeys::istanza();
    const bool tavoliAperti = tavoli && tavoli->isVisible();
    // Refused on either mismatch: "T5" with the tables window closed, or "SUBTOTALE" with it open.
    if (p.tasto != T::AltraPostazione && p.delTavoli() != tavoliAperti) {
        m_passo = nullptr;
        return false;
    }
    if (p.tasto == T::Chiusura || p.tasto == T::Incassa || p.tasto == T::Differita) {
        // Reset here for the office keys; the other keys leave the last collected amount standing.
        m_incassato = 0;
        const bool fatto = !tavoliAperti && ufficio(p);
        // The waiting events run while the step is still set, so a message they raise gets this
        // step's answer. The same order is kept on the other ways out.
        QApplication::processEvents();
        m_passo = nullptr;
        return fatto;
    }
    if (tavoliAperti || p.tasto == T::AltraPostazione) {
        const bool premuto = premiTavoli(p, tavoli);
        QApplication::processEvents();
        m_passo = nullptr;
        return premuto;
    }
    // The cashier works on the till: the register's receipt window that came
    // up over it goes behind again.
    if (!f.isActiveWindow()) {
        f.activateWindow();
        // A failure is noted with the unanswered windows and the key is pressed all the same.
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
        // "#VINO" becomes 8001234000141; a value that is no test article is typed as it is, so
        // plain barcodes work too.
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
        // The order counts: the article has to be looked up, on leaving its box, before the
        // discount is typed. Selecting the old discount makes the new one replace it.
        f.txCodice->setFocus();
        f.txCodice->clear();
        QTest::keyClicks(f.txCodice, p.valore);
        f.txSconto->setFocus(); // leaving the code box looks the article up
        f.txSconto->selectAll();
        QTest::keyClicks(f.txSconto, p.dettaglio);
        // Sent to the code box although the focus is on the discount: keyClick delivers to the
        // widget it is given.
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
        // "BUONO7" presses the plain voucher key; its 7 is read from the step by the voucher
        // dialog's hook.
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
    case T::Ordine:
        premuto = clic(f.cmdCaricaOrdine);
        break;
    case T::NonFiscale:
        premuto = clic(f.cmdVNF);
        break;
    case T::NotaCredito:
        premuto = clic(f.cmdNotaCred);
        break;
    case T::ModoPacchetti:
        premuto = clic(f.cmdPacchetti);
        break;
    case T::Pacchetti:
        premuto = clic(f.cmdVediPacchetti);
        break;
    case T::UsaPacchetto: {
        // The row's tick box, then "utilizza selezionati".
        QTableWidget* g = f.iGridPacchetti;
        const int riga = p.valore.toInt() - 1;
        // Rows count from 1 in the step and from 0 in the grid. The tests run from left to right,
        // each one guarding the next: the row must exist before its cell is asked for, and the
        // cell before its flags. A row without a tick box cannot be used.
        premuto = f.frPacchetti->isVisible() && riga >= 0 && riga < g->rowCount() && g->item(riga, 0) &&
                  (g->item(riga, 0)->flags() & Qt::ItemIsUserCheckable);
        if (premuto) {
            g->item(riga, 0)->setCheckState(Qt::Checked);
            premuto = clic(f.cmdScarica);
        }
        break;
    }
    case T::EsciPacchetti:
        premuto = clic(f.cmdPacchettiAnnulla);
        break;
    case T::BuonoPasto:
        premuto = clic(f.stTot[6]);
        break;
    case T::TipoBuonoPasto: {
        // "PASTO0" presses the cancel key and "PASTO2" the second voucher, at place 1. A number
        // beyond the keys counts as a key out of reach.
        const int n = p.valore.toInt();
        premuto = n == 0 ? clic(f.cmdAnnulla)
                         : n <= static_cast<int>(f.cmdBuonoPasto.size()) &&
                               clic(f.cmdBuonoPasto[static_cast<size_t>(n - 1)]);
        break;
    }
    case T::Tavoli:
        premuto = clic(f.cmdTavoli);
        break;
    default:
        premuto = false;
    }
    QApplication::processEvents();
    m_passo = nullptr;
    return premuto;
}

// The window may be null for AltraPostazione, which is why that step is dealt with before anything
// is read from it. The other steps get here only with the window visible.
bool Cassiere::premiTavoli(const Passo& p, ristorante::frmKeys* w) {
    if (p.tasto == T::AltraPostazione) {
        // Pressing always counts as done; whether the dish was saved shows in m_piattoAltrove,
        // empty when it was not.
        m_piattoAltrove = altraPostazione(p.valore.toInt(), p.dettaglio);
        return true;
    }
    switch (p.tasto) {
    case T::Tavolo: {
        const int n = p.valore.toInt();
        // Tables count from 1. If a page held 20, table 25 would be at page 24 / 20 = 1 and key 24
        // % 20 = 4. The page is opened first because the same keys serve all pages.
        const int pagina = (n - 1) / ristorante::kTavoliPerPagina;
        if (n < 1 || !w->fraTavoli->isVisible() || !clic(w->cmdPag[static_cast<size_t>(pagina)])) return false;
        return clic(w->cmdKey[static_cast<size_t>((n - 1) % ristorante::kTavoliPerPagina)]);
    }
    case T::Comanda:
        return clic(w->cmdModificaComanda);
    case T::Piatto: {
        // The dish touched in the menu tree, its category opened first.
        if (!w->picModificaComanda->isVisible()) return false;
        QTreeWidgetItem* trovato = nullptr;
        // Categories hold the dishes one level down, and a dish carries K and its code as its
        // data. The search ends at the first category that has it.
        for (int c = 0; c < w->TV->topLevelItemCount() && !trovato; ++c) {
            QTreeWidgetItem* categoria = w->TV->topLevelItem(c);
            for (int i = 0; i < categoria->childCount(); ++i)
                if (categoria->child(i)->data(0, Qt::UserRole).toString() == QLatin1Char('K') + p.dettaglio) {
                    categoria->setExpanded(true);
                    trovato = categoria->child(i);
                }
        }
        if (!trovato) return false;
        w->TV->scrollToItem(trovato);
        // Lets the tree settle after the opening and the scrolling, so that the rectangle read
        // next is where the dish really is.
        QApplication::processEvents();
        QTest::mouseClick(w->TV->viewport(), Qt::LeftButton, {}, w->TV->visualItemRect(trovato).center());
        return true;
    }
    case T::Conto:
        return clic(w->cmdConto);
    case T::LiberaTavolo:
        return clic(w->cmdPagamento);
    case T::TornaVendita:
        return clic(w->cmdBackToVendite);
    default:
        return false;
    }
}

// The back office's keys, each on a connection of its own as its window
// keeps one: the Z of the day, a credit collected, a deferred invoice.
bool Cassiere::ufficio(const Passo& p) {
    db::Connection c;
    if (!db::ApriConnessione(c, gConnectionString)) return false;
    bool fatto = false;
    const QDate oggi = Clock::today();
    if (p.tasto == T::Chiusura) {
        ChiusuraCassa z(c, &m_f);
        // The closure runs from midnight today to midnight tomorrow.
        fatto = z.esegui(QDateTime(oggi, QTime()), QDateTime(oggi.addDays(1), QTime())) ==
                ChiusuraCassa::Esito::Registrata;
    } else if (p.tasto == T::Incassa) {
        // The n-th credit still owed, in the order it was made.
        QSqlQuery q(c.database());
        // "INCASSA:2" skips one credit. Paid ones and those of amount zero are not counted, so the
        // numbers shift after each collection.
        c.run(q,
              QStringLiteral("SELECT CA_ID, CA_CF_CODPV, CA_CLIENTE, CA_DOCUM, CA_IMPORTO FROM CASSA WHERE CA_CODPV=? "
                             "AND CA_TIPO='V' AND CA_PAGATO=0 AND CA_IMPORTO<>0 ORDER BY CA_ID LIMIT 1 OFFSET ?"),
              {gCodPV, std::max(0, p.valore.toInt() - 1)});
        if (q.next()) {
            const Currency importo = Currency::fromVariant(q.value(4));
            Credito credito;
            credito.id = q.value(0).toLongLong();
            credito.totale = 0; // CONTANTI
            credito.cfCodPV = q.value(1).toString();
            credito.cliente = q.value(2).toString();
            credito.documento = q.value(3).toString();
            credito.importo = Format(importo, QStringLiteral("0.00"));
            credito.scadenza = oggi;
            credito.pagato = true;
            // The row is discarded here, so its values are copied out before; the connection is
            // then free of the open query when the credit is saved.
            q.finish();
            const RisultatoCassa r = SalvaCredito(c, gCodPV, credito);
            fatto = r.esito == EsitoCassa::Fatto;
            if (fatto) m_incassato = importo.toDouble();
            else if (!r.errore.isEmpty())
                m_avvisi << r.errore + QStringLiteral(" [ok]");
        }
    } else if (p.tasto == T::Differita) {
        QList<QStringList> righe;
        // A customer with nothing to invoice gives false and no message, unlike an invoice that
        // was tried and reported something.
        if (CaricaDocumentiDaFatturare(c, gCodPV, gCodPV + QLatin1Char('|') + p.valore, DataInizioFatturazione(oggi),
                                       righe) &&
            !righe.isEmpty()) {
            // The first column of each row is the document's id. All of them go into a single
            // call, and so into one deferred invoice.
            QList<int64_t> ids;
            for (const QStringList& r : righe)
                ids << r.value(0).toLongLong();
            const RisultatoFattura r = EmettiFatturaDifferita(c, gCodPV, ids);
            fatto = r.esito == EsitoFattura::Emessa;
            if (!r.messaggio.isEmpty()) m_avvisi << r.messaggio.simplified() + QStringLiteral(" [ok]");
        }
    }
    c.close();
    return fatto;
}

QString Cassiere::altraPostazione(int tavolo, const QString& piatto) {
    // Another workstation: its own computer name, its own connection.
    db::Connection altra;
    if (!db::ApriConnessione(altra, gConnectionString)) return QString();
    const QString nome = db::NomeComputer();
    // The name holds for the whole process, so the till too would pass for the other workstation
    // until it is put back. That is why the RuntimeError is caught below and does not leave the
    // function.
    db::setComputerNameOverride(QStringLiteral("ALTRACASSA"));
    QString salvato;
    try {
        // The order is read as it stands saved, the dish is added at its end and the whole is
        // saved again under the table locks, as a second till would do it.
        ristorante::RichiestaSalvataggio r = leggiTavolo(altra, tavolo);
        r.righe.push_back(piattoSimulato(piatto));
        ristorante::Reparti reparti{};
        const ristorante::EsitoSalvataggio e = ristorante::SalvaDocumentoTavolo(
            altra, r, reparti, [](db::Connection& c) { return db::BloccaTabelle(c, ristorante::TabelleTavolo().split('|')); });
        if (e.esito == ristorante::Esito::Salvato) salvato = piatto;
    } catch (const RuntimeError& e) {
        m_avvisi << QStringLiteral("the other workstation: ") + e.description();
    }
    // If the earlier name was just the machine's own, the override is removed; otherwise an
    // override was already in force, and that one is set again.
    db::setComputerNameOverride(nome == QSysInfo::machineHostName().left(255).toUpper() ? QString() : nome);
    altra.close();
    return salvato;
}

} // namespace bn::test
