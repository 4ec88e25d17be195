/*
 * Draws a button face for one state into a QImage and computes the regions that give a button its
 * outline. PaintButtonSurface runs a short-lived Painter, whose paint() either copies a state
 * picture (type 0) or fills the face colour and hands over to the look of the given type. The
 * looks build on the same clipped pixel, line and frame helpers and on drawCaption, which also
 * works out where an inside picture goes. That picture is not drawn here: only its rectangle and
 * flags are written to the caller's InsidePictureBox. BuildShape cuts the corner pixels that the
 * matching looks leave unpainted.
 */
#include "widgets/ButtonPainter.h"

#include "base/VbColor.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace bn {
namespace {

// Rounds to the nearest integer, halves to even.
int nearest(double v) {
    // 2.5 gives 2 and 3.5 gives 4; this relies on the default floating-point rounding mode.
    return static_cast<int>(std::nearbyint(v));
}

// A rectangle with exclusive right and bottom edges, as the drawing works with.
struct Box {
    int l = 0, t = 0, r = 0, b = 0;
};

constexpr int32_t RimColor = 0x00733C00;
constexpr int32_t RimCornerColor = 0x007B4D10;
constexpr int32_t Type5FocusColor = 0x00CC9999;
// Shared by measure() and drawCaption(), so that the text wraps in drawing as it did in measuring.
constexpr unsigned CaptionFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;

// Holds references to the surface, the face and the picture box, so it must not outlive the call
// that made it. The font is a copy because bold() changes it, and m_text is the colour the next
// caption will use.
class Painter {
public:
    Painter(QImage& surface, const ButtonFace& face, int state, InsidePictureBox& picture)
        : m_img(surface), m_face(face), m_state(state), m_pic(picture), m_w(surface.width()),
          m_h(surface.height()), m_font(face.font) {}

    void paint();

private:
    const SchemeColors& c() const { return m_face.colors; }

    void pixel(int x, int y, int32_t color) {
        // Clips to the surface, so the looks can use fixed insets such as W - 4 on very small
        // buttons without writing outside the image.
        if (x >= 0 && y >= 0 && x < m_w && y < m_h) m_img.setPixel(x, y, vbColor(color).rgb());
    }
    // From the start point up to, not including, the end point.
    void line(int x1, int y1, int x2, int y2, int32_t color) {
        // Integer Bresenham walk. Because the end point is left out, line(1, 0, W - 1, 0) paints
        // columns 1 to W - 2, and a line whose two points are equal paints nothing. If the end
        // lies before the start, the walk runs backwards.
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int err = dx - dy;
        int x = x1, y = y1;
        while (x != x2 || y != y2) {
            pixel(x, y, color);
            const int e2 = 2 * err;
            if (e2 > -dy) {
                err -= dy;
                x += sx;
            }
            if (e2 < dx) {
                err += dx;
                y += sy;
            }
        }
    }
    // The outline drawn inside the rectangle: columns l..r-1, rows t..b-1.
    void frame(int l, int t, int r, int b, int32_t color) {
        // Without this test an inverted rectangle would still be painted, since line() also walks
        // backwards.
        if (r <= l || b <= t) return;
        line(l, t, r, t, color);
        line(l, b - 1, r, b - 1, color);
        line(l, t, l, b, color);
        line(r - 1, t, r - 1, b, color);
    }
    void fill(int l, int t, int r, int b, int32_t color) {
        const QRgb rgb = vbColor(color).rgb();
        for (int y = std::max(t, 0); y < std::min(b, m_h); ++y)
            for (int x = std::max(l, 0); x < std::min(r, m_w); ++x)
                m_img.setPixel(x, y, rgb);
    }
    void text(int32_t color) { m_text = color; }
    // Switching off returns to the weight of the face's own font, so a font that is already bold
    // stays bold.
    void bold(bool on) { m_font.setBold(on ? true : m_face.font.bold()); }
    void captionN() { drawCaption(Box{0, 0, m_w, m_h}); }
    // Only the top left corner moves by 2; the right and bottom edges stay at the surface size.
    // How far the caption itself moves therefore depends on the centring in drawCaption().
    void captionP() { drawCaption(Box{2, 2, m_w, m_h}); }
    // The dotted focus rectangle, drawn by inverting every other pixel.
    void focus() {
        if (!m_face.focusCue) return;
        // Also resets the caption colour, so a caption drawn after the cue has the normal text
        // colour unless text() is called again.
        m_text = c().text;
        const int l = 4, t = 4, r = m_w - 4, b = m_h - 4;
        if (r <= l || b <= t) return;
        auto invert = [this](int x, int y) {
            // Only pixels with an even x + y are touched, and the mask leaves the alpha byte
            // alone. Inverting a pixel twice would restore it, so each one must be visited once:
            // the rows take the corners, the columns start and end one pixel further in, and the
            // two inequality tests cover a rectangle one pixel high or wide.
            if (((x + y) & 1) == 0 && x >= 0 && y >= 0 && x < m_w && y < m_h)
                m_img.setPixel(x, y, m_img.pixel(x, y) ^ 0x00FFFFFFu);
        };
        for (int x = l; x < r; ++x) {
            invert(x, t);
            if (b - 1 != t) invert(x, b - 1);
        }
        for (int y = t + 1; y < b - 1; ++y) {
            invert(l, y);
            if (r - 1 != l) invert(r - 1, y);
        }
    }

    void measure(Box& r) const {
        // Takes the width of r as the wrapping width and then replaces the right and bottom edges
        // with those of the wrapped block, keeping left and top. The huge height leaves the number
        // of lines unlimited, and the width is kept at 1 or more.
        const QFontMetrics fm(m_font);
        const int width = std::max(r.r - r.l, 1);
        const QRect block = fm.boundingRect(QRect(0, 0, width, 1 << 20),
                                            Qt::AlignLeft | Qt::AlignTop | CaptionFlags, m_face.caption);
        r.r = r.l + block.width();
        r.b = r.t + block.height();
    }
    void placeInsidePicture(const Box& box, Box& r, double th);
    void drawCaption(const Box& box);

    void type1();
    void type2();
    void type3();
    void type4();
    void type5();
    void type6();
    void type7();
    void pictureMode();

    QImage& m_img;
    const ButtonFace& m_face;
    int m_state;
    InsidePictureBox& m_pic;
    int m_w;
    int m_h;
    QFont m_font;
    int32_t m_text = 0;
};

// Works out the picture's rectangle and takes its room away from the caption rectangle r, which
// comes in equal to box. th is the height of one text line, even when the caption wraps. Each
// caption drawn overwrites the rectangle, so the last one decides: the disabled looks end with the
// unshifted caption and the pressed ones with the shifted one.
void Painter::placeInsidePicture(const Box& box, Box& r, double th) {
    const double pw = m_face.insidePicture.width(), ph = m_face.insidePicture.height();
    const double bw = box.r - box.l, bh = box.b - box.t;
    QRectF& p = m_pic.rect;
    double w = p.width(), h = p.height();
    // Fits the picture beside the caption (left or right of it).
    auto fitBeside = [&] {
        // Compares the scale allowed by half the height with the one allowed by the full width. A
        // 16 x 16 picture in a 100 x 40 box with th 10 gives 1.25 against 6.25, so the height
        // leads: h = 40 - 13 = 27 and w = 27. Otherwise the picture takes half the width and its
        // height follows.
        if ((bh / 2) / ph < bw / pw) {
            h = bh - 1.3 * th;
            w = pw / ph * h;
        } else {
            w = bw / 2;
            h = ph / pw * w;
        }
    };
    switch (m_face.pictureAlign) {
    case 0: { // above the caption
        const double top = box.t + 4;
        if (m_face.pictureResize) {
            m_pic.stretch = true;
            // The smaller of the two scales wins, so the proportions are kept. The caption's top
            // then goes to 4 pixels plus 1.2 line heights above the bottom edge.
            if ((bh - 1.2 * th) / ph < bw / pw) {
                h = bh - 1.3 * th;
                w = pw / ph * h;
            } else {
                w = bw;
                h = ph / pw * w;
            }
            r.t = nearest(r.t + r.b - 4 - 1.2 * th);
        } else {
            m_pic.stretch = false;
            w = pw;
            h = ph;
            // In a box 40 high with th 10, a picture 16 high ends at 20, before the limit 40 - 4 -
            // 12 = 24, and the caption room starts at 4 + 16 - 2 = 18. A picture 24 high ends at
            // 28, past the limit, so the caption gets the last line height, from 30.
            if (static_cast<float>(r.b - 4 - 1.2 * th) <= static_cast<float>(top + h))
                r.t = nearest(r.t + r.b - th);
            else
                r.t = nearest(top + r.t + h - 2);
        }
        p = QRectF(bw / 2 - w / 2, top, w, h);
        break;
    }
    case 1: { // left of the caption
        const double left = box.l + 4;
        if (m_face.pictureResize) {
            m_pic.stretch = true;
            fitBeside();
            r.l = nearest(w + 2);
        } else {
            m_pic.stretch = false;
            w = pw;
            h = ph;
            // The caption starts 2 pixels after the picture but gives up no more than half the
            // width. In a plain box 100 wide, a picture 16 wide puts it at 4 + 16 + 2 = 22, while
            // one 60 wide stops it at 50.
            if ((r.r - r.l) / 2.0 <= left + w)
                r.l = nearest((r.r - r.l) / 2.0);
            else
                r.l = nearest(left + r.l + w + 2);
        }
        // The pressed box is 2 pixels shorter, which lifts the centre by 1, and the added 4 makes
        // it a net move of 3 down: a picture 16 high in a surface 40 high goes from 12 to 15.
        p = QRectF(left, bh / 2 - h / 2 + (m_state == btnstate::Pressed ? 4 : 0), w, h);
        break;
    }
    case 2: { // below the caption
        if (m_face.pictureResize) {
            m_pic.stretch = true;
            if ((bh - 1.2 * th) / ph < bw / pw) {
                h = bh - 1.2 * th;
                w = pw / ph * h;
            } else {
                w = bw;
                h = ph / pw * w;
            }
            r.t += 2;
            r.b = nearest(box.b - 4 - h);
        } else {
            m_pic.stretch = false;
            w = pw;
            h = ph;
            // If a line of text does not fit above the picture, the caption keeps one line height
            // at the top and may overlap it. With box.b 40 and th 10, a picture 16 high compares
            // 15 with 22 and the room ends at 22; one 30 high compares 15 with 8 and the room is 2
            // to 12.
            if (1.1 * th + 4 >= box.b - 2 - h) {
                r.t += 2;
                r.b = nearest(th + r.t);
            } else {
                r.b = nearest(box.b - 2 - h);
            }
        }
        // Applies to the disabled state as well as the pressed one, unlike the shifts for the left
        // and right positions.
        const double shift = m_state != btnstate::Up ? 2 : 0;
        p = QRectF(bw / 2 - w / 2 + shift, box.b - 4 - h + shift, w, h);
        break;
    }
    case 3: { // right of the caption
        if (m_face.pictureResize) {
            m_pic.stretch = true;
            fitBeside();
            r.r = nearest(r.r - w + 4);
        } else {
            m_pic.stretch = false;
            w = pw;
            h = ph;
            if ((r.r - r.l) / 2.0 <= w + 4)
                r.r = nearest((r.r - r.l) / 2.0);
            else
                r.r = nearest(r.r - w + 4);
        }
        p = QRectF(box.r - 4 - w, bh / 2 - h / 2 + (m_state == btnstate::Pressed ? 4 : 0), w, h);
        break;
    }
    default:
        break; // keeps its place and size
    }
    // Reached for every alignment, including the default one, which leaves the rectangle and the
    // stretch flag as the caller set them.
    m_pic.visible = true;
}

void Painter::drawCaption(const Box& box) {
    const QString& caption = m_face.caption;
    // An empty caption returns before the picture is placed, so the caller's box then stays as it
    // was.
    if (caption.isEmpty()) return;
    const double th = QFontMetrics(m_font).height();
    Box r;
    float dx = 0, dy = 0;
    if (m_face.insidePicture.isNull()) {
        // The same room for the caption wherever the box starts: the
        // pressed and engraved copies, drawn from an offset box, must break
        // their lines where the plain one does.
        r = Box{box.l, box.t, box.l + m_w - 6, box.b};
        measure(r);
        // Subtracting the far edge from the surface size halves the offset of a shifted box. On a
        // surface 100 wide, a block 40 wide lands at 31 from a box starting at 0 (dx 31) and at 32
        // from one starting at 2 (dx 30), so a pressed caption moves by one pixel.
        dy = static_cast<float>(m_h - r.b) / 2 + 1;
        dx = static_cast<float>(m_w - r.r) / 2 + 1;
    } else {
        r = box;
        placeInsidePicture(box, r, th);
        switch (m_face.pictureAlign) {
        case 0: {
            // measure() overwrites the bottom edge, so the end of the free room is saved first and
            // the block is centred between the two. The left alignment does the same with the
            // right edge.
            const int b = r.b;
            measure(r);
            dy = static_cast<float>(b - r.b) / 2;
            dx = static_cast<float>(m_w - r.r) / 2;
            break;
        }
        case 1: {
            const int q = r.r;
            measure(r);
            dy = static_cast<float>(m_h - r.b) / 2;
            dx = static_cast<float>(q - r.r) / 2;
            break;
        }
        case 2: {
            dy = static_cast<float>(r.t);
            const int b = r.b;
            // With the top at 0, measure() leaves the plain block height in r.b, while dy carries
            // the old top. Room from 2 to 22 and a block 10 high give 2 + (22 - 10) / 2 = 8.
            r.t = 0;
            measure(r);
            dy += static_cast<float>(b - r.b) / 2;
            dx = static_cast<float>(m_w - r.r) / 2;
            break;
        }
        case 3: {
            dx = static_cast<float>(r.l);
            const int q = r.r;
            measure(r);
            dy = static_cast<float>(m_h - r.b) / 2;
            dx += static_cast<float>(q - r.r) / 2;
            break;
        }
        default:
            // The rectangle stays the whole box, unmeasured, so the caption is drawn centred along
            // its top edge.
            break;
        }
    }
    // The box keeps the measured size: rounding both edges apart could take
    // a pixel off and break the caption's lines elsewhere.
    const int larghezza = r.r - r.l, altezza = r.b - r.t;
    r.t = nearest(dy + r.t);
    r.l = nearest(dx + r.l);
    r.b = r.t + altezza;
    r.r = r.l + larghezza;

    {
        // The braces end this QPainter before pixels are written directly to the same image again.
        QPainter p(&m_img);
        p.setFont(m_font);
        p.setPen(vbColor(m_text));
        p.drawText(QRect(r.l, r.t, r.r - r.l, r.b - r.t),
                   static_cast<int>(Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip | CaptionFlags),
                   caption);
    }
    // Type 5 never calls focus(); this frame, two pixels outside the measured caption block, is
    // its focus cue.
    if (m_face.type == 5 && m_face.focusCue) frame(r.l - 2, r.t - 2, r.r + 2, r.b + 2, Type5FocusColor);
}

void Painter::type1() {
    const int W = m_w, H = m_h;
    // Leaves the four corner pixels unpainted, the same ones BuildShape() removes for type 1.
    auto darkLines = [&] {
        line(1, 0, W - 1, 0, c().darkShadow);
        line(1, H - 1, W - 1, H - 1, c().darkShadow);
        line(0, 1, 0, H - 1, c().darkShadow);
        line(W - 1, 1, W - 1, H - 1, c().darkShadow);
    };
    // Must follow the two frames: it repaints their right and bottom sides, which turns two plain
    // outlines into a bevel two pixels thick.
    auto innerLines = [&](int32_t color) {
        line(W - 2, 1, W - 2, H - 1, color);
        line(W - 3, 2, W - 3, H - 1, color);
        line(1, H - 2, W - 1, H - 2, color);
        line(2, H - 3, W - 2, H - 3, color);
    };
    if (!m_face.enabled) {
        // The engraved look: a highlight copy from the shifted box first, then the shadow copy
        // over it. In the opposite order the highlight would cover the shadow.
        text(c().highlight);
        captionP();
        text(c().shadow);
        captionN();
        darkLines();
        frame(1, 1, W - 1, H - 1, c().highlight);
        frame(2, 2, W - 2, H - 2, c().highlight);
        innerLines(c().shadow);
    } else if (m_state == btnstate::Up) {
        captionN();
        darkLines();
        frame(1, 1, W - 1, H - 1, c().highlight);
        frame(2, 2, W - 2, H - 2, c().highlight);
        innerLines(c().shadow);
        // The cue inverts whatever is already on the surface, caption included, so the caption is
        // drawn once more afterwards to lie on top.
        focus();
        text(c().text);
        captionN();
    } else if (m_state == btnstate::Pressed) {
        captionP();
        darkLines();
        frame(1, 1, W - 1, H - 1, c().shadow);
        frame(2, 2, W - 2, H - 2, c().shadow);
        innerLines(c().highlight);
        focus();
        text(c().text);
        captionP();
    }
}

void Painter::type2() {
    const int W = m_w, H = m_h;
    // The first frame stops one pixel short on the right and at the bottom, where the dark edge
    // goes. The shadow lines then replace the right and bottom sides of the light frame.
    auto raised = [&] {
        frame(0, 0, W - 1, H - 1, c().highlight);
        frame(1, 1, W - 1, H - 1, c().light);
        line(W - 1, 0, W - 1, H, c().darkShadow);
        line(W - 2, 1, W - 2, H - 1, c().shadow);
        line(0, H - 1, W - 1, H - 1, c().darkShadow);
        line(1, H - 2, W - 2, H - 2, c().shadow);
    };
    if (!m_face.enabled) {
        text(c().highlight);
        captionP();
        text(c().shadow);
        captionN();
        raised();
    } else if (m_state == btnstate::Up) {
        captionN();
        // The default button has its bevel moved in by one pixel to make room for the full dark
        // outline. In the up state focus() is called only on this path, so the dotted cue needs
        // both of these flags as well as focusCue.
        if (m_face.showFocusRect && m_face.displayAsDefault) {
            frame(1, 1, W - 1, H - 1, c().highlight);
            frame(2, 2, W - 2, H - 2, c().light);
            line(W - 2, 1, W - 2, H - 1, c().darkShadow);
            line(W - 3, 2, W - 3, H - 1, c().shadow);
            line(1, H - 2, W - 1, H - 2, c().darkShadow);
            line(2, H - 3, W - 2, H - 3, c().shadow);
            focus();
            frame(0, 0, W, H, c().darkShadow);
        } else {
            raised();
        }
        text(c().text);
        captionN();
    } else if (m_state == btnstate::Pressed) {
        captionP();
        // With showFocusRect the pressed look is two flat outlines; otherwise it is a sunken
        // bevel, with the light colours on the right and at the bottom.
        if (m_face.showFocusRect) {
            frame(0, 0, W, H, c().darkShadow);
            frame(1, 1, W - 1, H - 1, c().shadow);
            focus();
        } else {
            frame(0, 0, W - 1, H - 1, c().darkShadow);
            frame(1, 1, W - 1, H - 1, c().shadow);
            line(W - 1, 0, W - 1, H, c().highlight);
            line(W - 2, 1, W - 2, H - 1, c().light);
            line(0, H - 1, W - 1, H - 1, c().highlight);
            line(1, H - 2, W - 2, H - 2, c().light);
        }
        text(c().text);
        captionP();
    }
}

void Painter::type3() {
    const int W = m_w, H = m_h;
    auto P = [](int32_t color, int32_t n) { return ShiftColor(color, n, true); };
    // Skips three pixels at each corner, the ones BuildShape() cuts for types 3 and 4, and puts a
    // single corner-coloured pixel diagonally inside to round the outline.
    auto rim = [&](int32_t lineColor, int32_t cornerColor) {
        line(2, 0, W - 2, 0, lineColor);
        line(2, H - 1, W - 2, H - 1, lineColor);
        line(0, 2, 0, H - 2, lineColor);
        line(W - 1, 2, W - 1, H - 2, lineColor);
        pixel(1, 1, cornerColor);
        pixel(1, H - 2, cornerColor);
        pixel(W - 2, 1, cornerColor);
        pixel(W - 2, H - 2, cornerColor);
    };
    // One line per row; the step is held in single precision.
    auto gradient = [&](int32_t base, float span, bool upward) {
        // With H 25 and span 25 the step is 1, so row 10 is the base moved by -10. Downward, the
        // rows run from 1 and the last step falls below the surface, where it is clipped; upward,
        // they run from H - 1 to 0, so the top row is the darkest.
        const float step = span / static_cast<float>(H);
        for (int i = 1; i <= H; ++i) {
            const int32_t k = static_cast<int32_t>(std::nearbyint(-step * static_cast<float>(i)));
            const int y = upward ? H - i : i;
            line(0, y, W, y, P(base, k));
        }
    };
    if (!m_face.enabled) {
        // Face 0xC0C0C0 becomes 0xF0F0F0. The fill then takes 24 from red and green but 240 * 24 /
        // 192 = 30 from blue, giving 0xD2D8D8.
        const int32_t B = P(c().face, 48);
        fill(0, 0, W, H, P(B, -24));
        text(P(B, -104));
        captionN();
        rim(P(B, -84), P(B, -72));
    } else if (m_state == btnstate::Up) {
        const int32_t B = P(c().face, 48);
        gradient(B, 25.0f, false);
        rim(RimColor, RimCornerColor);
        // Type 3 has no dotted cue: either the default flags or focusCue alone selects this
        // coloured inner border instead of the plain shading.
        if ((m_face.showFocusRect && m_face.displayAsDefault) || m_face.focusCue) {
            frame(1, 2, W - 1, H - 2, 0x00E7AE8C);
            line(2, H - 2, W - 2, H - 2, 0x00EF826B);
            line(2, 1, W - 2, 1, 0x00FFE7CE);
            line(1, 2, W - 1, 2, 0x00F7D7BD);
            line(2, 3, 2, H - 3, 0x00F0D1B5);
            line(W - 3, 3, W - 3, H - 3, 0x00F0D1B5);
        } else {
            line(2, H - 2, W - 2, H - 2, P(B, -48));
            line(1, H - 3, W - 2, H - 3, P(B, -32));
            line(W - 2, 2, W - 2, H - 2, P(B, -36));
            line(W - 3, 3, W - 3, H - 3, P(B, -24));
            line(2, 1, W - 2, 1, P(B, 16));
            line(1, 2, W - 2, 2, P(B, 10));
            line(1, 2, 1, H - 2, P(B, -5));
            line(2, 3, 2, H - 3, P(B, -10));
        }
        text(c().text);
        captionN();
    } else if (m_state == btnstate::Pressed) {
        // Starts 32 below the base of the up look: face 0xC0C0C0 gives red 240 - 32 = 208 and blue
        // 240 - 40 = 200. The inner lines below are dark at the top and left and light at the
        // bottom and right, the reverse of the raised look.
        const int32_t B = P(P(c().face, 48), -32);
        gradient(B, 15.0f, true);
        rim(RimColor, RimCornerColor);
        line(2, H - 2, W - 2, H - 2, P(B, 16));
        line(1, H - 3, W - 2, H - 3, P(B, 10));
        line(W - 2, 2, W - 2, H - 2, P(B, 5));
        line(W - 3, 3, W - 3, H - 3, B);
        line(2, 1, W - 2, 1, P(B, -32));
        line(1, 2, W - 2, 2, P(B, -24));
        line(1, 2, 1, H - 2, P(B, -32));
        line(2, 2, 2, H - 2, P(B, -22));
        text(c().text);
        captionP();
    }
}

void Painter::type4() {
    const int W = m_w, H = m_h;
    const int32_t D = c().darkShadow, F = c().face, L = c().light, Hi = c().highlight, S = c().shadow;
    auto outerLines = [&] {
        line(2, 0, W - 2, 0, D);
        line(2, H - 1, W - 2, H - 1, D);
        line(0, 2, 0, H - 2, D);
        line(W - 1, 2, W - 1, H - 2, D);
    };
    // The up look from its caption on.
    auto upFromCaption = [&] {
        captionN();
        outerLines();
        pixel(1, 1, D);
        pixel(1, H - 2, D);
        pixel(W - 2, 1, D);
        pixel(W - 2, H - 2, D);
        pixel(1, 2, F);
        pixel(2, 1, F);
        line(3, 2, W - 3, 2, Hi);
        line(2, 2, 2, H - 3, Hi);
        pixel(3, 3, Hi);
        line(W - 3, 1, W - 3, H - 3, F);
        line(1, H - 3, W - 3, H - 3, F);
        pixel(W - 4, H - 4, F);
        line(W - 2, 3, W - 2, H - 2, S);
        line(3, H - 2, W - 2, H - 2, S);
        pixel(W - 3, H - 3, S);
        pixel(2, H - 2, F);
        pixel(2, H - 3, L);
        pixel(W - 2, 2, F);
        pixel(W - 3, 2, L);
    };
    if (!m_face.enabled) {
        fill(1, 1, W - 1, H - 1, L);
        text(Hi);
        captionP();
        text(S);
        upFromCaption();
    } else if (m_state == btnstate::Up) {
        fill(1, 1, W - 1, H - 1, L);
        upFromCaption();
    } else if (m_state == btnstate::Pressed) {
        // All pressed shades come from the shadow colour: with 0x808080, s(-16) is 0x707070 and
        // s(-64) is 0x404040. The frames come first because the later lines and pixels replace
        // parts of them.
        auto s = [S](int32_t n) { return ShiftColor(S, n); };
        fill(1, 1, W - 1, H - 1, s(-16));
        text(L);
        captionP();
        outerLines();
        frame(1, 1, W - 1, H - 1, s(-64));
        frame(2, 2, W - 2, H - 2, s(-32));
        pixel(2, 2, s(-64));
        pixel(3, 3, s(-32));
        pixel(1, 1, D);
        pixel(1, H - 2, D);
        pixel(W - 2, 1, D);
        pixel(W - 2, H - 2, D);
        line(W - 3, 1, W - 3, H - 3, S);
        line(1, H - 3, W - 2, H - 3, S);
        pixel(W - 4, H - 4, S);
        line(W - 2, 3, W - 2, H - 2, s(-16));
        line(3, H - 2, W - 2, H - 2, s(-16));
        pixel(W - 2, H - 3, s(-32));
        pixel(W - 3, H - 2, s(-32));
        pixel(2, H - 2, s(-32));
        pixel(2, H - 3, s(-16));
        pixel(1, H - 3, s(-16));
        pixel(W - 2, 2, s(-32));
        pixel(W - 3, 2, s(-16));
        pixel(W - 3, 1, s(-16));
        // The caption is repeated because the edges painted since the first copy may have covered
        // part of it.
        text(L);
        captionP();
    }
}

void Painter::type5() {
    const int W = m_w, H = m_h;
    const int32_t S = c().shadow;
    if (!m_face.enabled) {
        bold(true);
        text(S);
        captionN();
        frame(0, 0, W, H, S);
        bold(false);
    } else if (m_state == btnstate::Up) {
        bold(true);
        fill(1, 1, W, H, ShiftColor(c().face, 12));
        captionN();
        // Two outlines one pixel apart, the darker one over the lighter. Between them they miss
        // just the bottom left and top right pixels, which BuildShape() removes for type 5, and
        // the two single pixels below soften the points where they cross.
        frame(1, 1, W, H, c().highlight);
        frame(0, 0, W - 1, H - 1, ShiftColor(S, -26));
        pixel(1, H - 2, ShiftColor(S, 26));
        pixel(W - 2, 1, ShiftColor(S, 26));
        bold(false);
        text(c().text);
        captionN();
    } else if (m_state == btnstate::Pressed) {
        bold(true);
        fill(1, 1, W - 1, H - 1, ShiftColor(S, 16));
        frame(0, 0, W - 1, H - 1, ShiftColor(S, -26));
        line(W - 1, 1, W - 1, H, c().highlight);
        line(1, H - 1, W - 1, H - 1, c().highlight);
        captionP();
        bold(false);
        text(c().text);
        captionP();
    }
}

void Painter::type6() {
    const int W = m_w, H = m_h;
    const int32_t rimLight = ShiftColor(c().light, 8);
    // Paints two outlines in one colour and then replaces their right and bottom sides with the
    // other. Swapping the arguments turns the raised edge into the sunken one.
    auto look = [&](int32_t frames, int32_t lines) {
        frame(0, 0, W, H, frames);
        frame(1, 1, W - 1, H - 1, frames);
        line(W - 1, 0, W - 1, H, lines);
        line(W - 2, 1, W - 2, H - 1, lines);
        line(0, H - 1, W, H - 1, lines);
        line(1, H - 2, W - 1, H - 2, lines);
    };
    if (!m_face.enabled) {
        text(c().shadow);
        captionN();
        look(rimLight, c().shadow);
    } else if (m_state == btnstate::Up) {
        captionN();
        look(rimLight, c().shadow);
        focus();
        text(c().text);
        captionN();
    } else if (m_state == btnstate::Pressed) {
        captionP();
        look(c().shadow, rimLight);
        focus();
        text(c().text);
        captionP();
    }
}

void Painter::type7() {
    const int W = m_w, H = m_h;
    if (!m_face.enabled) {
        text(c().highlight);
        captionN();
        frame(0, 0, W, H, c().highlight);
        line(W - 1, 0, W - 1, H, c().shadow);
        line(0, H - 1, W - 1, H - 1, c().shadow);
    } else if (m_state == btnstate::Up) {
        frame(0, 0, W, H, c().highlight);
        line(W - 1, 0, W - 1, H, c().shadow);
        line(0, H - 1, W, H - 1, c().shadow);
        focus();
        text(c().text);
        captionN();
    } else if (m_state == btnstate::Pressed) {
        // Here the cue comes after the caption, so its dots show over the text where the two meet;
        // in the up state the caption is drawn last.
        captionP();
        frame(0, 0, W, H, c().shadow);
        line(W - 1, 0, W - 1, H, c().highlight);
        line(0, H - 1, W - 1, H - 1, c().highlight);
        focus();
    }
}

void Painter::pictureMode() {
    // Pure magenta is the colour pictureShape() leaves out of its region, so what neither picture
    // nor caption covers keeps that key colour.
    m_img.fill(QColor(255, 0, 255));
    const QPixmap pic = pictureForState(m_face, m_state);
    if (!pic.isNull()) {
        QPainter p(&m_img);
        // Drawn at its own size from the top left corner; it is not scaled to the surface.
        p.drawPixmap(0, 0, pic);
    }
    if (m_state == btnstate::Up) {
        text(c().text);
        captionN();
        focus();
    } else if (m_state == btnstate::Pressed) {
        text(c().text);
        captionP();
    } else {
        // This mode goes by the state alone and does not look at the enabled flag, so any state
        // other than up or pressed gets the engraved caption.
        text(c().highlight);
        captionP();
        text(c().shadow);
        captionN();
    }
}

void Painter::paint() {
    if (m_face.type == 0) {
        pictureMode();
        return;
    }
    fill(0, 0, m_w, m_h, c().face);
    // A disabled look sets its own colours before its first caption. For types 1 to 7, an enabled
    // face whose state is neither up nor pressed matches no branch and shows only this fill.
    if (m_face.enabled) text(c().text);
    switch (m_face.type) {
    case 1:
        type1();
        break;
    case 2:
        type2();
        break;
    case 3:
        type3();
        break;
    case 4:
        type4();
        break;
    case 5:
        type5();
        break;
    case 6:
        type6();
        break;
    case 7:
        type7();
        break;
    default:
        break; // the face colour only
    }
}

} // namespace

void PaintButtonSurface(QImage& surface, const ButtonFace& face, int state, InsidePictureBox& picture) {
    // The picture box is written only when a caption is drawn beside an inside picture. Otherwise
    // it keeps the caller's values, including an earlier visible flag.
    if (surface.isNull()) return;
    Painter(surface, face, state, picture).paint();
}

QPixmap pictureForState(const ButtonFace& face, int state) {
    if (state == btnstate::Up) return face.upImage;
    if (state == btnstate::Pressed) return face.downImage;
    // Only the disabled picture has a fallback; a missing pressed picture comes back null, and
    // pictureMode() then shows just the key colour and the caption.
    return face.disabledImage.isNull() ? face.upImage : face.disabledImage;
}

QRegion BuildShape(int32_t type, int width, int height) {
    QRegion shape(0, 0, width, height);
    if (width <= 0 || height <= 0) return shape;
    const int W = width, H = height;
    // Subtracting a pixel twice, or one outside the rectangle, changes nothing, so very small
    // sizes need no special case.
    auto cut = [&shape](std::initializer_list<QPoint> points) {
        for (const QPoint& p : points)
            shape -= QRegion(p.x(), p.y(), 1, 1);
    };
    switch (type) {
    case 1:
        cut({{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}});
        break;
    case 3:
    case 4:
        cut({{0, 0},
             {1, 0},
             {0, 1},
             {W - 2, 0},
             {W - 1, 0},
             {W - 1, 1},
             {0, H - 1},
             {1, H - 1},
             {0, H - 2},
             {W - 2, H - 1},
             {W - 1, H - 1},
             {W - 1, H - 2}});
        break;
    case 5:
        cut({{0, H - 1}, {W - 1, 0}});
        break;
    default:
        break;
    }
    return shape;
}

QRegion pictureShape(const QPixmap& picture) {
    if (picture.isNull()) return {};
    const QImage img = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QRegion shape;
    for (int y = 0; y < img.height(); ++y) {
        int start = -1;
        // Runs one column past the edge, where solid stays false, to close a run that reaches the
        // right side. In a row 5 wide with solid pixels 2 to 4, the run closes at x = 5 and adds a
        // strip 3 wide.
        for (int x = 0; x <= img.width(); ++x) {
            bool solid = false;
            if (x < img.width()) {
                const QRgb px = img.pixel(x, y);
                // A partly transparent pixel counts as solid; only zero alpha or exact magenta is
                // left out.
                solid = qAlpha(px) != 0 && (px & 0x00FFFFFFu) != 0x00FF00FFu;
            }
            if (solid && start < 0)
                start = x;
            else if (!solid && start >= 0) {
                shape += QRegion(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return shape;
}

} // namespace bn
