/*
 * Exports a tree list to a tab-separated text file through a small modal dialog. The user types or
 * browses for a name, which is completed with a folder and extension; on export the headings and
 * rows are read from the list, joined into one block of bytes and written in one go. The text and
 * file helpers don't depend on the dialog, while the file chooser can be replaced by a hook that
 * every instance of the dialog shares.
 */
#include "reports/lists/EsportaTesto.h"

#include "base/FileWriter.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "widgets/FieldExit.h"
#include "widgets/stMultiButton.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace bn {

namespace {

// Holds the one chooser hook, created empty on first use. It is returned by reference so that the
// setter can replace what cmdBrowse_Click later calls.
frmExportDati::SceltaFile& sceltaFile() {
    static frmExportDati::SceltaFile hook;
    return hook;
}

// Tabs and line breaks would split a cell into extra columns or rows, so each becomes a blank; CR
// LF therefore leaves two. The text is taken by value, which keeps the caller's copy unchanged.
QString campo(QString t) {
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// Cells are cleaned before the join, so the only tabs left in the line are the separators. An
// empty list still gives a bare CR LF.
QByteArray riga(const QStringList& campi) {
    QStringList puliti;
    puliti.reserve(campi.size());
    for (const QString& c : campi)
        puliti << campo(c);
    return toCp1252(puliti.join(QLatin1Char('\t'))) + "\r\n";
}

} // namespace

// The heading line is written even when there are no rows. Rows are not padded, so the caller must
// give them as many cells as there are headings.
QByteArray TestoTsv(const QStringList& intestazioni, const std::vector<QStringList>& righe) {
    QByteArray out = riga(intestazioni);
    for (const QStringList& r : righe)
        out += riga(r);
    return out;
}

QStringList IntestazioniLista(const QTreeWidget& lista) {
    QStringList out;
    const QTreeWidgetItem* h = lista.headerItem();
    // Without a header item each column still yields an empty text, which keeps the headings as
    // many as the cells RigheLista reads per row.
    for (int c = 0; c < lista.columnCount(); ++c)
        out << (h ? h->text(c) : QString());
    return out;
}

// Reads top-level items only; children are not visited. Each row takes its cell count from the
// list and not from the item, so an item with fewer columns gives empty cells and the columns stay
// aligned.
std::vector<QStringList> RigheLista(const QTreeWidget& lista) {
    std::vector<QStringList> out;
    out.reserve(static_cast<size_t>(lista.topLevelItemCount()));
    for (int i = 0; i < lista.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lista.topLevelItem(i);
        QStringList r;
        for (int c = 0; c < lista.columnCount(); ++c)
            r << it->text(c);
        out.push_back(r);
    }
    return out;
}

// Completing a name twice changes nothing, which matters because it runs on leaving the box and
// again on export. With folder "/dati", "vendite" becomes "/dati/vendite.txt", while "sub/vendite"
// already has a slash and only gains the extension.
QString CompletaNomeTesto(const QString& nome, const QString& cartella) {
    // A blank name is handed back as it is; otherwise it would turn into a file called ".txt" and
    // the export could not tell that no name was given.
    if (nome.trimmed().isEmpty())
        return nome;
    QString out = nome;
    if (!out.contains(QLatin1Char('/')))
        out = cartella + QLatin1Char('/') + out;
    if (!out.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        out += QStringLiteral(".txt");
    return out;
}

// Returns the error text, with an empty string meaning success.
QString ScriviFileTesto(const QString& percorso, const QByteArray& byte) {
    QString errore;
    if (!writeWholeFile(percorso, byte, FileAccess::Default, &errore))
        return errore;
    return {};
}

frmExportDati::frmExportDati(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExportDati"));
    setWindowTitle(Traduci(QStringLiteral("salvataggio dati statistica su file")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* g = new QGridLayout(this);
    Label2 = new QLabel(
        Traduci(QStringLiteral("(se non si indica percorso il file è salvato nella cartella del programma)")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label1 = new QLabel(Traduci(QStringLiteral("percorso e nome del file")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txFileName = new QLineEdit(this);
    txFileName->setObjectName(QStringLiteral("txFileName"));
    cmdBrowse = new stMultiButton(this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setCaption(QStringLiteral("..."));
    cmdEsporta = new stMultiButton(this);
    cmdEsporta->setObjectName(QStringLiteral("cmdEsporta"));
    cmdEsporta->setCaption(Traduci(QStringLiteral("esporta")));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    for (stMultiButton* b : {cmdEsporta, cmdAnnulla})
        b->setMinimumSize(120, 32);
    cmdBrowse->setMinimumSize(36, 26);

    g->addWidget(Label2, 0, 0, 1, 2);
    g->addWidget(Label1, 1, 0, 1, 2);
    g->addWidget(txFileName, 2, 0);
    g->addWidget(cmdBrowse, 2, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdEsporta);
    tasti->addWidget(cmdAnnulla);
    g->addLayout(tasti, 3, 0, 1, 2);
    resize(480, 170);

    onFieldExit(txFileName, [this] { txFileName_LostFocus(); });
    connect(cmdBrowse, &stMultiButton::Click, this, &frmExportDati::cmdBrowse_Click);
    connect(cmdEsporta, &stMultiButton::Click, this, &frmExportDati::cmdEsporta_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &QDialog::reject);
    // A failure to apply the style is swallowed, so the dialog still opens, without the styling.
    try {
        ImpostaStileForm(*this);
    } catch (const RuntimeError&) {
    }
}

// Applies to all instances of the dialog; an empty hook brings back the standard save dialog.
void frmExportDati::setSceltaFileHook(SceltaFile hook) { sceltaFile() = std::move(hook); }

void frmExportDati::txFileName_LostFocus() {
    txFileName->setText(CompletaNomeTesto(txFileName->text(), cartellaProgramma()));
}

void frmExportDati::cmdBrowse_Click() {
    const QString titolo = QStringLiteral("Selezione percorso e nome del file");
    const QString proposto = cartellaProgramma() + QStringLiteral("/statistica.txt");
    const QString scelto = sceltaFile() ? sceltaFile()(titolo, proposto)
                                        : QFileDialog::getSaveFileName(this, titolo, proposto,
                                                                       QStringLiteral("File di testo (*.txt)"));
    // An empty choice means the chooser was cancelled, so the name already typed is kept.
    if (!scelto.isEmpty())
        txFileName->setText(scelto);
}

void frmExportDati::cmdEsporta_Click() {
    // The box may still hold the focus: complete the name as leaving it would.
    txFileName_LostFocus();
    const QString nome = txFileName->text().trimmed();
    if (nome.isEmpty()) {
        gMsg->MsgBox(QStringLiteral("Occorre indicare un nome file"), 8);
        return;
    }
    // The question is asked only when the file exists. Answer 7 leaves the file untouched and the
    // dialog open for another name.
    if (QFileInfo::exists(nome) && gMsg->MsgBox(QStringLiteral("Il file risulta già esistente. Sovrascriverlo?"), 260) == 7)
        return;
    QByteArray byte;
    // With no list set, `byte` stays empty and the write goes ahead with no content.
    if (ListaExport)
        byte = TestoTsv(IntestazioniLista(*ListaExport), RigheLista(*ListaExport));
    const QString errore = ScriviFileTesto(nome, byte);
    // A failed write returns before accept(), so the dialog stays open with its name and the user
    // can try again.
    if (!errore.isEmpty()) {
        gMsg->MsgBox(QStringLiteral("Errore 75: ") + errore + QStringLiteral(" - in esportazione dati"), 8);
        return;
    }
    gMsg->MsgBox(QStringLiteral("Esportazione completata"), 8);
    accept();
}

} // namespace bn
