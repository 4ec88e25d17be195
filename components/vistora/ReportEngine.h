#pragma once

#include "components/vistora/ReportModel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace bn::vistora {

class PageSurface;

inline constexpr float TwipsPerMm = 56.6929f;
inline constexpr int kModuleSlots = 100;

// The host's answers while pages are laid out, in the order they come.
class ReportEvents {
public:
    virtual ~ReportEvents() = default;
    // The handler may put other sections in the place of the two.
    virtual void BeforePrintStart(std::shared_ptr<Head>& mHead, std::shared_ptr<Tail>& mTail) = 0;
    virtual void BeforePrintHeader(Head& mHead) = 0;
    virtual void BeforePrintTail(Tail& mTail) = 0;
    virtual void BeforePrintLastTail(Tail& mTail) = 0;
    virtual void BeforePrintBodyLine(Body& mBody, bool& NoMoreLines) = 0;
};

// The report model with its page settings, and the page drawing that lays it
// out on a surface, asking the host for the values as it goes.
class ReportEngine {
public:
    ReportEngine();

    // Sections: reading one that holds none makes an empty one.
    const std::shared_ptr<Head>& head();
    const std::shared_ptr<Body>& body();
    const std::shared_ptr<Tail>& tail();
    const std::shared_ptr<Tail>& lastTail();
    void setHead(std::shared_ptr<Head> s) { m_head = std::move(s); }
    void setBody(std::shared_ptr<Body> s) { m_body = std::move(s); }
    void setTail(std::shared_ptr<Tail> s) { m_tail = std::move(s); }
    void setLastTail(std::shared_ptr<Tail> s) { m_lastTail = std::move(s); }
    bool hasLastTail() const { return m_lastTail != nullptr; }

    // What the host and the definition set.
    QString File;
    QString DataPath;
    QString LogoFile;
    QString DefaultFontName;
    int16_t DefaultFontSize = 0;
    bool ShowPreview = false;

    // Page settings.
    int16_t PaperSize = 9;
    float CustomPaperWidth = 0, CustomPaperHeight = 0;
    int16_t Orientation = 0;
    int16_t CopiesPerPage = 1;
    float CopyBandHeight = 0;
    int16_t ModuleCount = 0;
    std::array<std::array<float, 2>, kModuleSlots> ModuleOffsets{};
    int16_t ModuleIndex = 0;
    QString LogoName;
    int16_t LogoX = 0, LogoY = 0, LogoWidth = 0, LogoHeight = 0;

    // Reads the definition named by File into the model (see
    // DefinitionReader.h); raises the run-time error that ends the run.
    void ReadDefinitionFile();

    // Lays the whole document out on the surface, raising the host's events:
    // everything of a print run between reading the definition and showing
    // or printing the sheets. Errors are raised to the caller.
    void layOut(PageSurface& surface, ReportEvents& events);

    // The first line of Testo that fits between X and EndX (mm); Testo keeps
    // the rest.
    QString EstraiRiga(QString& Testo, float X, float EndX) const;
    static void CopyBodyFields(Body& Origin, Body& Destination);
    // The field's value as a host sets it; raises error 91 without a section
    // and error 5 for a name the section lacks.
    static void setFieldValue(const QString& Valore, const QString& Campo, Section* Coll);

    // Drawing primitives, in mm of the current module.
    void sRect(float StartX, float StartY, float EndX, float EndY, int16_t Width, int16_t Style, int32_t Color);
    void sImage(const QImage* sPicture, float StartX, float StartY, float Width, float Height, int32_t Alignment);
    void sLogo(const QString& Filename, float StartX, float StartY, float Width, float Height);

    // A number written with a decimal comma, as the sub-totals read it.
    static double ValNum(const QString& text);
    // The logo's path inside the data folder, or nothing when the name would
    // lead out of it.
    QString logoPath(const QString& Filename) const;

    // The surface being drawn on (for the drawing steps called from outside a
    // run, as the tests do).
    void setSurface(PageSurface* surface) { m_surface = surface; }

    // One field or text (see the drawing's four modes); the height used in mm.
    float sField(QVariant& Value, float X, float Y, float EndX, float& EndY, int32_t Alignment,
                 const QString& Font, int16_t Size, int16_t Style, int32_t Color, float BandOffset,
                 bool LimitToBody);
    void PrintSection(Section& section);
    // Result: -1 nothing to draw, 0 room left, 1 body full, 2 a field cut.
    void PrintBodyLine(float& BodyY, int16_t& Result);

private:
    float originX() const;
    float originY() const;
    int copyBands() const { return CopiesPerPage > 1 ? CopiesPerPage : 1; }

    std::shared_ptr<Head> m_head;
    std::shared_ptr<Body> m_body;
    std::shared_ptr<Tail> m_tail;
    std::shared_ptr<Tail> m_lastTail;
    PageSurface* m_surface = nullptr;
    float m_currentY = 0;
    // The line being drawn is the rest of one cut on the page before.
    bool m_drawingPending = false;
};

} // namespace bn::vistora
