/*
 * Draws the splash window and fills in its texts. The constructor creates the labels, then
 * Form_Load sets the fixed texts and the logo; version and credits stay empty until preparaAvvio
 * is called, so a caller that wants them shown has to call it first. paintEvent draws the
 * background from the colour scheme, and a click on the site label travels through eventFilter to
 * Label4_Click, which asks the system to open the address.
 */
#include "shell/frmSplash.h"

#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/Clock.h"
#include "base/VbColor.h"
#include "shell/ShellWidgets.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

namespace bn {
namespace {

QLabel* etichetta(QWidget* parent, const QString& name, QRect geometry, const QFont& font,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setFont(font);
    l->setAlignment(align);
    return l;
}

} // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(twipsToPixels(7200), twipsToPixels(4500));

    const QString arial = QStringLiteral("Arial");
    imgLogo =
        etichetta(this, QStringLiteral("imgLogo"), twipsRect(4800, 300, 2100, 1500), shellFont(arial, 8));
    // The picture is stretched to the label's 2100 by 1500 twips, whatever its own size or
    // proportions.
    imgLogo->setScaledContents(true);
    lbVersion = etichetta(this, QStringLiteral("lbVersion"), twipsRect(300, 1500, 4200, 360),
                          shellFont(arial, 12, true));
    Label1[0] =
        etichetta(this, QStringLiteral("Label1_0"), twipsRect(300, 1900, 4200, 300), shellFont(arial, 10));
    Label1[1] =
        etichetta(this, QStringLiteral("Label1_1"), twipsRect(300, 2200, 4200, 300), shellFont(arial, 10));
    Label2 = etichetta(this, QStringLiteral("Label2"), twipsRect(300, 2550, 6600, 300), shellFont(arial, 9));
    Label3 = etichetta(this, QStringLiteral("Label3"), twipsRect(300, 2880, 6600, 300), shellFont(arial, 9));
    // The step of 255 twips equals the height of a line, so the lines touch without overlapping:
    // tops at 3240, 3495 and 3750.
    for (size_t i = 0; i < lblNota.size(); ++i)
        lblNota[i] =
            etichetta(this, QStringLiteral("lblNota_%1").arg(i),
                      twipsRect(300, 3240 + static_cast<int>(i) * 255, 6600, 255), shellFont(arial, 7.5));
    // The lambda is called on the spot, so that an underlined font can be passed as a plain
    // argument.
    Label4 = etichetta(this, QStringLiteral("Label4"), twipsRect(300, 4080, 6600, 300), [&] {
        QFont f = shellFont(arial, 9, true);
        f.setUnderline(true);
        return f;
    }());
    Label4->setCursor(Qt::PointingHandCursor);
    // QLabel has no signal for a plain click, so the window watches the label's events instead.
    Label4->installEventFilter(this);

    auto* titolo = etichetta(this, QStringLiteral("lblTitolo"), twipsRect(300, 360, 4400, 900),
                             shellFont(arial, 36, true));
    titolo->setText(QStringLiteral("Banconova"));

    QPalette pal = palette();
    // Child labels inherit this palette, so one setting colours their text.
    pal.setColor(QPalette::WindowText, vbColor(gColTextOnWindow));
    setPalette(pal);

    // Writes into the labels, so it must come after all of them have been created.
    Form_Load();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmSplash::~frmSplash() = default;

void frmSplash::Form_Load() {
    Label2->setText(Traduci(testoSistemi()));
    lblNota[0]->setText(
        Traduci(QStringLiteral("Questo programma è tutelato dalle leggi sul diritto d'autore.")));
    lblNota[1]->setText(
        Traduci(QStringLiteral("La riproduzione o la distribuzione non autorizzata, anche parziale,")));
    lblNota[2]->setText(Traduci(QStringLiteral("è perseguibile civilmente e penalmente.")));
    Label4->setText(sitoWeb());
    const QString logo = trovaFile(gDataPath, QStringLiteral("logoriv.gif"));
    // Without such a file the label stays empty and the window is shown without a logo.
    if (QFileInfo(logo).isFile()) {
        QPixmap picture;
        // A logo that cannot be read is left out like a missing one.
        if (picture.load(logo)) imgLogo->setPixmap(picture);
    }
}

QString frmSplash::testoSistemi() {
    return QStringLiteral("per Linux, con database SQLite o server PostgreSQL");
}

QString frmSplash::sitoWeb() {
    return QStringLiteral("www.banconova.example");
}

// The numbers are joined without padding: 2, 5 and 13 give "2.5.13" after the translated word.
QString frmSplash::testoVersione(int major, int minor, int revision) {
    return Traduci(QStringLiteral("Versione")) + QLatin1Char(' ') + QString::number(major) +
           QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') + QString::number(revision);
}

QString frmSplash::testoCrediti(int anno) {
    return QStringLiteral("© Banconova 2004-") + QString::number(anno);
}

// The closing year of the credits comes from Clock, not from a constant, so it moves on with the
// date.
void frmSplash::preparaAvvio(int major, int minor, int revision) {
    lbVersion->setText(testoVersione(major, minor, revision));
    Label3->setText(testoCrediti(Clock::today().year()));
    Label1[0]->clear();
    Label1[1]->clear();
}

// Returning true ends the handling of the release; everything else goes on to QWidget, so the
// label keeps its normal behaviour.
bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
        Label4_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// fromUserInput turns the bare host name shown in the label into a full URL with a scheme, so the
// label's text is also the link's target.
void frmSplash::Label4_Click() {
    // Nothing to tell when the system cannot open it.
    QDesktopServices::openUrl(QUrl::fromUserInput(Label4->text()));
}

void frmSplash::paintEvent(QPaintEvent*) {
    // The design's background: the window colours of the scheme, darkening
    // downwards, with a frame.
    QPainter p(this);
    // Spans the present height, so the darkest shade falls on the bottom edge.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, vbColor(gColWindow).lighter(115));
    g.setColorAt(1, vbColor(gColWindowEvid).darker(130));
    p.fillRect(rect(), g);
    // The pen is 2 pixels wide and centred on its line, so the rectangle is drawn one pixel in to
    // keep the frame from being cut off at the window's edge.
    p.setPen(QPen(vbColor(gColWindowEvid).darker(160), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

} // namespace bn
