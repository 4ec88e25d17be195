#pragma once

#include <QByteArray>
#include <QString>

class QImage;
class QTextEdit;

namespace bn {

// Pictures in rich text.
//
// PictureToRTF gives the RTF picture group of a bitmap, as other programs
// read it: "{\pict\wmetafile8\picw..\pich..\picwgoal..\pichgoal.. " then the
// bytes of a Windows metafile (anisotropic mapping, window origin 0,0 and
// extent the bitmap's size in pixels, one copy of the bitmap) as lower-case
// hexadecimal, 39 bytes to a line, each line after CR LF, and CR LF "}" at
// the end. \picw and \pich are the picture's size in hundredths of a
// millimetre (from its resolution, 96 dpi when it has none); the goals are
// its size in pixels times the screen's twips per pixel, rounded.
QString PictureToRTF(const QImage& picture);
QString PictureToRTF(const QImage& picture, double twipsPerPixelX, double twipsPerPixelY);

// The building blocks: the metafile of a bitmap, and the group around
// metafile bytes.
QByteArray metafileOf(const QImage& bitmap);
QString rtfPictureGroup(const QByteArray& metafile, int picw, int pich, int goalw, int goalh);

// Puts the picture into a rich-text box before its selected text (at the
// caret when nothing is selected); the selected text stays, and the caret
// ends up after it with nothing selected. The box's document holds the
// picture itself (Qt's rich text has no RTF to splice).
void InsertPictureRTF(QTextEdit& box, const QImage& picture);

} // namespace bn
