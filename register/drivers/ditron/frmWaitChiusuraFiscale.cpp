/*
 * Builds the window that asks the cashier to wait, and a guard object that keeps it and the wait
 * pointer on screen for as long as it lives. The guard must be created before the long operation,
 * because it paints the window at once without waiting for the event loop.
 */
#include "register/drivers/ditron/frmWaitChiusuraFiscale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace bn {

frmWaitChiusuraFiscale::frmWaitChiusuraFiscale(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmWaitChiusuraFiscale"));
    setWindowTitle(QStringLiteral("Tillbox2"));
    // A title but no buttons on it, and no entry in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // The labels are children of the window and are destroyed with it.
    const auto etichetta = [this](const char* nome, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(QString::fromLatin1(nome));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    };
    Label1 = etichetta("Label1", QStringLiteral("CHIUSURA FISCALE IN CORSO"));
    Label2 = etichetta(
        "Label2",
        QStringLiteral("Con i nuovi Registratori Telematici l'operazione potrebbe richiedere molti minuti"));
    Label3 = etichetta(
        "Label3",
        QStringLiteral("Non effettuare operazioni sul registratore di cassa, non chiudere Tillbox2"));
    QFont grassetto = Label3->font();
    grassetto.setBold(true);
    Label3->setFont(grassetto);
    QPalette rosso = Label3->palette();
    rosso.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(rosso);
    QFont titolo = Label1->font();
    titolo.setBold(true);
    titolo.setPointSizeF(titolo.pointSizeF() * 1.4);
    Label1->setFont(titolo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    // The width is fixed before adjustSize, so the height is worked out for texts wrapped at that
    // width.
    setFixedWidth(480);
    adjustSize();
}

AttesaRegistratore::AttesaRegistratore(const QString& riga1, const QString& riga2) {
    // Widgets need a QApplication; with none, or with a console application object, the members
    // keep their defaults and the destructor has nothing to undo.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    try {
        m_finestra = new frmWaitChiusuraFiscale();
        if (!riga1.isEmpty()) m_finestra->Label1->setText(riga1);
        if (!riga2.isEmpty()) m_finestra->Label2->setText(riga2);
        m_finestra->adjustSize();
        if (const QScreen* schermo = QGuiApplication::primaryScreen())
            m_finestra->move(schermo->availableGeometry().center() - m_finestra->rect().center());
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // Set only once the pointer has been pushed: Qt keeps override cursors on a stack, and a
        // restore without its push would remove one set elsewhere.
        m_cursore = true;
        m_finestra->show();
        m_finestra->raise();
        // Drawn now: the operation that follows keeps the thread busy.
        m_finestra->repaint();
    } catch (...) {
    }
}

// Also cleans up after a construction that failed halfway, since the exception is swallowed there
// and the object still counts as built. The window has no parent, so it is deleted here.
AttesaRegistratore::~AttesaRegistratore() {
    if (m_cursore) QApplication::restoreOverrideCursor();
    delete m_finestra;
}

} // namespace bn
