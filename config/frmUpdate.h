#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;

namespace bn {

class stMultiButton;

// The version texts of a program file, in this order: CompanyName,
// FileDescription, FileVersion, InternalName, LegalCopyright,
// OriginalFileName, ProductName, ProductVersion. Only FileVersion is used.
struct VersionStrings {
    QStringList testi = QStringList(8, QString());
    QString FileVersion() const { return testi.at(2); }
};

// The version file the build installs beside every program.
inline const QString kFileVersione = QStringLiteral("banconova.version");

// Reads the version of a program file from the version file in its folder
// ("major.minor.revision"); 1 when read, 2 when there is no usable version
// information. The program itself is never run.
int ReadVersionStrings(const QString& programma, VersionStrings& out);

// Whether a FileVersion text names a higher version than the given one:
// major, then minor, then revision; missing parts count as 0.
bool versionePiuAlta(const QString& fileVersion, int major, int minor, int revision);

// The folder operations: each first appends the folder separator to the
// caller's folder when it lacks one.
bool IsExeOnServer(QString& cartella);
bool CheckNewServerVersion(QString& cartella);
// Starts the updater of the server folder ("LiveUpdt/" + gUpdaterExe) with
// /DIR=<program folder> and /COMPONENTS=<componente>, then asks the program
// to shut down normally; false (after a notice) when it could not start.
bool RunInstallFromServer(QString& cartella, const QString& componente = QStringLiteral("CLIENT"));

// How the program starts a detached process and shuts down (tests replace
// them).
struct ServiziAggiornamento {
    std::function<bool(const QString& programma, const QStringList& argomenti)> avvia;
    std::function<void()> chiudiProgramma;
    // The running version; the program's own when not set.
    std::function<QList<int>()> versioneCorrente;
};
ServiziAggiornamento& serviziAggiornamento();

// "Verifica nuove versioni via internet": the start-up check switch; the
// internet update itself is not available on this installation.
class frmUpdate : public QDialog {
    Q_OBJECT
public:
    explicit frmUpdate(QWidget* parent = nullptr);
    QCheckBox* ckAutoUpdate = nullptr;
    QLabel* LU = nullptr;
    stMultiButton* cmdChiudi = nullptr;

    void ShowUpdate() { exec(); }
};

} // namespace bn
