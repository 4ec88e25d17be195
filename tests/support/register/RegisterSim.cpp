// The separate register program, simulated for the tests. It watches a
// data folder for SCONTR<n>.TXT, takes each file (keeping a copy when asked)
// and answers as the command line says:
//   --answer ok      lastsco<n>.txt with closure and receipt number (and,
//                    with --result, RESULT<n>.res with result 0)
//   --answer error   with --result: RESULT<n>.res with the error code and
//                    text, after a lastsco<n>.txt that still names the
//                    previous receipt; without it: nothing
//   --answer silent  takes the file and answers nothing
//   --delay <ms>     answers that much later (a late answer)
// Answer files are written under a temporary name and renamed, lastsco
// before RESULT. It ends after --documents files, or after --lifetime ms.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {

// main sets every field from the command line, so the defaults that count are those given to the
// parser's options; these repeat them.
struct Options {
    QString data;
    QString archive;
    int registerNumber = 1;
    QString answer = QStringLiteral("ok");
    int delay = 0;
    bool result = false;
    int closure = 1;
    int receipt = 1;
    QString serial = QStringLiteral("--");
    int errorCode = 3;
    QString errorText = QStringLiteral("Carta esaurita");
    int documents = 1;
};

// A reader polling the folder never sees half a file under the final name. Returns false when
// opening, writing or renaming fails; after a short write the old file at path is still there.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written) return false;
    // QFile::rename does not overwrite, so an old answer has to go first; for a moment there is no
    // file at path.
    QFile::remove(path);
    return QFile::rename(temporary, path);
}

// Compares without regard to case, so scontr1.txt is found on a case-sensitive file system too,
// and returns the path as spelled on disk. The whole name must match, which leaves out
// SCONTR1.TXT.tmp. Empty when there is no such file.
QString pending(const Options& o) {
    const QString name = QStringLiteral("SCONTR%1.TXT").arg(o.registerNumber);
    const QDir dir(o.data);
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return {};
}

// Line 1 of lastsco<n>.txt: closure and receipt number, 4 digits each.
QByteArray numbers(int closure, int receipt) {
    // %04d pads but does not cut: closure 1 and receipt 12 give 00010012, while a number over 9999
    // would lengthen the line.
    return QString::asprintf("%04d%04d\r\n", closure, receipt).toLatin1();
}

// silent, error without --result and any unknown kind match neither branch and write nothing.
void answer(const Options& o, int receipt) {
    const QDir dir(o.data);
    const QString lastsco = dir.filePath(QStringLiteral("lastsco%1.txt").arg(o.registerNumber));
    const QString result = dir.filePath(QStringLiteral("RESULT%1.res").arg(o.registerNumber));
    const QByteArray serial = o.serial.toLatin1() + "\r\n";
    if (o.answer == QLatin1String("ok")) {
        writeAtomically(lastsco, numbers(o.closure, receipt) + serial);
        if (o.result) writeAtomically(result, "RESULT\r\nESITO: 0\r\n");
    } else if (o.answer == QLatin1String("error") && o.result) {
        // With the default numbers this line is 00010000, receipt 0, so a reader can see that the
        // receipt number has not moved on.
        writeAtomically(lastsco, numbers(o.closure, receipt - 1) + serial);
        writeAtomically(result, QByteArray("RESULT\r\nESITO: ") + QByteArray::number(o.errorCode) + "\r\n" +
                                    o.errorText.toLatin1() + "\r\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("data folder"),
                                  QStringLiteral("folder"));
    const QCommandLineOption archive(QStringLiteral("archive"), QStringLiteral("copies of the taken files"),
                                     QStringLiteral("folder"));
    const QCommandLineOption reg(QStringLiteral("register"), QStringLiteral("register number"),
                                 QStringLiteral("n"), "1");
    const QCommandLineOption ans(QStringLiteral("answer"), QStringLiteral("ok, error or silent"),
                                 QStringLiteral("kind"), QStringLiteral("ok"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("answer delay"),
                                   QStringLiteral("ms"), "0");
    const QCommandLineOption result(QStringLiteral("result"), QStringLiteral("write RESULT<n>.res too"));
    const QCommandLineOption closure(QStringLiteral("closure"), QStringLiteral("closure number"),
                                     QStringLiteral("n"), "1");
    const QCommandLineOption receipt(QStringLiteral("receipt"), QStringLiteral("first receipt number"),
                                     QStringLiteral("n"), "1");
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("serial number line"),
                                    QStringLiteral("text"), QStringLiteral("--"));
    const QCommandLineOption code(QStringLiteral("error-code"), QStringLiteral("error result code"),
                                  QStringLiteral("n"), "3");
    const QCommandLineOption text(QStringLiteral("error-text"), QStringLiteral("error text"),
                                  QStringLiteral("text"), QStringLiteral("Carta esaurita"));
    const QCommandLineOption documents(QStringLiteral("documents"), QStringLiteral("files to take"),
                                       QStringLiteral("n"), "1");
    const QCommandLineOption lifetime(QStringLiteral("lifetime"), QStringLiteral("longest run"),
                                      QStringLiteral("ms"), "20000");
    parser.addOptions(
        {data, archive, reg, ans, delay, result, closure, receipt, serial, code, text, documents, lifetime});
    parser.process(app);

    Options o;
    o.data = parser.value(data);
    o.archive = parser.value(archive);
    o.registerNumber = parser.value(reg).toInt();
    o.answer = parser.value(ans);
    o.delay = parser.value(delay).toInt();
    o.result = parser.isSet(result);
    o.closure = parser.value(closure).toInt();
    o.receipt = parser.value(receipt).toInt();
    o.serial = parser.value(serial);
    o.errorCode = parser.value(code).toInt();
    o.errorText = parser.value(text);
    o.documents = parser.value(documents).toInt();
    if (o.data.isEmpty()) {
        std::fprintf(stderr, "--data is required\n");
        return 2;
    }

    int taken = 0;
    int answered = 0;
    QTimer poll;
    // Runs at each tick and takes at most one file. Once --documents files are taken it does
    // nothing more, but the event loop goes on so that delayed answers can still be written.
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (taken >= o.documents) return;
        const QString path = pending(o);
        if (path.isEmpty()) return;
        QFile file(path);
        // A file that cannot be opened is tried again at the next tick.
        if (!file.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = file.readAll();
        file.close();
        // Removed before the taken line is printed, so whoever reads that line can put the next
        // file under the same name.
        QFile::remove(path);
        ++taken;
        // The count keeps the copies apart: the second file of register 1 becomes SCONTR1-2.TXT.
        if (!o.archive.isEmpty())
            writeAtomically(
                QDir(o.archive).filePath(QStringLiteral("SCONTR%1-%2.TXT").arg(o.registerNumber).arg(taken)),
                bytes);
        std::printf("taken %d\n", taken);
        // stdout is usually fully buffered into a pipe; without the flush the line could arrive
        // only at exit.
        std::fflush(stdout);
        // Worked out now and captured by value, because taken may have grown by the time a delayed
        // answer runs. With --receipt 7 the second file gets 7 + 2 - 1 = 8.
        const int receiptNumber = o.receipt + taken - 1;
        QTimer::singleShot(o.delay, &app, [&o, &answered, &app, receiptNumber] {
            answer(o, receiptNumber);
            // answered is counted apart from taken, so the last file taken does not end the
            // program while its answer still waits for the delay.
            if (++answered >= o.documents) app.quit();
        });
    });
    poll.start(20);
    // An answer whose delay ends after the lifetime is not written. With --documents 0 this is the
    // only way out. Both ways out make exec return 0, so the exit code does not tell them apart.
    QTimer::singleShot(parser.value(lifetime).toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
