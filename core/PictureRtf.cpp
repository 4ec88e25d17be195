/*
 * Converts a bitmap to an RTF picture group and places pictures in a Qt rich-text box. For RTF,
 * dibOf packs the pixels, metafileOf wraps them in metafile records, and rtfPictureGroup writes
 * the result as hexadecimal with the sizes in front. InsertPictureRTF takes a separate path: it
 * stores the image as a document resource and uses none of the RTF code.
 */
#include "core/PictureRtf.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace bn {
namespace {

// Windows metafile record functions and constants.
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kDibBitBlt = 0x0940;
constexpr uint16_t kAnisotropic = 8;
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr int kBytesPerLine = 39;

// Low byte first whatever the host's byte order, as metafiles require; put32 builds on it with the
// low word first.
void put16(QByteArray& out, uint16_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A record: its size in 16-bit words, its function, its parameters.
void record(QByteArray& out, uint16_t function, const QByteArray& params, uint32_t& maxWords) {
    // The 6 bytes are the size and function fields. A map mode record with 2 parameter bytes is (6
    // + 2) / 2 = 4 words. Parameters must have an even length, and the largest size is gathered
    // for the file header.
    const auto words = static_cast<uint32_t>((6 + params.size()) / 2);
    maxWords = std::max(maxWords, words);
    put32(out, words);
    put16(out, function);
    out.append(params);
}

// A 24-bit device-independent bitmap, bottom-up rows padded to 4 bytes.
QByteArray dibOf(const QImage& bitmap) {
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16, a width of 4 stays at
    // 12.
    const int stride = (w * 3 + 3) & ~3;
    QByteArray dib;
    put32(dib, 40);
    put32(dib, static_cast<uint32_t>(w));
    // A positive height declares the rows bottom-up, which is why the loop below starts from the
    // last one.
    put32(dib, static_cast<uint32_t>(h));
    put16(dib, 1);  // planes
    put16(dib, 24); // bits per pixel
    put32(dib, 0);  // no compression
    put32(dib, static_cast<uint32_t>(stride * h));
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    for (int y = h - 1; y >= 0; --y) {
        const uchar* line = rgb.constScanLine(y);
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            row[x * 3] = static_cast<char>(line[x * 3 + 2]); // blue
            row[x * 3 + 1] = static_cast<char>(line[x * 3 + 1]);
            row[x * 3 + 2] = static_cast<char>(line[x * 3]); // red
        }
        dib.append(row);
    }
    return dib;
}

int himetric(int pixels, int dotsPerMeter) {
    // At the fallback of 96 dpi, 96 pixels come to 2540 hundredths of a millimetre, which is one
    // inch.
    const double dpm = dotsPerMeter > 0 ? dotsPerMeter : 96 / 0.0254;
    return static_cast<int>(std::lround(pixels * 100000.0 / dpm));
}

} // namespace

QByteArray metafileOf(const QImage& bitmap) {
    // Metafile coordinates are 16-bit, so the bitmap's sides must fit in them.
    const auto w = static_cast<uint16_t>(bitmap.width());
    const auto h = static_cast<uint16_t>(bitmap.height());
    QByteArray body;
    uint32_t maxWords = 0;
    QByteArray p;
    put16(p, kAnisotropic);
    record(body, kSetMapMode, p, maxWords);
    p.clear();
    // Metafile parameters are stored in reverse order, so y comes before x and height before width
    // in all these records.
    put16(p, 0); // y
    put16(p, 0); // x
    record(body, kSetWindowOrg, p, maxWords);
    p.clear();
    put16(p, h);
    put16(p, w);
    record(body, kSetWindowExt, p, maxWords);
    p.clear();
    put32(p, kSrcCopy);
    put16(p, 0); // source y, x
    put16(p, 0);
    put16(p, h); // height, width
    put16(p, w);
    put16(p, 0); // destination y, x
    put16(p, 0);
    p.append(dibOf(bitmap));
    record(body, kDibBitBlt, p, maxWords);
    record(body, 0x0000, QByteArray(), maxWords); // end of file

    QByteArray file;
    put16(file, 2);      // a metafile on disk
    put16(file, 9);      // header words
    put16(file, 0x0300); // version
    // The total length in words includes the 18 bytes of this header, so the body must be complete
    // before it is written.
    put32(file, static_cast<uint32_t>((18 + body.size()) / 2));
    put16(file, 0); // objects
    put32(file, maxWords);
    put16(file, 0);
    return file + body;
}

QString rtfPictureGroup(const QByteArray& metafile, int picw, int pich, int goalw, int goalh) {
    QString rtf = QStringLiteral("{\\pict\\wmetafile8\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4 ")
                      .arg(picw)
                      .arg(pich)
                      .arg(goalw)
                      .arg(goalh);
    // Each full line is 78 digits for 39 bytes; the last may be shorter.
    for (qsizetype i = 0; i < metafile.size(); i += kBytesPerLine)
        rtf += QStringLiteral("\r\n") + QString::fromLatin1(metafile.mid(i, kBytesPerLine).toHex());
    rtf += QStringLiteral("\r\n}");
    return rtf;
}

QString PictureToRTF(const QImage& picture, double twipsPerPixelX, double twipsPerPixelY) {
    return rtfPictureGroup(metafileOf(picture), himetric(picture.width(), picture.dotsPerMeterX()),
                           himetric(picture.height(), picture.dotsPerMeterY()),
                           static_cast<int>(std::lround(picture.width() * twipsPerPixelX)),
                           static_cast<int>(std::lround(picture.height() * twipsPerPixelY)));
}

QString PictureToRTF(const QImage& picture) {
    double dpiX = 96;
    double dpiY = 96;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        dpiX = screen->logicalDotsPerInchX();
        dpiY = screen->logicalDotsPerInchY();
    }
    // An inch has 1440 twips, so 96 dpi gives 15 per pixel and a picture 200 pixels wide gets a
    // goal of 3000.
    return PictureToRTF(picture, 1440.0 / dpiX, 1440.0 / dpiY);
}

void InsertPictureRTF(QTextEdit& box, const QImage& picture) {
    QTextDocument* doc = box.document();
    const QTextCursor current = box.textCursor();
    const int start = current.selectionStart();
    const int end = current.selectionEnd();

    // Shared by all boxes, so each inserted picture has its own resource name and cannot replace
    // an earlier one.
    static int serial = 0;
    const QString name = QStringLiteral("bnpicture://%1").arg(++serial);
    doc->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    // A separate cursor without a selection is used, because inserting through the box's own would
    // replace the selected text.
    QTextCursor at(doc);
    at.setPosition(start);
    at.insertImage(name);

    QTextCursor caret(doc);
    // An image takes one character position. With 4 to 9 selected, the text moves to 5 to 10 and
    // the caret goes to 10.
    caret.setPosition(end + 1);
    box.setTextCursor(caret);
}

} // namespace bn
