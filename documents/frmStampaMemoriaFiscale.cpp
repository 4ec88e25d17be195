/*
 * Asks the fiscal register for prints of its electronic journal, or to stop one. The chosen kind,
 * held in m_tipo, decides which range boxes are on show and which request a print key sends.
 * scegliTipo is the single place that changes the kind and brings buttons and boxes into line with
 * it. The signal handlers keep each range in order while it is edited, and richiedi gathers the
 * ends of the range in use and passes them to RichiediMemoriaFiscale.
 */
#include "documents/frmStampaMemoriaFiscale.h"

#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "base/Clock.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "register/RegCassa.h"
#include "register/RegisterCommands.h"
#include "widgets/stMultiButton.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace bn {

namespace {

stMultiButton* pulsante(QWidget* parent, const char* nome, const char* testo, int x, int y, int w) {
    auto* b = new stMultiButton(parent);
    b->setObjectName(QLatin1String(nome));
    b->setCaption(QString::fromUtf8(testo));
    b->setGeometry(x, y, w, 34);
    return b;
}

// Builds the box and its two arrows as children of the same parent, so they are shown and hidden
// with it. The box starts at 1, which makes both ends of the closure range equal at first.
QLineEdit* numero(QWidget* parent, const char* nome, int x) {
    auto* t = new QLineEdit(QStringLiteral("1"), parent);
    t->setObjectName(QLatin1String(nome));
    t->setAlignment(Qt::AlignRight);
    t->setGeometry(x, 24, 70, 26);
    // The up-down beside the box steps the number, never below 1.
    for (int verso : {1, -1}) {
        auto* b = new QToolButton(parent);
        b->setArrowType(verso > 0 ? Qt::UpArrow : Qt::DownArrow);
        // Two arrows of 13 pixels, at 24 and 37, together match the 26 pixel height of the box.
        b->setGeometry(x + 72, verso > 0 ? 24 : 37, 18, 13);
        QObject::connect(b, &QToolButton::clicked, t, [t, verso] {
            // A fraction is rounded before the step: 7 goes to 8 or 6. From 1 the down arrow
            // reaches 0 and is put back to 1. The floor belongs to the arrows; typed text does not
            // pass through here.
            const double n = std::nearbyint(Val(t->text())) + verso;
            t->setText(QString::number(static_cast<int64_t>(n < 1 ? 1 : n)));
        });
    }
    return t;
}

} // namespace

frmStampaMemoriaFiscale::frmStampaMemoriaFiscale(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmStampaMemoriaFiscale"));
    setWindowTitle(QStringLiteral("Stampe del registro fiscale"));
    setFixedSize(520, 300);
    Label1 = new QLabel(QStringLiteral("Attenzione! Queste funzioni possono non essere supportati da alcuni modelli di "
                                       "registratore di cassa. Sono comunque abilitate solo sui registratori o "
                                       "stampanti fiscali con giornale elettronico."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(10, 8, 500, 48);
    // The order follows the values of Tipo, because the index is cast to that type when a button
    // is clicked.
    const char* const tipi[] = {"totale", "da data a data", "da n. chiusura a n. chiusura"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(tipi[i]), this);
        b->setObjectName(QStringLiteral("ckTipo_%1").arg(i));
        b->setCheckable(true);
        b->setGeometry(10, 62 + i * 38, 200, 34);
        connect(b, &QPushButton::clicked, this, [this, i] { scegliTipo(static_cast<Tipo>(i)); });
        ckTipo[static_cast<size_t>(i)] = b;
    }
    // The date boxes and the closure boxes take up the same rectangle; scegliTipo shows at most
    // one of the two.
    picDate = new QWidget(this);
    picDate->setObjectName(QStringLiteral("picDate"));
    picDate->setGeometry(220, 62, 290, 60);
    picNumeri = new QWidget(this);
    picNumeri->setObjectName(QStringLiteral("picNumeri"));
    picNumeri->setGeometry(220, 62, 290, 60);
    // Both dates start from this one value, so the range is in order before the handlers are
    // connected.
    const QDate oggi = Clock::now().date();
    const auto data = [&](const char* nome, const char* etichetta, int x) {
        (new QLabel(QString::fromUtf8(etichetta), picDate))->setGeometry(x, 2, 120, 20);
        auto* d = new QDateEdit(oggi, picDate);
        d->setObjectName(QLatin1String(nome));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setGeometry(x, 24, 120, 26);
        return d;
    };
    dpDaData = data("dpDaData", "da data", 0);
    dpAData = data("dpAData", "a data", 145);
    (new QLabel(QStringLiteral("da n. chiusura"), picNumeri))->setGeometry(0, 2, 120, 20);
    (new QLabel(QStringLiteral("a n. chiusura"), picNumeri))->setGeometry(145, 2, 120, 20);
    txDaChiusura = numero(picNumeri, "txDaChiusura", 0);
    txAChiusura = numero(picNumeri, "txAChiusura", 145);
    cmdStampaTotale = pulsante(this, "cmdStampaTotale", "stampa dettaglio completo", 220, 140, 140);
    cmdStampaChiusure = pulsante(this, "cmdStampaChiusure", "stampa solo chiusure", 370, 140, 140);
    cmdInterrompiStampa = pulsante(this, "cmdInterrompiStampa", "interrompi stampa in corso", 220, 190, 290);
    cmdEsci = pulsante(this, "cmdEsci", "esci", 410, 250, 100);

    // The ranges stay in order whichever end moves.
    connect(dpDaData, &QDateEdit::dateChanged, this, [this] {
        // The other end is pulled along. With 10 May to 12 May, moving the start to 15 May makes
        // the end 15 May; its own handler then finds equal dates and stops, so the two do not
        // chase each other.
        if (dpDaData->date() > dpAData->date()) dpAData->setDate(dpDaData->date());
    });
    connect(dpAData, &QDateEdit::dateChanged, this, [this] {
        if (dpDaData->date() > dpAData->date()) dpDaData->setDate(dpAData->date());
    });
    connect(txDaChiusura, &QLineEdit::textChanged, this, [this] {
        // Runs at each change of the text, typed or stepped by an arrow. With 1 and 5, making the
        // first box 12 copies "12" to the second, whose handler then sees equal numbers and does
        // nothing.
        if (Val(txDaChiusura->text()) > Val(txAChiusura->text())) txAChiusura->setText(txDaChiusura->text());
    });
    connect(txAChiusura, &QLineEdit::textChanged, this, [this] {
        if (Val(txAChiusura->text()) < Val(txDaChiusura->text())) txDaChiusura->setText(txAChiusura->text());
    });

    // The full print uses a different code for dates and for closures.
    connect(cmdStampaTotale, &stMultiButton::Click, this, [this] {
        // No request of the drivers means the whole journal: "totale" asks
        // for nothing rather than a full print of a range nobody chose.
        if (m_tipo == DaDataAData) richiedi(6, true, false);
        else if (m_tipo == DaChiusuraAChiusura) richiedi(5, false, true);
    });
    // Here one code serves both kinds, and the range that is filled in tells them apart.
    connect(cmdStampaChiusure, &stMultiButton::Click, this, [this] {
        if (m_tipo == DaDataAData) richiedi(2, true, false);
        else if (m_tipo == DaChiusuraAChiusura) richiedi(2, false, true);
    });
    // Stopping a print needs no range, so both pairs go out as zero.
    connect(cmdInterrompiStampa, &stMultiButton::Click, this, [this] { richiedi(0, false, false); });
    connect(cmdEsci, &stMultiButton::Click, this, [this] { close(); });

    ImpostaStileForm(*this);
    // Called after the general styling, so the colours of the chosen button are set last. It is
    // needed even though m_tipo already has this value, because it also sets which boxes are
    // visible.
    scegliTipo(DaDataAData);
}

void frmStampaMemoriaFiscale::scegliTipo(Tipo t) {
    m_tipo = t;
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = ckTipo[static_cast<size_t>(i)];
        const bool scelto = i == t;
        // A checkable button toggles itself when clicked, so clicking the chosen one would release
        // it; this puts it back. setChecked does not emit clicked, so the handler is not entered
        // again.
        b->setChecked(scelto);
        const QColor fondo = scelto ? QColor(Qt::white) : vbColor(gColButtons);
        const QColor testo = scelto ? QColor(Qt::black) : vbColor(gColTextFore);
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                             .arg(fondo.name(), testo.name()));
    }
    cmdStampaChiusure->setVisible(t != Totale);
    picDate->setVisible(t == DaDataAData);
    picNumeri->setVisible(t == DaChiusuraAChiusura);
}

int32_t frmStampaMemoriaFiscale::numeroChiusura(const QString& testo) {
    // Halves go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(Val(testo)));
}

// A pair not in use is sent as dataZero() or 0. For the full print of closures 3 to 8 the call is
// richiedi(5, false, true), which sends code 5, two zero dates, 3 and 8. Dates go out at midnight,
// the end date too, so they name days and not moments.
void frmStampaMemoriaFiscale::richiedi(int32_t codice, bool perData, bool perNumero) {
    QDateTime da = perData ? QDateTime(dpDaData->date(), QTime(0, 0)) : dataZero();
    QDateTime a = perData ? QDateTime(dpAData->date(), QTime(0, 0)) : dataZero();
    int32_t daN = perNumero ? numeroChiusura(txDaChiusura->text()) : 0;
    int32_t aN = perNumero ? numeroChiusura(txAChiusura->text()) : 0;
    RichiediMemoriaFiscale(codice, da, a, daN, aN);
}

} // namespace bn
