#pragma once

#include "components/vistora/ReportEngine.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

namespace bn::vistora {

// The report preview and print control. A host sets File (and DataPath,
// LogoFile, ShowPreview), connects the five events and calls PrintReport;
// inside that call, on the same thread, it fills the fields of each section
// from the events with SetModuloStampa. The events use direct connections:
// they hand over the sections by reference.
class VantuPreview : public QObject {
    Q_OBJECT
public:
    explicit VantuPreview(QObject* parent = nullptr);
    ~VantuPreview() override;

    int32_t ButtonsColor() const { return m_buttonsColor; }
    void setButtonsColor(int32_t c);
    int32_t TextBackColor() const { return m_textBackColor; }
    void setTextBackColor(int32_t c);
    int32_t TextForeColor() const { return m_textForeColor; }
    void setTextForeColor(int32_t c);
    int32_t TextOnWindowColor() const { return m_textOnWindowColor; }
    void setTextOnWindowColor(int32_t c);
    int32_t WindowColor() const { return m_windowColor; }
    void setWindowColor(int32_t c);
    int32_t WindowEvidColor() const { return m_windowEvidColor; }
    void setWindowEvidColor(int32_t c);
    QString LogoFile() const { return m_engine.LogoFile; }
    void setLogoFile(const QString& name);
    QString DefaultFontName() const { return m_engine.DefaultFontName; }
    void setDefaultFontName(const QString& name);
    QString DataPath() const { return m_engine.DataPath; }
    void setDataPath(const QString& path);
    int16_t DefaultFontSize() const { return m_engine.DefaultFontSize; }
    void setDefaultFontSize(int16_t size);
    QString File() const { return m_engine.File; }
    void setFile(const QString& path);
    bool ShowPreview() const { return m_engine.ShowPreview; }
    void setShowPreview(bool show);

    std::shared_ptr<vistora::Head> Head() { return m_engine.head(); }
    void setHead(std::shared_ptr<vistora::Head> s);
    std::shared_ptr<vistora::Body> Body() { return m_engine.body(); }
    std::shared_ptr<vistora::Body> myBody() { return m_engine.body(); }
    void setBody(std::shared_ptr<vistora::Body> s);
    std::shared_ptr<vistora::Tail> Tail() { return m_engine.tail(); }
    void setTail(std::shared_ptr<vistora::Tail> s);
    std::shared_ptr<vistora::Tail> LastTail() { return m_engine.lastTail(); }
    // The definition has a last page's tail (LastTail makes an empty one).
    bool HasLastTail() const { return m_engine.hasLastTail(); }
    void setLastTail(std::shared_ptr<vistora::Tail> s);

    void sRect(float StartX, float StartY, float EndX, float EndY, int16_t Width, int16_t Style, int32_t Color);
    void sImage(const QImage* sPicture, float StartX, float StartY, float Width, float Height, int32_t Alignment);
    void sLogo(const QString& Filename, float StartX, float StartY, float Width, float Height);

    // Reads the definition, lays the pages out (raising the events) and then
    // previews or prints them. Its own failures are reported in a message box
    // and give false; the host is never left with an exception. Without a
    // printer installed the pages are shown in the preview window.
    bool PrintReport(const QString& PrinterDeviceName = QString());
    QString EstraiRiga(QString& Testo, float X, float EndX);
    // Sets a field of the section by name; a failure asks whether to retry.
    void SetModuloStampa(const QString& Valore, const QString& Campo, Section* Coll);
    void CopyBodyFields(vistora::Body& Origin, vistora::Body& Destination);

    // The stored properties, under their keys; values equal to their default
    // are not written.
    void ReadProperties(const QVariantMap& bag);
    void WriteProperties(QVariantMap& bag) const;
    // A new control placed on a window: the colours set through their
    // setters, the sections emptied.
    void InitProperties();

    // The model and page settings (for hosts that build the model themselves,
    // and for tests).
    ReportEngine& engine() { return m_engine; }

signals:
    void BeforePrintStart(std::shared_ptr<bn::vistora::Head>& mHead, std::shared_ptr<bn::vistora::Tail>& mTail);
    void BeforePrintHeader(bn::vistora::Head& mHead);
    void BeforePrintTail(bn::vistora::Tail& mTail);
    void BeforePrintLastTail(bn::vistora::Tail& mTail);
    void BeforePrintBodyLine(bn::vistora::Body& mBody, bool& NoMoreLines);
    // A property changed; the name is the property's own.
    void PropertyChanged(const QString& name);

private:
    // Raises the signals for the layout.
    class Events;
    ReportEngine m_engine;
    int32_t m_buttonsColor = 0xAE855A;
    int32_t m_textBackColor = 0xFFFFFF;
    int32_t m_textForeColor = 0;
    int32_t m_textOnWindowColor = 0xFFFFFF;
    int32_t m_windowColor = 0xBE956A;
    int32_t m_windowEvidColor = 0xA08053;

};

} // namespace bn::vistora
