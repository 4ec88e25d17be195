#include "register/drivers/demo/frmScontrinoDemo.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QPushButton>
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
    QTextCursor cursor = txtScontrino->textCursor();
    QTextCharFormat format;
    format.setFontWeight(tBold ? QFont::Bold : QFont::Normal);
    cursor.insertText(QStringLiteral(" ") + Testo, format);
    cursor.insertBlock();
    txtScontrino->setTextCursor(cursor);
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
