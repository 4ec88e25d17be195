#include "register/drivers/demo/frmScontrinoDemo.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace bn {

namespace {
QPointer<frmScontrinoDemo>& finestra() {
    static QPointer<frmScontrinoDemo> w;
    return w;
}
} // namespace

frmScontrinoDemo::frmScontrinoDemo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmScontrinoDemo"));
    setWindowTitle(QStringLiteral("Registratore simulato"));
    txtScontrino = new QTextEdit(this);
    txtScontrino->setObjectName(QStringLiteral("txtScontrino"));
    txtScontrino->setReadOnly(true);
    txtScontrino->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(txtScontrino);
    // Without a window manager the window has no frame to close it by; the
    // next receipt shows it again.
    cmdChiudi = new QPushButton(QStringLiteral("chiudi"), this);
    cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    connect(cmdChiudi, &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(cmdChiudi, 0, Qt::AlignRight);
    resize(360, 520);
}

frmScontrinoDemo& frmScontrinoDemo::istanza() {
    if (!finestra()) {
        finestra() = new frmScontrinoDemo();
        // The window lives until the program ends its event loop.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, finestra().data(),
                         [] { delete finestra().data(); });
    }
    return *finestra();
}

bool frmScontrinoDemo::caricato() {
    return !finestra().isNull();
}

void frmScontrinoDemo::StampaRiga(const QString& Testo, bool tBold) {
    // A paper roll only grows at its end: a click in the receipts (to scroll
    // or select) moves the view's cursor, never where the next line goes.
    QTextCursor cursor(txtScontrino->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontWeight(tBold ? QFont::Bold : QFont::Normal);
    cursor.insertText(QStringLiteral(" ") + Testo, format);
    cursor.insertBlock();
    // The view follows the last line printed.
    txtScontrino->moveCursor(QTextCursor::End);
    txtScontrino->ensureCursorVisible();
    QScrollBar* barra = txtScontrino->verticalScrollBar();
    barra->setValue(barra->maximum());
}

QStringList frmScontrinoDemo::righe() const {
    QStringList lines = txtScontrino->toPlainText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void frmScontrinoDemo::pulisci() {
    txtScontrino->clear();
}

} // namespace bn
