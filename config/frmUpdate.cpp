/*
 * Compares the running program with the copy in a server folder and, on request, starts the
 * updater found there. CheckNewServerVersion needs both the executable and a readable version file
 * in that folder before it compares numbers; RunInstallFromServer does not repeat that check, so
 * the caller decides when to install. Process start, shutdown and the running version go through
 * the one shared object returned by serviziAggiornamento(). The dialog at the end stands apart
 * from this path: it merely shows and stores the start-up check setting.
 */
#include "config/frmUpdate.h"

#include "components/avvisora/clsMSGs.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/Translation.h"
#include "db/schema/AggiornaDatabase.h"
#include "shell/ShellWidgets.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

namespace bn {
namespace {

const QString kApp = QStringLiteral("Banconova");

void separatore(QString& cartella) {
    if (!cartella.endsWith(QLatin1Char('/'))) cartella += QLatin1Char('/');
}

// Name of the running executable without its folder. The server copy is looked up under this same
// name, so a renamed local program finds no match there.
QString nomeProgramma() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

// One object for the whole process, built on the first call and returned by reference, so a
// replaced function stays in force for later callers. The shutdown is queued: the windows close
// from the event loop, after the code that asked for it has returned.
ServiziAggiornamento& serviziAggiornamento() {
    static ServiziAggiornamento s{
        [](const QString& programma, const QStringList& argomenti) {
            return QProcess::startDetached(programma, argomenti);
        },
        // Closing the windows closes the main one, whose closing releases
        // the table locks and makes the emergency copy before the exit.
        [] { QMetaObject::invokeMethod(qApp, &QApplication::closeAllWindows, Qt::QueuedConnection); },
        {}};
    return s;
}

// Resets the result first, so a return of 2 leaves all eight texts empty. Just the first line of
// the version file counts, up to 100 bytes, and a blank one is treated like a missing file.
int ReadVersionStrings(const QString& programma, VersionStrings& out) {
    out = VersionStrings();
    QFile f(QFileInfo(programma).absolutePath() + QLatin1Char('/') + kFileVersione);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QString v = QString::fromUtf8(f.readLine(100)).trimmed();
    if (v.isEmpty()) return 2;
    out.testi[2] = v;
    out.testi[6] = kApp;
    out.testi[7] = v;
    return 1;
}

// Parts are compared as numbers, not as text: "2.10.0" is higher than 2.9.5 because 10 > 9 settles
// it at the minor part. Equal versions give false, and a part that is not a number counts as 0.
bool versionePiuAlta(const QString& fileVersion, int major, int minor, int revision) {
    const QStringList p = fileVersion.split(QLatin1Char('.'));
    const auto parte = [&p](int i) { return i < p.size() ? p.at(i).trimmed().toInt() : 0; };
    const int a = parte(0), b = parte(1), c = parte(2);
    if (a != major) return a > major;
    if (b != minor) return b > minor;
    return c > revision;
}

// A hidden file counts as absent, and so does a folder of that name.
bool IsExeOnServer(QString& cartella) {
    separatore(cartella);
    const QFileInfo f(cartella + nomeProgramma());
    return f.isFile() && !f.isHidden();
}

bool CheckNewServerVersion(QString& cartella) {
    separatore(cartella);
    if (!IsExeOnServer(cartella)) return false;
    VersionStrings v;
    if (ReadVersionStrings(cartella + nomeProgramma(), v) == 2) return false;
    QList<int> c;
    if (serviziAggiornamento().versioneCorrente) {
        c = serviziAggiornamento().versioneCorrente();
    } else {
        const db::ProgramVersion p = db::currentProgramVersion();
        c = {p.major, p.minor, p.revision};
    }
    // Pads a short list so that the three reads below stay in range: {3} becomes 3, 0, 0.
    while (c.size() < 3)
        c << 0;
    return versionePiuAlta(v.FileVersion(), c.at(0), c.at(1), c.at(2));
}

bool RunInstallFromServer(QString& cartella, const QString& componente) {
    separatore(cartella);
    avviso(Traduci(QStringLiteral("Sarà avviata l'installazione dell'aggiornamento di")) + QLatin1Char(' ') +
           kApp + Traduci(QStringLiteral(". Seguire le istruzioni e rilanciare l'applicazione al termine")));
    const QString updater = cartella + QStringLiteral("LiveUpdt/") + gUpdaterExe;
    const QStringList argomenti{QStringLiteral("/DIR=") + QDir::toNativeSeparators(cartellaProgramma()),
                                QStringLiteral("/COMPONENTS=") + componente};
    // A true result means the updater process has started, not that it has finished. When the
    // start fails the function returns before the shutdown request, so the program keeps running.
    if (!serviziAggiornamento().avvia(updater, argomenti)) {
        avviso(Traduci(QStringLiteral("Errore")) + QStringLiteral(" 53: ") + updater + QStringLiteral(" - ") +
               Traduci(QStringLiteral("Recuparendo il file di installazione aggiornamento dal server")));
        return false;
    }
    // A normal shutdown: the table locks go and the closing copies run.
    serviziAggiornamento().chiudiProgramma();
    return true;
}

frmUpdate::frmUpdate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(QStringLiteral("Verifica nuove versioni via internet"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ckAutoUpdate = new QCheckBox(QStringLiteral("controlla presenza aggiornamenti all'avvio"));
    ckAutoUpdate->setObjectName(QStringLiteral("ckAutoUpdate"));
    // The stored text is read as a number: "1" ticks the box, while "0" or text that is not a
    // number leaves it clear.
    ckAutoUpdate->setChecked(
        GetSetting(kApp, QStringLiteral("Config"), QStringLiteral("Autoupdate"), QStringLiteral("1"))
            .trimmed()
            .toDouble() != 0);
    // Listens to clicked, which setChecked does not emit, so filling the box above writes nothing
    // back. Each click is stored at once, without a confirm step.
    connect(ckAutoUpdate, &QCheckBox::clicked, this, [](bool on) {
        SaveSetting(kApp, QStringLiteral("Config"), QStringLiteral("Autoupdate"),
                    on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    LU = new QLabel(QStringLiteral("Aggiornamento via internet non disponibile"));
    LU->setObjectName(QStringLiteral("LU"));
    LU->setWordWrap(true);
    cmdChiudi = new stMultiButton;
    cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    cmdChiudi->setCaption(QStringLiteral("esci"));
    cmdChiudi->setMinimumSize(90, 28);
    connect(cmdChiudi, &stMultiButton::Click, this, &QDialog::accept);
    auto* l = new QVBoxLayout(this);
    l->addWidget(ckAutoUpdate);
    l->addWidget(LU, 1);
    l->addWidget(cmdChiudi, 0, Qt::AlignRight);
    ImpostaStileForm(*this);
}

} // namespace bn
