#include "shell/frmOccupato.h"

#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/VbColor.h"
#include "widgets/WindowHelpers.h"
#include "shell/ShellWidgets.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

namespace bn {
namespace {

constexpr int32_t kColoreCornice = 8400944; // dark blue: red 48, green 48, blue 128

QPointer<frmOccupato> g_finestra;
QPointer<QWidget> g_proprietario;

void centra(QWidget& w, const QWidget* owner) {
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) w.move(area.center() - w.rect().center());
}

void mostra() {
    if (g_finestra) return;
    QWidget* owner = g_proprietario ? g_proprietario.data() : QApplication::activeWindow();
    g_finestra = new frmOccupato(owner);
}

void nascondi() {
    delete g_finestra.data();
}

} // namespace

frmOccupato::frmOccupato(QWidget* owner) : QWidget(nullptr) {
    setObjectName(QStringLiteral("frmOccupato"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setFixedSize(twipsToPixels(4680), twipsToPixels(900));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(600, 270, 3525, 375));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(shellFont(QStringLiteral("Arial"), 14.25));

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(twipsRect(30, 30, 4635, 855));
    Shape1->setFrameShape(QFrame::NoFrame);
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape1->lower();

    Label1->setText(Traduci(QStringLiteral("elaborazione in corso")));
    ImpostaStileForm(*this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vbColor(gColWindow));
    setPalette(pal);
    // The shape draws its dark blue edge over its own filling.
    Shape1->installEventFilter(this);
    centra(*this, owner);
    // Shown at once and drawn before the work that follows keeps the
    // thread busy; failures here are no reason to stop that work.
    try {
        show();
        repaint();
        SempreInPrimoPiano(this, true);
    } catch (...) {
    }
}

frmOccupato::~frmOccupato() = default;

bool frmOccupato::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Shape1 && event->type() == QEvent::Paint) {
        // The frame along the edge, two pixels wide.
        QPainter p(Shape1);
        QPen pen(vbColor(kColoreCornice));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawRect(Shape1->rect().adjusted(1, 1, -1, -1));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void InstallaFinestraOccupato() {
    setBusyWindowHook({&mostra, &nascondi});
}

frmOccupato* finestraOccupato() {
    return g_finestra.data();
}

bool OccupatoVisibile() {
    return g_finestra && g_finestra->isVisible();
}

void impostaProprietarioOccupato(QWidget* owner) {
    g_proprietario = owner;
}

frmProgress::frmProgress(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(QApplication::windowIcon());
    setFixedSize(twipsToPixels(4680), twipsToPixels(750));
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setGeometry(twipsRect(180, 210, 4275, 345));
    setWindowTitle(Traduci(QStringLiteral("progresso importazione")));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ImpostaStileForm(*this);
    SempreInPrimoPiano(this, true);
}

} // namespace bn
