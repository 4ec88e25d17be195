/*
 * Checks the picture code layer by layer: the hex text of the RTF group, the sizes written in its
 * header, the metafile bytes, and finally the insertion into a QTextEdit. The metafile is read
 * back with word and dword, which decode its little-endian fields at byte offsets. The folder
 * chooser is tested through a hook that answers in place of the dialog and records the titles it
 * was given.
 */
#include "core/FolderChooser.h"
#include "core/PictureRtf.h"
#include "tests/core/helpers/HelpersTestSupport.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

// Low byte first: 40 09 gives 0x0940. Going through uint8_t matters because char may be signed,
// and a byte from 0x80 up would otherwise spread its sign over the high byte. The caller must make
// sure that at + 1 is inside the array.
uint16_t word(const QByteArray& b, qsizetype at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
// The low word comes first. The high word is widened before the shift so that its top bit cannot
// land in the sign of an int.
uint32_t dword(const QByteArray& b, qsizetype at) {
    return word(b, at) | (static_cast<uint32_t>(word(b, at + 2)) << 16);
}

TEST(PictureRtfTest, TheGroupAroundTheMetafileBytes) {
    QByteArray bytes;
    // The products pass 255 from i = 37 on (259 is stored as 3), so the data includes bytes of
    // 0x80 and above, which a signed char could spoil in the hex output.
    for (int i = 0; i < 100; ++i)
        bytes.append(static_cast<char>(i * 7));
    const QString rtf = rtfPictureGroup(bytes, 3175, 1058, 1800, 600);
    EXPECT_TRUE(rtf.startsWith(
        QStringLiteral("{\\pict\\wmetafile8\\picw3175\\pich1058\\picwgoal1800\\pichgoal600 \r\n")));
    EXPECT_TRUE(rtf.endsWith(QStringLiteral("\r\n}")));
    // Drops the header line, then the last 3 characters: CR, LF and the closing brace.
    const QString body = rtf.mid(rtf.indexOf(QStringLiteral("\r\n")) + 2).chopped(3);
    const QStringList lines = body.split(QStringLiteral("\r\n"));
    // 100 bytes make 200 hex digits: two lines of 78, which is 39 bytes each, and a last one of
    // 44.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 78);
    EXPECT_EQ(lines[1].size(), 78);
    EXPECT_EQ(lines[2].size(), 44);
    EXPECT_EQ(lines[0].left(6), "00070e");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(lines.join(QString())).hasMatch());
    EXPECT_EQ(QByteArray::fromHex(lines.join(QString()).toLatin1()), bytes);
}

TEST(PictureRtfTest, SizesOfABitmapAt96Dpi) {
    QImage bitmap(120, 40, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    bitmap.setDotsPerMeterX(3780); // 96 dpi
    bitmap.setDotsPerMeterY(3780);
    // At 15 twips a pixel, 120 x 40 pixels become goals of 1800 x 600. 1800 twips are 1.25 inches
    // or 31.75 mm, hence 3175 in hundredths of a millimetre; 600 give 1058.
    const QString rtf = PictureToRTF(bitmap, 15, 15);
    EXPECT_TRUE(rtf.startsWith(
        QStringLiteral("{\\pict\\wmetafile8\\picw3175\\pich1058\\picwgoal1800\\pichgoal600 ")));
    // At 120 dpi a pixel is 12 twips.
    EXPECT_TRUE(PictureToRTF(bitmap, 12, 12).contains(QStringLiteral("\\picwgoal1440\\pichgoal480 ")));
}

// The metafile read back record by record: mapping mode, window, one copy
// of the bitmap, end.
TEST(PictureRtfTest, TheMetafileHoldsTheBitmap) {
    // Three pixels of 3 bytes make a 9-byte row, which is no multiple of 4, so the row padding
    // gets tested too.
    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(QColor(10, 20, 30));
    bitmap.setPixelColor(0, 1, QColor(200, 100, 50)); // bottom-left: the first pixel of a bottom-up DIB
    const QByteArray wmf = metafileOf(bitmap);

    ASSERT_GE(wmf.size(), 18);
    EXPECT_EQ(word(wmf, 0), 2);      // on disk
    EXPECT_EQ(word(wmf, 2), 9);      // header words
    EXPECT_EQ(word(wmf, 4), 0x0300); // version
    // The header gives the file size in 16-bit words, hence the doubling.
    EXPECT_EQ(dword(wmf, 6) * 2, static_cast<uint32_t>(wmf.size()));

    // One metafile record: at is its byte offset in the file, and words its length in 16-bit
    // words, including the size and function fields.
    struct Record {
        uint16_t function;
        qsizetype at;
        uint32_t words;
    };
    std::vector<Record> records;
    uint32_t largest = 0;
    for (qsizetype at = 18; at < wmf.size();) {
        const uint32_t words = dword(wmf, at);
        // Size and function alone take 3 words. Stopping at a smaller value also keeps the loop
        // from standing still on a length of 0.
        ASSERT_GE(words, 3u);
        records.push_back({word(wmf, at + 4), at, words});
        largest = std::max(largest, words);
        at += words * 2;
    }
    EXPECT_EQ(dword(wmf, 12), largest);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].function, 0x0103);
    // Parameters start 6 bytes into a record, after the 4-byte size and the 2-byte function.
    EXPECT_EQ(word(wmf, records[0].at + 6), 8); // anisotropic
    EXPECT_EQ(records[1].function, 0x020B);
    EXPECT_EQ(dword(wmf, records[1].at + 6), 0u); // origin 0,0
    EXPECT_EQ(records[2].function, 0x020C);
    EXPECT_EQ(word(wmf, records[2].at + 6), 2); // height, then width
    EXPECT_EQ(word(wmf, records[2].at + 8), 3);
    const Record& blt = records[3];
    EXPECT_EQ(blt.function, 0x0940);
    EXPECT_EQ(dword(wmf, blt.at + 6), 0x00CC0020u);
    EXPECT_EQ(word(wmf, blt.at + 14), 2); // height, width
    EXPECT_EQ(word(wmf, blt.at + 16), 3);
    // 6 bytes of size and function plus 16 bytes of fixed parameters come before the bitmap.
    const qsizetype dib = blt.at + 22;
    EXPECT_EQ(dword(wmf, dib), 40u);
    EXPECT_EQ(dword(wmf, dib + 4), 3u);
    // A positive height means the rows are stored bottom-up, so the pixel set at (0, 1) comes
    // first. At 24 bits there is no colour table, and the pixels follow the 40-byte header at
    // once.
    EXPECT_EQ(dword(wmf, dib + 8), 2u);
    EXPECT_EQ(word(wmf, dib + 14), 24);
    const qsizetype pixels = dib + 40;
    EXPECT_EQ(static_cast<uint8_t>(wmf[pixels]), 50); // blue, green, red
    EXPECT_EQ(static_cast<uint8_t>(wmf[pixels + 1]), 100);
    EXPECT_EQ(static_cast<uint8_t>(wmf[pixels + 2]), 200);
    EXPECT_EQ(static_cast<uint8_t>(wmf[pixels + 12]), 30); // next row after 9 bytes padded to 12
    EXPECT_EQ(records[4].function, 0x0000);
    EXPECT_EQ(records[4].words, 3u);
}

// Where the picture sits in the document, and where the caret ends up.
int picturePosition(QTextDocument& doc) {
    // Returns the document position of the first image fragment, or -1 when there is none.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) return it.fragment().position();
    return -1;
}

TEST(PictureRtfTest, InsertsAtTheCaretOrBeforeTheSelection) {
    QImage logo(4, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);

    QTextEdit box;
    box.setPlainText(QStringLiteral("scontrino"));
    QTextCursor caret = box.textCursor();
    caret.setPosition(4);
    box.setTextCursor(caret);
    InsertPictureRTF(box, logo);
    EXPECT_EQ(picturePosition(*box.document()), 4);
    // The picture takes up one position, so the caret moves from 4 to 5.
    EXPECT_EQ(box.textCursor().position(), 5);
    EXPECT_FALSE(box.textCursor().hasSelection());
    EXPECT_EQ(box.toPlainText().remove(QChar::ObjectReplacementCharacter), "scontrino");

    QTextEdit selected;
    selected.setPlainText(QStringLiteral("Negozio Bianchi"));
    QTextCursor word = selected.textCursor();
    word.setPosition(8);
    // The picture goes in at 8 and pushes the selected word from 8-15 to 9-16, which is why the
    // caret is expected at 16.
    word.setPosition(15, QTextCursor::KeepAnchor); // "Bianchi"
    selected.setTextCursor(word);
    InsertPictureRTF(selected, logo);
    EXPECT_EQ(picturePosition(*selected.document()), 8);
    EXPECT_EQ(selected.textCursor().position(), 16); // after the word
    EXPECT_FALSE(selected.textCursor().hasSelection());
    EXPECT_EQ(selected.toPlainText().remove(QChar::ObjectReplacementCharacter), "Negozio Bianchi");
    const QTextImageFormat image = [&] {
        QTextCursor c(selected.document());
        // A cursor's charFormat describes the character before it, so position 9 reads the picture
        // at 8.
        c.setPosition(9);
        return c.charFormat().toImageFormat();
    }();
    EXPECT_EQ(selected.document()->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>(),
              logo);
}

class FolderChooserTest : public ::testing::Test {
protected:
    // The hook outlives the test object and captures its this pointer, so it must be removed
    // before the fixture is destroyed.
    void TearDown() override { setFolderChooserHook({}); }
    void answer(const QString& chosen) {
        // chosen is captured by value because the hook runs after answer has returned.
        setFolderChooserHook([this, chosen](const QString& title, QWidget*, const QString&) {
            titles << title;
            return chosen;
        });
    }
    QStringList titles;
};

TEST_F(FolderChooserTest, ThePathWithoutAFinalSlash) {
    QTemporaryDir dir;
    answer(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(BrowseForFolder(QStringLiteral("Selezione percorso dati")), dir.path());
    // The root keeps its slash, as removing it would leave an empty text, the same result as a
    // cancelled choice.
    answer(QStringLiteral("/"));
    EXPECT_EQ(BrowseForFolder(QStringLiteral("Selezione percorso del backup")), "/");
    answer(QString());
    EXPECT_EQ(BrowseForFolder(), ""); // cancelled
    answer(dir.filePath(QStringLiteral("mancante")));
    EXPECT_EQ(BrowseForFolder(), ""); // not a folder of the file system
    // One title per call, in order, including the calls that returned nothing; the last two show
    // the default title.
    EXPECT_EQ(titles,
              QStringList(
                  {QStringLiteral("Selezione percorso dati"), QStringLiteral("Selezione percorso del backup"),
                   QStringLiteral("Selezionare un folder"), QStringLiteral("Selezionare un folder")}));
}

} // namespace
} // namespace bn::test
