#pragma once

// Export of a list (the statistics' takings and sales lists) to a
// tab-separated text file in Windows-1252: a line of the column captions,
// then one line per row, every line ending with CR LF, nothing quoted.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace bn {

class stMultiButton;

// The file's bytes. A TAB, CR or LF inside a field becomes a blank, so every
// row stays one line with one field per column.
QByteArray TestoTsv(const QStringList& intestazioni, const std::vector<QStringList>& righe);
// The captions of every column of the list (zero-width ones too) and its
// rows as shown.
QStringList IntestazioniLista(const QTreeWidget& lista);
std::vector<QStringList> RigheLista(const QTreeWidget& lista);

// The name box's completion on leaving it: a name without a folder goes into
// `cartella`; a name not ending in ".txt" (any case) gets ".txt". A blank
// name stays as it is.
QString CompletaNomeTesto(const QString& nome, const QString& cartella);

// Writes the bytes under a temporary name and renames the file into place:
// an old file is replaced only by a whole new one. The empty text when it
// worked, else why not.
QString ScriviFileTesto(const QString& percorso, const QByteArray& byte);

// The modal dialog "salvataggio dati statistica su file"; set ListaExport
// before showing it.
class frmExportDati : public QDialog {
    Q_OBJECT
public:
    explicit frmExportDati(QWidget* parent = nullptr);

    QTreeWidget* ListaExport = nullptr;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txFileName = nullptr;
    stMultiButton* cmdBrowse = nullptr;
    stMultiButton* cmdEsporta = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    void txFileName_LostFocus();
    void cmdBrowse_Click();
    void cmdEsporta_Click();

    // The save dialog: the chosen path, or the empty text when cancelled.
    using SceltaFile = std::function<QString(const QString& titolo, const QString& proposto)>;
    static void setSceltaFileHook(SceltaFile hook);
};

} // namespace bn
