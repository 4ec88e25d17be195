/*
 * Writes the rows of a FonteRighe into a new .xlsx workbook with libxlsxwriter, behind a save
 * dialog. Control enters at frmExportExcel::Export, which gets a path, completes its ending, asks
 * before replacing a file and calls ScriviXlsx. There the rows are read cell by cell and converted
 * by numero, data or NzStr according to the column's type letter. Failures travel as RuntimeError
 * up to Export, which shows them and returns false.
 */
#include "reports/lists/EsportaXlsx.h"

#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "reports/lists/GrigliaReport.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <xlsxwriter.h>

#include <cstdio>
#include <memory>

namespace bn {

namespace {

// Holds the one hook shared by setSceltaFileHook and Export; while it is empty, Export opens the
// Qt save dialog.
frmExportExcel::SceltaFile& sceltaFile() {
    static frmExportExcel::SceltaFile hook;
    return hook;
}

// Turns a library return code into a RuntimeError, so a failed cell write leaves ScriviXlsx before
// the commit.
void controlla(lxw_error e) {
    if (e != LXW_NO_ERROR)
        throw RuntimeError(75, QString::fromUtf8(lxw_strerror(e)));
}

// Goes by the stored type first: a numeric variant is converted as it is, any other value is
// turned into text and parsed by LeggiNumero.
double numero(const QVariant& v) {
    if (v.isNull())
        return 0;
    if (valoreNumerico(v))
        return v.toDouble();
    return LeggiNumero(NzStr(v, QStringLiteral("0")));
}

// Null or an empty text gives an invalid date-time: the cell stays empty.
QDateTime data(const QVariant& v, const QString& chiave) {
    if (v.isNull())
        return {};
    // A plain date gets midnight, which ScriviXlsx later shows without a time.
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return {};
    // A text that is not blank must be a date; otherwise the whole export stops with error 13
    // instead of leaving an empty cell.
    if (!IsDate(t))
        throw RuntimeError(13, QStringLiteral("Tipo non corrispondente: \"%1\" nella colonna data %2").arg(t, chiave));
    return CDate(t);
}

// Closes the workbook when an exception leaves ScriviXlsx early; workbook_close also frees it. On
// the normal path release() takes the pointer away first.
struct Chiudi {
    void operator()(lxw_workbook* wb) const {
        if (wb)
            workbook_close(wb);
    }
};

} // namespace

ColonneExport ColonneExportDaGriglia(const GrigliaReport& griglia) {
    ColonneExport out;
    for (const QString& k : griglia.ColKeys()) {
        // A hidden column still takes a place in the list, as an empty entry that ScriviXlsx
        // skips.
        if (!griglia.ColVisible(k))
            out.push_back({});
        else
            out.push_back({k, griglia.ColAlign(k) & Qt::AlignRight ? QStringLiteral("N") : QStringLiteral("A")});
    }
    return out;
}

QString NomeFileXlsx(const QString& scelto) {
    if (scelto.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return scelto;
    // Only the last four characters go: "dati.XLS" becomes "dati.xlsx", while "dati.csv" falls
    // through and becomes "dati.csv.xlsx".
    if (scelto.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return scelto.chopped(4) + QStringLiteral(".xlsx");
    return scelto + (scelto.endsWith(QLatin1Char('.')) ? QStringLiteral("xlsx") : QStringLiteral(".xlsx"));
}

void ScriviXlsx(const QString& percorso, const FonteRighe& fonte, const ColonneExport& colonne) {
    // The workbook is written by the library into the writer's temporary
    // file, which takes the file's name only once the library closed it well.
    FileWriter file(percorso);
    if (!file.open()) throw RuntimeError(75, file.errorString());
    const QByteArray nomeTemp = QFile::encodeName(file.temporaryPath());

    lxw_workbook_options opzioni{};
    // In this mode the library keeps only the current row in memory, so cells must be written in
    // row order: the captions in row 0, then row after row.
    opzioni.constant_memory = LXW_TRUE;
    // Declared after `file`, so on an exception the workbook is closed before the writer is
    // destroyed.
    std::unique_ptr<lxw_workbook, Chiudi> wb(workbook_new_opt(nomeTemp.constData(), &opzioni));
    if (!wb)
        throw RuntimeError(75, QStringLiteral("Impossibile creare il file ") + percorso);
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), "RIGHE");
    lxw_format* formatoData = workbook_add_format(wb.get());
    format_set_num_format(formatoData, "dd/mm/yyyy");
    lxw_format* formatoOra = workbook_add_format(wb.get());
    format_set_num_format(formatoOra, "dd/mm/yyyy hh:mm:ss");

    struct Uscita {
        QString chiave;
        char tipo;
        lxw_col_t colonna;
    };
    std::vector<Uscita> uscite;
    for (const ColonnaExport& c : colonne) {
        if (c.chiave.isEmpty())
            continue;
        const QString t = c.tipo.trimmed().toUpper();
        // An unknown letter becomes a blank: the column keeps its caption and its place, and the
        // row loop passes over it.
        const char tipo = (t == QLatin1String("D") || t == QLatin1String("N") || t == QLatin1String("A"))
                              ? t.at(0).toLatin1() : ' ';
        // Counts the exported columns only, so skipped entries leave no gap: the keys "X", "" and
        // "Y" give sheet columns 0 and 1.
        const auto col = static_cast<lxw_col_t>(uscite.size());
        controlla(worksheet_write_string(ws, 0, col, c.chiave.toUtf8().constData(), nullptr));
        uscite.push_back({c.chiave, tipo, col});
    }

    const int righe = fonte.righe();
    // Source rows count from 1 and sheet row 0 holds the captions, so r serves for both.
    for (int r = 1; r <= righe; ++r) {
        const auto riga = static_cast<lxw_row_t>(r);
        for (const Uscita& u : uscite) {
            if (u.tipo == ' ')
                continue;
            const QVariant v = fonte.valore(r, u.chiave);
            if (u.tipo == 'N') {
                controlla(worksheet_write_number(ws, riga, u.colonna, numero(v), nullptr));
            } else if (u.tipo == 'A') {
                const QString t = NzStr(v, QString());
                if (!t.isEmpty())
                    controlla(worksheet_write_string(ws, riga, u.colonna, t.toUtf8().constData(), nullptr));
            } else {
                const QDateTime d = data(v, u.chiave);
                if (!d.isValid())
                    continue;
                lxw_datetime dt{d.date().year(), d.date().month(), d.date().day(),
                                d.time().hour(), d.time().minute(), static_cast<double>(d.time().second())};
                // A time of exactly midnight counts as no time: 00:00:00 shows the date alone,
                // 00:01:00 the date and the time.
                controlla(worksheet_write_datetime(ws, riga, u.colonna, &dt,
                                                   d.time() == QTime(0, 0) ? formatoData : formatoOra));
            }
        }
    }
    // Closed explicitly so that the result can be checked, as the deleter drops it; release()
    // keeps the deleter from closing a second time. The commit must come after this.
    const lxw_error chiuso = workbook_close(wb.release());
    controlla(chiuso);
    if (!file.commit()) throw RuntimeError(75, file.errorString());
}

frmExportExcel::frmExportExcel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExportExcel"));
    setWindowTitle(Traduci(QStringLiteral("Esportazione dati")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* l = new QVBoxLayout(this);
    Label1 = new QLabel(Traduci(QStringLiteral("Salvataggio dati in corso")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    l->addWidget(Label1);
    // 4680 x 1080 twips at 96 dpi.
    resize(312, 72);
    // The style is not essential: if it fails with a RuntimeError, the window still opens.
    try {
        ImpostaStileForm(*this);
    } catch (const RuntimeError&) {
    }
}

void frmExportExcel::setSceltaFileHook(SceltaFile hook) { sceltaFile() = std::move(hook); }

bool frmExportExcel::Export(QString& FileName, const FonteRighe& mGrid, bool showform, const ColonneExport& colonne,
                            QWidget* parent) {
    const QString titolo = Traduci(QStringLiteral("Salvataggio file Excel"));
    const QString scelto = sceltaFile() ? sceltaFile()(titolo, FileName)
                                        : QFileDialog::getSaveFileName(parent, titolo, FileName,
                                                                       QStringLiteral("File Excel (*.xlsx)"));
    if (scelto.isEmpty())
        return false;
    // The existence check below must use this completed name, which can differ from the chosen
    // one. The caller's FileName is changed even if the user then declines to replace the file.
    FileName = NomeFileXlsx(scelto);
    if (QFileInfo::exists(FileName) &&
        gMsg->MsgBox(Traduci(QStringLiteral("Il file è già esistente. Sostituire il file?")), 260) == 7)
        return false;

    std::unique_ptr<frmExportExcel> finestra;
    if (showform) {
        finestra = std::make_unique<frmExportExcel>(parent);
        finestra->show();
        // Gives the window a chance to be drawn before the write below, which runs within this
        // same call.
        QApplication::processEvents();
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    bool ok = true;
    try {
        ScriviXlsx(FileName, mGrid, colonne);
    } catch (const RuntimeError& e) {
        ok = false;
        if (!showform)
            QApplication::restoreOverrideCursor();
        // The wait cursor or the window is removed first, so neither remains while the message is
        // up.
        finestra.reset();
        MostraErrore(e, QStringLiteral("in Export di frmExportExcel"));
        return false;
    }
    if (!showform)
        QApplication::restoreOverrideCursor();
    return ok;
}

} // namespace bn
