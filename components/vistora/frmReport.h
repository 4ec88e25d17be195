#pragma once

#include "components/vistora/PageSurface.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QRadioButton;

namespace bn {
class stMultiButton;
}

namespace bn::vistora {

// The printers the window offers (the machine's list, widgets/Stampanti).
// Tests put their own list in place and send the printing to a PDF file.
struct PrinterHooks {
    std::function<QStringList()> names;
    std::function<QString()> defaultName;
    // Points the printer at the named printer (or wherever a test wants it).
    std::function<void(QPrinter&, const QString&)> prepare;
};
void setPrinterHooks(PrinterHooks hooks);
// The file the PDF key saves to, in place of asking the user (an empty name
// saves nothing); an empty hook asks again.
void setPdfFileNameHook(std::function<QString(const QString& proposed)> hook);

// Where the preview window goes on a screen's free area: the size it wants
// (a sheet across and as much of it down as fits), at least its design size,
// within the area with room for a window frame, centred over the owner's frame
// (an invalid rectangle: over the area) and moved inside the area.
QRect previewGeometry(const QRect& area, const QRect& owner, const QSize& least, const QSize& wanted);

// The preview window: the sheets of the last print run, a sheet counter with
// four navigation keys, the zoom, the printer and the print key, and below the
// sheets the keys that save them as a PDF file and close the window. There is
// one per process; every print run closes the previous one and loads a new one.
class frmReport : public QWidget {
    Q_OBJECT
public:
    // The window of the process, or nothing when none is loaded.
    static frmReport* current();
    // Closes the window that is loaded and loads a fresh one.
    static frmReport* reload();
    // The printer a print run asked for; kept for later runs until another
    // name is given.
    static QString PrinterDeviceName;

    ~frmReport() override;

    PrinterSurface& surface() { return m_surface; }
    // Selects the entry of the printer list that is exactly PrinterDeviceName;
    // disables the print key when there is no printer.
    void SetPrinter();
    // After the sheets are drawn: the preview takes them in (printing
    // without a preview does not need it).
    void documentComplete();
    // Prints sheets first to last on the chosen printer; false when printing
    // could not start.
    bool printSheets(int32_t first, int32_t last);
    // Shows the window (the counter, zoom and printer are set as on
    // activation) without modality, sized to show a sheet within the screen
    // and centred over the owner (or the screen without one). While a modal
    // window is open the preview is modal as well, or it could not be used.
    void showDocument(QWidget* owner = nullptr);
    // Writes every sheet into a PDF file; false when it could not be written.
    bool savePdf(const QString& fileName);
    // The file name the PDF key proposes: the definition's name in the
    // user's documents folder.
    void setPdfName(const QString& proposed) { m_pdfName = proposed; }
    // The printer chosen in the list.
    QString selectedPrinter() const { return m_selectedPrinter; }
    // The zoom in percent last handed to the preview.
    int32_t zoom() const { return m_zoom; }
    // The sheet the preview shows (from 1).
    int32_t sheetOnShow() const;
    // Colours the window with the control's six colours.
    void colour(int32_t buttons, int32_t textBack, int32_t textFore, int32_t textOnWindow, int32_t window,
                int32_t windowEvid);

    QPrintPreviewWidget* ViewPro1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    stMultiButton* cmdFirst = nullptr;
    stMultiButton* cmdRew = nullptr;
    stMultiButton* cmdFwd = nullptr;
    stMultiButton* cmdLast = nullptr;
    QComboBox* cbZoom = nullptr;
    std::array<QLabel*, 2> Label3{};
    QLabel* lbPagNum = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbPag = nullptr;
    std::array<QRadioButton*, 2> opSta{};
    QLabel* Label4 = nullptr;
    stMultiButton* cmdPrint = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cbPrinters = nullptr;
    stMultiButton* cmdPdf = nullptr;
    stMultiButton* cmdChiudi = nullptr;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    explicit frmReport(QWidget* parent = nullptr);
    void Form_Load();
    void Form_Activate();
    void showSheet();
    void cmdFirst_Click();
    void cmdRew_Click();
    void cmdFwd_Click();
    void cmdLast_Click();
    void cmdPrint_Click();
    void cbZoom_Click();
    void cbPrinters_Click();
    void cmdPdf_Click();
    void placeBottomKeys();
    void fitCaptions();
    void applyZoom(int32_t percent);
    void paintPreview(QPrinter* printer);

    PrinterSurface m_surface;
    QString m_selectedPrinter;
    QString m_pdfName;
    int32_t m_zoom = 0;
};

} // namespace bn::vistora
