// A window with one text field, typed into by the on-screen keyboard in the
// tests. It reports every change of the text on its standard output
// ("TEXT:<text>") and takes commands on its standard input: "GRAB <file>"
// saves the whole screen, "COVER" spreads the window over the whole screen
// on top of the others, "QUIT" ends it.
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("target"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    window.setGeometry(100, 100, 400, 80);
    QObject::connect(field, &QLineEdit::textChanged,
                     [](const QString& text) { say(QStringLiteral("TEXT:") + text); });
    window.show();
    window.activateWindow();
    field->setFocus();

    // Ready once the window holds the focus. Without a window manager the X
    // server's focus otherwise follows the pointer, and the keys the keyboard
    // sends would go to the keyboard's own window; on a loaded machine the
    // first request can be lost, so it is repeated (and, after a long while,
    // ready is said anyway so the test reports what it sees).
    auto* poll = new QTimer(&app);
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (window.isActiveWindow() || ++tries > 600) {
            poll->stop();
            say(QStringLiteral("READY"));
        } else if (tries % 10 == 0) {
            window.activateWindow();
            field->setFocus();
        }
    });
    poll->start(50);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        const QStringList lines = QString::fromUtf8(buffer, static_cast<int>(n)).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("GRAB "))) {
                const QPixmap shot = window.screen()->grabWindow(0);
                say(shot.save(line.mid(5).trimmed()) ? QStringLiteral("GRABBED")
                                                     : QStringLiteral("GRAB FAILED"));
            } else if (line.trimmed() == QLatin1String("COVER")) {
                // Over the whole screen and on top, as a main window that
                // takes the front where no window manager keeps the order.
                window.setGeometry(window.screen()->geometry());
                window.raise();
                say(QStringLiteral("COVERED"));
            } else if (line.trimmed() == QLatin1String("QUIT")) {
                app.quit();
            }
        }
    });
    return app.exec();
}
