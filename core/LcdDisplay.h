#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace bn {

// The two-line, 20-character customer display of some till hardware. The
// program writes to it through the two calls its maker's device library
// offers; that library does not exist here, so the display in use is an
// object behind this interface (by default LcdLogFile). Every caller tests
// gLCD (set at start-up when lcd.txt is in the program folder) first.
class LcdDisplay {
public:
    virtual ~LcdDisplay() = default;
    // Writes `count` bytes (Windows-1252 codes) at the column and line,
    // both counted from 1. 0 when written; any other value is an error code.
    // The display accepts writes from the first call: nothing opens it.
    virtual int32_t VbWriteBufByteToLCD(const uint8_t* buffer, int32_t count, int32_t column,
                                        int32_t line) = 0;
    // Releases the display when the program ends.
    virtual void VbCloseLibrary() = 0;
};

// The stand-in display: each write becomes a time-stamped line of the text
// file lcd.log in the program folder ("line 1 col 1 |text|"), so that what
// the customer would have read can be followed. A file past 1 MB starts
// again, the old one kept as lcd.log.1. Writing never fails: a log that
// cannot be written is not the customer's display failing.
class LcdLogFile : public LcdDisplay {
public:
    int32_t VbWriteBufByteToLCD(const uint8_t* buffer, int32_t count, int32_t column, int32_t line) override;
    void VbCloseLibrary() override;
    // The log file: the program folder's lcd.log.
    static QString logPath();
};

// The display in use (created on first use); setLcdDisplay replaces it
// (nullptr goes back to the stand-in) and returns the previous one.
LcdDisplay& lcdDisplay();
std::unique_ptr<LcdDisplay> setLcdDisplay(std::unique_ptr<LcdDisplay> display);

// Writes the first 20 characters of the text (in Windows-1252) at the
// column and line. A display error shows the plain system box
// "VbWriteBufferToLCD error<code>" titled "Debugging", once per failed
// write; the sale goes on.
void ScriviLCD(const QString& text, int32_t column, int32_t line);
// Closes the display when gLCD is set (the main window's unload).
void ChiudiLCD();

} // namespace bn
