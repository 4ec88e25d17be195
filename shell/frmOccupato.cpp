#include "shell/frmOccupato.h"

#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/VbColor.h"
#include "widgets/WindowHelpers.h"
#include "widgets/stMultiButton.h"
#include "shell/ShellWidgets.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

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

void frmOccupato::mostraAvanzamento(bool annullabile) {
    if (!PB) {
        PB = new QProgressBar(this);
        PB->setObjectName(QStringLiteral("PB"));
        PB->setTextVisible(false);
        PB->setRange(0, 0);
        cmdAnnulla = new stMultiButton(this);
        cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
        cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
        connect(cmdAnnulla, &stMultiButton::Click, this, [this] {
            m_annullato = true;
            Label1->setText(Traduci(QStringLiteral("annullamento in corso")));
            cmdAnnulla->setEnabled(false);
        });
    }
    const int w = width();
    const int sotto = annullabile ? 44 : 0;
    setFixedSize(w, twipsToPixels(900) + 24 + sotto);
    Label1->move(Label1->x(), twipsToPixels(150));
    PB->setGeometry(20, twipsToPixels(150) + Label1->height() + 8, w - 40, 14);
    PB->show();
    cmdAnnulla->setGeometry((w - 110) / 2, PB->geometry().bottom() + 10, 110, 30);
    cmdAnnulla->setVisible(annullabile);
    Shape1->setGeometry(2, 2, w - 3, height() - 3);
    // A dialog shown modally holds every other window's input: the key
    // answers when the window belongs to it.
    QWidget* modale = QApplication::activeModalWidget();
    if (modale && modale != this && parentWidget() != modale && !isAncestorOf(modale)) {
        setParent(modale, windowFlags());
        show();
    }
    centra(*this, g_proprietario ? g_proprietario.data() : QApplication::activeWindow());
}

void frmOccupato::avanza(qint64 fatti, qint64 totale) {
    if (!PB) return;
    if (totale > 0) {
        PB->setRange(0, 1000);
        PB->setValue(static_cast<int>(std::min<qint64>(1000, fatti * 1000 / totale)));
    } else if (PB->maximum() != 0) {
        PB->setRange(0, 0);
    }
}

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

namespace {

// While a long work runs the owner's clicks go to the busy window only, and
// the keys typed meanwhile wait for the work to end: the work's own window
// stays as it was until then, and nothing typed ahead is lost.
class SoloOccupato : public QObject {
public:
    SoloOccupato() : m_modaleIniziale(QApplication::activeModalWidget()) {}
    ~SoloOccupato() override {
        for (auto& [destinatario, evento] : m_tasti)
            if (destinatario) QCoreApplication::postEvent(destinatario, evento.release());
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        bool tasto = false;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            tasto = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            break;
        case QEvent::Close:
            // Only the owner's own closing is held back; the program's goes on.
            if (!e->spontaneous()) return false;
            break;
        default:
            return false;
        }
        if (!e->spontaneous() && e->type() != QEvent::Shortcut) return false;
        // The busy window answers; so does a message the work shows on the
        // way (a dialog opened since it began).
        QWidget* modale = QApplication::activeModalWidget();
        for (QWidget* aperta : {static_cast<QWidget*>(g_finestra.data()),
                                modale != m_modaleIniziale.data() ? modale : nullptr}) {
            if (!aperta) continue;
            if (auto* widget = qobject_cast<QWidget*>(o); widget && (widget == aperta || aperta->isAncestorOf(widget)))
                return false;
            if (auto* finestra = qobject_cast<QWindow*>(o); finestra && finestra == aperta->windowHandle())
                return false;
        }
        if (tasto) m_tasti.emplace_back(QPointer<QObject>(o), std::unique_ptr<QEvent>(e->clone()));
        return true;
    }

private:
    QPointer<QWidget> m_modaleIniziale;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_tasti;
};

// Long works inside long works: the outermost holds the input and ends the
// busy state.
int g_lavoriAttivi = 0;

} // namespace

LavoroLungo::LavoroLungo(bool annullabile) : m_annullabile(annullabile) {
    MostraOccupato();
    if (g_lavoriAttivi++ == 0) {
        m_filtro = std::make_unique<SoloOccupato>();
        qApp->installEventFilter(m_filtro.get());
    }
    frmOccupato* o = finestraOccupato();
    if (!o) return;
    o->mostraAvanzamento(annullabile);
    // A window shown is drawn only once the display has mapped it: wait for
    // that (briefly), so that it is on screen before the work holds the
    // thread.
    QElapsedTimer attesa;
    attesa.start();
    while (o && !(o->windowHandle() && o->windowHandle()->isExposed()) && attesa.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!(o->windowHandle() && o->windowHandle()->isExposed())) QThread::msleep(2);
        o = finestraOccupato();
    }
    if (o) o->repaint();
}

LavoroLungo::~LavoroLungo() {
    if (m_filtro) qApp->removeEventFilter(m_filtro.get());
    if (--g_lavoriAttivi == 0) NascondiOccupato();
}

Avanzamento LavoroLungo::avanzamento() {
    return [this](qint64 fatti, qint64 totale) { return passo(fatti, totale); };
}

bool LavoroLungo::passo(qint64 fatti, qint64 totale) {
    if (frmOccupato* o = finestraOccupato()) m_annullato = m_annullato || (m_annullabile && o->annullato());
    if (m_annullato) return false;
    if (m_ultimo.isValid() && m_ultimo.elapsed() < 100) return true;
    aggiorna(fatti, totale);
    m_ultimo.start();
    return !m_annullato;
}

void LavoroLungo::aggiorna(qint64 fatti, qint64 totale) {
    if (frmOccupato* o = finestraOccupato()) o->avanza(fatti, totale);
    // The rest of the program is repainted; input reaches the busy window
    // only.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (frmOccupato* o = finestraOccupato()) m_annullato = m_annullato || (m_annullabile && o->annullato());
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
