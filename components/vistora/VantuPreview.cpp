/*
 * Runs a report for a host program: it keeps the window colours itself, leaves the model and page
 * settings to m_engine, and joins that engine to the frmReport window. PrintReport reads the
 * definition, makes a fresh window, has the engine lay the sheets out on that window's surface
 * while Events turns the callbacks into Qt signals, and then shows or prints the result. Drawing
 * calls go to whichever surface standingSurface finds at that moment. The host has to set File and
 * connect its handlers before PrintReport, because the signals are raised during the layout.
 */
#include "components/vistora/VantuPreview.h"

#include "components/vistora/frmReport.h"

#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "widgets/Stampanti.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace bn::vistora {
namespace {

// One set of defaults for three uses: InitProperties applies them, ReadProperties falls back on
// them, and WriteProperties leaves out a colour equal to its own. The member initialisers in the
// header repeat the same values, so a change here has to be made there too.
constexpr int32_t kButtonsColor = 0xAE855A, kTextBackColor = 0xFFFFFF, kTextForeColor = 0,
                  kTextOnWindowColor = 0xFFFFFF, kWindowColor = 0xBE956A, kWindowEvidColor = 0xA08053;

// "Printer error" of the run-time, for sheets that could not be printed.
constexpr int32_t kPrinterError = 482;

void reportFailure(const RuntimeError& e) {
    MsgBoxSistema(QStringLiteral("Errore %1: %2 - bnvReport in PrintReport").arg(e.number()).arg(e.description()),
                  mb::OKOnly, QString());
}

// The hourglass for the length of a run, on every way out.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so this one set needs exactly one restore; m_on sees
    // to that when release is called early and the destructor calls it again.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { release(); }
    void release() {
        if (m_on) QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// The surface the drawing methods work on outside a run: the preview
// window's, or one that only measures and keeps what is drawn until the next
// run.
PageSurface& standingSurface() {
    // Looked up anew at each call, because frmReport::reload deletes the window and its surface
    // with it. The spare is static, hence shared by all controls, and its document is started only
    // while it has no sheet.
    if (frmReport* w = frmReport::current()) return w->surface();
    static PrinterSurface spare;
    if (spare.sheetCount() == 0) spare.startDocument();
    return spare;
}

// The window the preview opens over: the host's, or the one the user works in.
QWidget* ownerWindow(QObject* control) {
    // The control is no widget itself, so its parents are climbed until one belongs to a visible
    // window. Failing that, an open modal dialog is preferred to the active window.
    for (QObject* o = control->parent(); o; o = o->parent()) {
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window()->isVisible()) return w->window();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// The definition's name as a PDF file in the user's documents folder.
QString proposedPdf(const QString& definition) {
    // A missing documents folder falls back to the home folder. Only the last suffix is dropped:
    // "ordini.v2.txt" gives "ordini.v2.pdf", and an empty definition name gives "stampa.pdf".
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    const QString name = QFileInfo(definition).completeBaseName();
    return folder + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("stampa") : name) +
           QStringLiteral(".pdf");
}

} // namespace

// Lives for one layout and must not outlast the control it refers to. Arguments go through by
// reference, so with direct connections whatever a handler writes, such as NoMoreLines or another
// head in mHead, is in the layout's own variable when emit returns.
class VantuPreview::Events : public ReportEvents {
public:
    explicit Events(VantuPreview& control) : m_control(control) {}
    void BeforePrintStart(std::shared_ptr<vistora::Head>& mHead, std::shared_ptr<vistora::Tail>& mTail) override {
        emit m_control.BeforePrintStart(mHead, mTail);
    }
    void BeforePrintHeader(vistora::Head& mHead) override { emit m_control.BeforePrintHeader(mHead); }
    void BeforePrintTail(vistora::Tail& mTail) override { emit m_control.BeforePrintTail(mTail); }
    void BeforePrintLastTail(vistora::Tail& mTail) override { emit m_control.BeforePrintLastTail(mTail); }
    void BeforePrintBodyLine(vistora::Body& mBody, bool& NoMoreLines) override {
        emit m_control.BeforePrintBodyLine(mBody, NoMoreLines);
    }

private:
    VantuPreview& m_control;
};

VantuPreview::VantuPreview(QObject* parent) : QObject(parent) {}

VantuPreview::~VantuPreview() = default;

// As in the other setters, the value is stored before the signal goes out, so a handler that reads
// the property back gets the new one. The signal is raised even when the value is unchanged.
void VantuPreview::setButtonsColor(int32_t c) {
    m_buttonsColor = c;
    emit PropertyChanged(QStringLiteral("ButtonsColor"));
}
void VantuPreview::setTextBackColor(int32_t c) {
    m_textBackColor = c;
    emit PropertyChanged(QStringLiteral("TextBackColor"));
}
void VantuPreview::setTextForeColor(int32_t c) {
    m_textForeColor = c;
    emit PropertyChanged(QStringLiteral("TextForeColor"));
}
void VantuPreview::setTextOnWindowColor(int32_t c) {
    m_textOnWindowColor = c;
    emit PropertyChanged(QStringLiteral("TextOnWindowColor"));
}
void VantuPreview::setWindowColor(int32_t c) {
    m_windowColor = c;
    emit PropertyChanged(QStringLiteral("WindowColor"));
}
void VantuPreview::setWindowEvidColor(int32_t c) {
    m_windowEvidColor = c;
    emit PropertyChanged(QStringLiteral("WindowEvidColor"));
}
// Surrounding blanks are cut here only; ReadProperties puts the stored name into the engine as it
// finds it.
void VantuPreview::setLogoFile(const QString& name) {
    m_engine.LogoFile = name.trimmed();
    emit PropertyChanged(QStringLiteral("LogoFile"));
}
void VantuPreview::setDefaultFontName(const QString& name) {
    m_engine.DefaultFontName = name;
    emit PropertyChanged(QStringLiteral("DefaultFontName"));
}
void VantuPreview::setDataPath(const QString& path) {
    m_engine.DataPath = path;
    emit PropertyChanged(QStringLiteral("DataPath"));
}
void VantuPreview::setDefaultFontSize(int16_t size) {
    m_engine.DefaultFontSize = size;
    emit PropertyChanged(QStringLiteral("DefaultFontSize"));
}
void VantuPreview::setFile(const QString& path) {
    m_engine.File = path;
    emit PropertyChanged(QStringLiteral("File"));
}
void VantuPreview::setShowPreview(bool show) {
    m_engine.ShowPreview = show;
    emit PropertyChanged(QStringLiteral("ShowPreview"));
}
void VantuPreview::setHead(std::shared_ptr<vistora::Head> s) {
    m_engine.setHead(std::move(s));
    emit PropertyChanged(QStringLiteral("Head"));
}
void VantuPreview::setBody(std::shared_ptr<vistora::Body> s) {
    m_engine.setBody(std::move(s));
    emit PropertyChanged(QStringLiteral("Body"));
}
void VantuPreview::setTail(std::shared_ptr<vistora::Tail> s) {
    m_engine.setTail(std::move(s));
    emit PropertyChanged(QStringLiteral("Tail"));
}
void VantuPreview::setLastTail(std::shared_ptr<vistora::Tail> s) {
    m_engine.setLastTail(std::move(s));
    emit PropertyChanged(QStringLiteral("LastTail"));
}

// The sections are cleared directly in the engine and raise no PropertyChanged, while each colour
// goes through its setter and does.
void VantuPreview::InitProperties() {
    m_engine.setHead(nullptr);
    m_engine.setBody(nullptr);
    m_engine.setTail(nullptr);
    m_engine.setLastTail(nullptr);
    setButtonsColor(kButtonsColor);
    setTextBackColor(kTextBackColor);
    setTextForeColor(kTextForeColor);
    setTextOnWindowColor(kTextOnWindowColor);
    setWindowColor(kWindowColor);
    setWindowEvidColor(kWindowEvidColor);
}

// A key that is absent sets the default instead of keeping the present value, which is what
// WriteProperties relies on when it leaves defaults out. Only File goes through its setter and
// raises PropertyChanged.
void VantuPreview::ReadProperties(const QVariantMap& bag) {
    setFile(bag.value(QStringLiteral("File"), QString()).toString());
    m_engine.DefaultFontName = bag.value(QStringLiteral("DefaultFontName"), QStringLiteral("Arial")).toString();
    m_engine.DefaultFontSize = static_cast<int16_t>(bag.value(QStringLiteral("DefaultFontSize"), 10).toInt());
    m_engine.LogoFile = bag.value(QStringLiteral("LogoFile"), QString()).toString();
    m_engine.ShowPreview = bag.value(QStringLiteral("ShowPreview"), false).toBool();
    m_buttonsColor = bag.value(QStringLiteral("ButtonsColor"), kButtonsColor).toInt();
    m_textBackColor = bag.value(QStringLiteral("TextBackColor"), kTextBackColor).toInt();
    m_textForeColor = bag.value(QStringLiteral("TextForeColor"), kTextForeColor).toInt();
    // The key is spelt the same way in WriteProperties; changing it in one place alone would make
    // a stored colour read back as the default.
    m_textOnWindowColor = bag.value(QStringLiteral("TexOnWindowColor"), kTextOnWindowColor).toInt();
    m_windowColor = bag.value(QStringLiteral("WindowColor"), kWindowColor).toInt();
    m_windowEvidColor = bag.value(QStringLiteral("WindowEvidColor"), kWindowEvidColor).toInt();
}

void VantuPreview::WriteProperties(QVariantMap& bag) const {
    // Compares with the same fallback that ReadProperties uses: a font size of 10 is left out and
    // comes back as 10, a size of 12 is inserted. The two lists of defaults have to stay equal.
    auto put = [&bag](const char* key, const QVariant& value, const QVariant& fallback) {
        if (value != fallback) bag.insert(QLatin1String(key), value);
    };
    put("File", m_engine.File, QString());
    put("DefaultFontName", m_engine.DefaultFontName, QStringLiteral("Arial"));
    put("DefaultFontSize", static_cast<int>(m_engine.DefaultFontSize), 10);
    put("LogoFile", m_engine.LogoFile, QString());
    put("ShowPreview", m_engine.ShowPreview, false);
    put("ButtonsColor", m_buttonsColor, kButtonsColor);
    put("TextBackColor", m_textBackColor, kTextBackColor);
    put("TextForeColor", m_textForeColor, kTextForeColor);
    put("TexOnWindowColor", m_textOnWindowColor, kTextOnWindowColor);
    put("WindowColor", m_windowColor, kWindowColor);
    put("WindowEvidColor", m_windowEvidColor, kWindowEvidColor);
}

void VantuPreview::sRect(float StartX, float StartY, float EndX, float EndY, int16_t Width, int16_t Style,
                         int32_t Color) {
    // Set before each drawing call, since the surface used last may have gone with a replaced
    // window. During a layout this finds the surface being laid out, because reload has already
    // made that window the current one.
    m_engine.setSurface(&standingSurface());
    m_engine.sRect(StartX, StartY, EndX, EndY, Width, Style, Color);
}

void VantuPreview::sImage(const QImage* sPicture, float StartX, float StartY, float Width, float Height,
                          int32_t Alignment) {
    m_engine.setSurface(&standingSurface());
    m_engine.sImage(sPicture, StartX, StartY, Width, Height, Alignment);
}

void VantuPreview::sLogo(const QString& Filename, float StartX, float StartY, float Width, float Height) {
    m_engine.setSurface(&standingSurface());
    m_engine.sLogo(Filename, StartX, StartY, Width, Height);
}

QString VantuPreview::EstraiRiga(QString& Testo, float X, float EndX) {
    m_engine.setSurface(&standingSurface());
    return m_engine.EstraiRiga(Testo, X, EndX);
}

void VantuPreview::CopyBodyFields(vistora::Body& Origin, vistora::Body& Destination) {
    ReportEngine::CopyBodyFields(Origin, Destination);
}

void VantuPreview::SetModuloStampa(const QString& Valore, const QString& Campo, Section* Coll) {
    // Tries again with the same arguments for as long as the user answers yes. Any other answer
    // gives the field up, and the caller is not told.
    for (;;) {
        try {
            ReportEngine::setFieldValue(Valore, Campo, Coll);
            return;
        } catch (const RuntimeError& e) {
            const int answer =
                MsgBoxSistema(QStringLiteral("errore n. %1 (%2); ritenta? ").arg(e.number()).arg(e.description()),
                              mb::YesNo, QStringLiteral("Gestore report"));
            if (answer != mb::Yes) return;
        }
    }
}

// Works in two guarded stages, the definition first and then the layout with its output, so that a
// definition that cannot be read leaves an earlier preview window untouched. With a preview, true
// means that the window was opened, not that the user has finished with it.
bool VantuPreview::PrintReport(const QString& PrinterDeviceName) {
    BusyCursor busy;
    try {
        m_engine.PaperSize = 9;
        m_engine.ReadDefinitionFile();
        // The name is static in frmReport, so a call without a printer name goes on using the one
        // given last.
        if (!PrinterDeviceName.isEmpty()) frmReport::PrinterDeviceName = PrinterDeviceName;
    } catch (const RuntimeError& e) {
        // Released before the message box opens, otherwise the user would have to answer it under
        // the hourglass.
        busy.release();
        reportFailure(e);
        return false;
    }

    // A failure while the pages are laid out (a sub-total the body does not
    // define, say) is reported the same way instead of reaching the host as
    // an exception through its event handlers.
    try {
        // The window has to exist before the layout, because the sheets are drawn on its surface.
        // Pointers to the previous window are invalid from here on.
        frmReport* window = frmReport::reload();
        Events events(*this);
        m_engine.layOut(window->surface(), events);
        window->setPdfName(proposedPdf(m_engine.File));
        // Without a printer the pages are shown, to be saved as a PDF file,
        // rather than lost to a printer error.
        if (m_engine.ShowPreview || !stampanteDisponibile()) {
            // The preview must be rebuilt from the finished surface before the window opens; the
            // owner decides the screen and the position.
            window->documentComplete();
            busy.release();
            window->showDocument(ownerWindow(this));
            window->colour(m_buttonsColor, m_textBackColor, m_textForeColor, m_textOnWindowColor, m_windowColor,
                           m_windowEvidColor);
        } else {
            // Selects the requested printer in the list, from which printSheets takes its name.
            // Nothing is shown on this path.
            window->SetPrinter();
            if (!window->printSheets(1, window->surface().sheetCount()))
                throw RuntimeError(kPrinterError, QStringLiteral("Errore di stampante"));
        }
    } catch (const RuntimeError& e) {
        busy.release();
        reportFailure(e);
        return false;
    }
    // Lets events still waiting, such as the painting of a window just opened, be handled before
    // the host's code goes on.
    QCoreApplication::processEvents();
    return true;
}

} // namespace bn::vistora
