/*
 * Two jobs share the measuring here. One walks a window's widget tree in global coordinates and
 * writes a line for each control that lies outside the screen or its visible area, or whose
 * caption needs more pixels than the style leaves it. The other changes live widgets: an event
 * filter on the application fits top-level windows as they show and makes text boxes show the
 * start of their text, while free functions scale, centre, narrow or widen on request. The walk
 * only reads the widgets, so its result depends on their current geometry. The filter lives in one
 * guarded pointer and belongs to the application object.
 */
#include "widgets/ScreenFit.h"

#include "widgets/FieldExit.h"
#include "widgets/stMultiButton.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <cmath>

namespace bn {
namespace {

// A line of text may lose this much of its height (the last pixels of the
// descenders) before it reads as cut.
constexpr int kVerticalSlack = 2;
// A line edit keeps this much free on each side of its text.
constexpr int kLineEditMargin = 2;
// The characters a combo box asks room for when it may narrow.
constexpr int kShortestBox = 6;

// Doubled ampersands are parked as \x01 while the single ones are removed, then come back as one:
// "Sal&va && chiudi" gives "Salva & chiudi". Removing first would lose the literal ampersand too.
QString withoutMnemonics(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Runs of white space, line breaks included, become one blank, so a caption of several lines
// cannot split a fault over several lines of the list.
QString quoted(const QString& text) {
    return QStringLiteral("\"") + text.simplified() + QStringLiteral("\"");
}

// A label's text comes back raw, since an ampersand in it marks a key only when the label has a
// buddy. Widget types not tried here give an empty string, which nameOf() takes as no caption.
QString captionOf(const QWidget& w) {
    if (auto* l = qobject_cast<const QLabel*>(&w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(&w)) return withoutMnemonics(b->text());
    if (auto* m = qobject_cast<const stMultiButton*>(&w)) return withoutMnemonics(m->Caption());
    if (auto* g = qobject_cast<const QGroupBox*>(&w)) return withoutMnemonics(g->title());
    return {};
}

// The control's name as a reader finds it: its object name, or its class,
// caption and the nearest named container.
QString nameOf(const QWidget& w) {
    if (!w.objectName().isEmpty()) return w.objectName();
    QString name = QString::fromLatin1(w.metaObject()->className());
    const QString caption = captionOf(w);
    if (!caption.isEmpty()) name += QLatin1Char(' ') + quoted(caption);
    // The climb passes over unnamed parents and Qt's internal ones ("qt_..."). The window's own
    // name is tried before the climb stops at it, so an owner window is not mentioned.
    for (const QWidget* p = w.parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            name += QStringLiteral(" in ") + p->objectName();
            break;
        }
        if (p->isWindow()) break;
    }
    return name;
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Size without the window frame, at its place on the desktop. Rectangles from different parents
// can be compared only after this conversion.
QRect globalRect(const QWidget& w) {
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

// Walks the tree depth first: control() judges a widget's place and caption, then descend() picks
// which children to visit and with what clip. The clip is the part of the ancestors still in view,
// and it can only shrink on the way down.
class Checker {
public:
    Checker(const QRect& screen, QStringList& out) : m_screen(screen), m_out(out) {}

    void window(const QWidget& w) {
        // A real window counts with its title bar and borders, an embedded widget with its bare
        // rectangle. The children are then held against the area inside the frame.
        const QRect r = w.isWindow() ? w.frameGeometry() : globalRect(w);
        if (!m_screen.contains(r))
            fault(w, QStringLiteral("is %1, larger than or outside the screen %2")
                         .arg(rectText(r), rectText(m_screen)));
        children(w, globalRect(w));
    }

private:
    void fault(const QWidget& w, const QString& what) { m_out << nameOf(w) + QLatin1Char(' ') + what; }

    void children(const QWidget& parent, const QRect& clip) {
        for (QObject* o : parent.children()) {
            auto* c = qobject_cast<QWidget*>(o);
            // Child windows such as dialogs have a place of their own on the desktop, so the
            // parent's edges do not bind them. isHidden() tells of the widget's own state, not of
            // an ancestor's.
            if (!c || c->isWindow() || c->isHidden()) continue;
            control(*c, globalRect(parent), clip);
        }
    }

    // Reports at most one fault of place, the widest first: screen, then parent, then clip. A
    // control low in a long scrolled page lies inside its parent but outside the clip, hence the
    // wording about scrolling. The caption is measured in each case, as a misplaced control may
    // cut its text as well.
    void control(const QWidget& c, const QRect& parentRect, const QRect& clip) {
        // A control without area shows nothing; its caption and children are skipped with it.
        if (c.width() <= 0 || c.height() <= 0) return;
        const QRect g = globalRect(c);
        if (!m_screen.contains(g))
            fault(c, QStringLiteral("lies outside the screen (%1)").arg(rectText(g)));
        else if (!parentRect.contains(g))
            fault(c, QStringLiteral("is cut off by the edge of its container (%1)").arg(rectText(g)));
        else if (!clip.contains(g))
            fault(c, QStringLiteral("is out of view: it needs scrolling (%1)").arg(rectText(g)));
        caption(c);
        descend(c, clip.intersected(g));
    }

    // Scroll areas and MDI areas are handled before the general test below, because both derive
    // from QAbstractScrollArea and would otherwise be taken for closed controls.
    void descend(const QWidget& c, const QRect& clip) {
        if (auto* sa = qobject_cast<const QScrollArea*>(&c)) {
            const QWidget* contents = sa->widget();
            // The contents widget itself may be larger than the viewport, which is normal for
            // scrolling, so it is not judged. Its children are, against the visible part of the
            // viewport.
            if (contents && !contents->isHidden())
                children(*contents, clip.intersected(globalRect(*sa->viewport())));
            return;
        }
        if (auto* mdi = qobject_cast<const QMdiArea*>(&c)) {
            const QRect view = clip.intersected(globalRect(*mdi->viewport()));
            for (const QMdiSubWindow* s : mdi->subWindowList()) {
                if (s->isHidden()) continue;
                // Subwindows go through control() like ordinary children, with the viewport as
                // their container: one dragged half out of it is reported as cut off.
                control(*s, globalRect(*mdi->viewport()), view);
            }
            return;
        }
        // Compound controls keep their inner parts to themselves.
        if (qobject_cast<const QAbstractScrollArea*>(&c) || qobject_cast<const QComboBox*>(&c) ||
            qobject_cast<const QAbstractSpinBox*>(&c) || qobject_cast<const QLineEdit*>(&c) ||
            qobject_cast<const QAbstractButton*>(&c) || qobject_cast<const QTabBar*>(&c) ||
            qobject_cast<const QProgressBar*>(&c) || qobject_cast<const stMultiButton*>(&c))
            return;
        children(c, clip);
    }

    // The first matching type decides how the text is measured; other widgets have no caption
    // check. Of a plain line edit only the placeholder is measured, not its contents. The inner
    // edits of combo and spin boxes are not visited by descend(), so they are measured from here
    // through their owners.
    void caption(const QWidget& c) {
        if (auto* l = qobject_cast<const QLabel*>(&c)) return label(*l);
        if (auto* b = qobject_cast<const QPushButton*>(&c)) return button(*b, QStyle::SE_PushButtonContents);
        if (auto* b = qobject_cast<const QCheckBox*>(&c)) return button(*b, QStyle::SE_CheckBoxContents);
        if (auto* b = qobject_cast<const QRadioButton*>(&c))
            return button(*b, QStyle::SE_RadioButtonContents);
        if (auto* b = qobject_cast<const QToolButton*>(&c)) return toolButton(*b);
        if (auto* m = qobject_cast<const stMultiButton*>(&c)) return multiButton(*m);
        if (auto* g = qobject_cast<const QGroupBox*>(&c)) return groupBox(*g);
        if (auto* t = qobject_cast<const QTabBar*>(&c)) return tabBar(*t);
        if (auto* e = qobject_cast<const QLineEdit*>(&c)) return lineEdit(*e, e->placeholderText(), c);
        if (auto* cb = qobject_cast<const QComboBox*>(&c)) return comboBox(*cb);
        if (auto* sb = qobject_cast<const QAbstractSpinBox*>(&c)) return spinBox(*sb);
    }

    // Whether `text` fits `room` in `font`: wrapped at words when asked,
    // otherwise one line for each line of the text.
    static QString textFault(const QString& text, const QFont& font, const QRect& room, bool wrap) {
        // An empty result means the text fits; callers hand it to report(), which then writes
        // nothing.
        const QFontMetrics fm(font);
        if (wrap) {
            // Wrapping cannot help a single word wider than the room, so words are measured first.
            // A zero-width space (U+200B) counts as a place to break, like a blank.
            for (const QString& word :
                 text.split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")), Qt::SkipEmptyParts)) {
                if (fm.horizontalAdvance(word) > room.width())
                    return QStringLiteral("cuts the word %1 (%2 px wide, room for %3)")
                        .arg(quoted(word))
                        .arg(fm.horizontalAdvance(word))
                        .arg(room.width());
            }
            // The height given is practically unlimited, so the result is what the wrapped text
            // needs. Halving INT_MAX leaves headroom for sums on the rectangle, and the width is
            // at least 1 even when margins have eaten the room.
            const int h =
                fm.boundingRect(QRect(0, 0, std::max(room.width(), 1), INT_MAX / 2), Qt::TextWordWrap, text)
                    .height();
            if (h > room.height() + kVerticalSlack)
                return QStringLiteral("cuts its wrapped text (%1 px tall, room for %2)")
                    .arg(h)
                    .arg(room.height());
            return {};
        }
        // Without wrapping only the line breaks in the text count, and the widest line decides.
        const QStringList lines = text.split(QLatin1Char('\n'));
        int wide = 0;
        for (const QString& line : lines)
            wide = std::max(wide, fm.horizontalAdvance(line));
        if (wide > room.width())
            return QStringLiteral("cuts its text (%1 px wide, room for %2)").arg(wide).arg(room.width());
        if (lines.size() == 1) {
            // One line: its ink must lie inside, placed as the control
            // centres a line of the font's height.
            const QRect ink = fm.tightBoundingRect(text);
            // Ink is measured from the baseline, up being negative. With a font 16 high, ascent
            // 13, in a room of 10, the baseline is (10 - 16) / 2 + 13 = 10. A descender reaching 3
            // below it ends at 13, past the limit of 12, and is a fault; a text in capitals ending
            // at 9 passes, although the font is taller than the room.
            const int baseline = (room.height() - fm.height()) / 2 + fm.ascent();
            if (baseline + ink.top() < -kVerticalSlack ||
                baseline + ink.bottom() >= room.height() + kVerticalSlack)
                return QStringLiteral("cuts its text (%1 px tall, room for %2)")
                    .arg(ink.height())
                    .arg(room.height());
            return {};
        }
        // The first line takes the font's height, each further one the line spacing: three lines
        // at height 16 and spacing 18 need 16 + 2 * 18 = 52 pixels.
        const int h = fm.height() + static_cast<int>(lines.size() - 1) * fm.lineSpacing();
        if (h > room.height() + kVerticalSlack)
            return QStringLiteral("cuts its text (%1 px tall, room for %2)").arg(h).arg(room.height());
        return {};
    }

    void report(const QWidget& c, const QString& text, const QString& what) {
        // A control without a name is already named by its caption.
        if (!what.isEmpty())
            fault(c, c.objectName().isEmpty() ? what : quoted(text) + QLatin1Char(' ') + what);
    }

    // Rebuilds the rectangle the label draws in: contents less margin, then less the indent.
    void label(const QLabel& l) {
        QString text = l.text();
        if (text.isEmpty()) return;
        const bool rich =
            l.textFormat() == Qt::RichText || (l.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        // Markup would be counted as characters, so rich text is measured as the plain text it
        // shows. AutoText needs the same guess that Qt makes when drawing.
        if (rich) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        } else if (l.buddy()) {
            text = withoutMnemonics(text);
        }
        QRect room = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
        int indent = l.indent();
        // A negative indent asks for Qt's default: half the width of an "x" when the label has a
        // frame, otherwise nothing. With an "x" of 7 pixels that is 3.
        if (indent < 0)
            indent = l.frameWidth() > 0 ? QFontMetrics(l.font()).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        const Qt::Alignment a = l.alignment();
        // The indent takes room only at an edge the text is aligned to; a centred text loses none.
        if (a & Qt::AlignLeft) room.setLeft(room.left() + indent);
        if (a & Qt::AlignRight) room.setRight(room.right() - indent);
        if (a & Qt::AlignTop) room.setTop(room.top() + indent);
        if (a & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
        report(l, text, textFault(text, l.font(), room, l.wordWrap()));
    }

    // The style is asked for the room inside the button. The option carries what can change that
    // answer: flat look, default-button border, menu arrow, icon. Its text keeps the ampersands,
    // as when painting; the measured one has lost them.
    void button(const QAbstractButton& b, QStyle::SubElement contents) {
        const QString text = withoutMnemonics(b.text());
        if (text.isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(&b);
        opt.text = b.text();
        opt.icon = b.icon();
        opt.iconSize = b.iconSize();
        if (auto* pb = qobject_cast<const QPushButton*>(&b)) {
            if (pb->isFlat()) opt.features |= QStyleOptionButton::Flat;
            if (pb->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
            if (pb->menu()) opt.features |= QStyleOptionButton::HasMenu;
        }
        QRect room = b.style()->subElementRect(contents, &opt, &b);
        // The icon shares the contents rectangle with the text: one of 16 pixels takes 16 + 4 from
        // the left.
        if (!b.icon().isNull()) room.setLeft(room.left() + b.iconSize().width() + 4);
        report(b, text, textFault(text, b.font(), room, false));
    }

    // Needs no style option: the room is the button less 2 pixels a side. An icon then takes width
    // when it stands beside the text, height when it stands above it. Icon-only buttons show no
    // text to cut.
    void toolButton(const QToolButton& b) {
        const QString text = withoutMnemonics(b.text());
        if (text.isEmpty() || b.toolButtonStyle() == Qt::ToolButtonIconOnly) return;
        QRect room = b.rect().adjusted(2, 2, -2, -2);
        if (b.toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !b.icon().isNull())
            room.setLeft(room.left() + b.iconSize().width() + 4);
        if (b.toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !b.icon().isNull())
            room.setTop(room.top() + b.iconSize().height());
        report(b, text, textFault(text, b.font(), room, false));
    }

    // The one kind of button measured with wrapping, so its caption may run over several lines as
    // long as each word fits the width.
    void multiButton(const stMultiButton& b) {
        const QString text = withoutMnemonics(b.Caption());
        if (text.trimmed().isEmpty()) return;
        // The painter keeps a few pixels of face and edge around the caption.
        report(b, text, textFault(text, b.font(), b.rect().adjusted(3, 2, -3, -2), true));
    }

    // The style places the title, taking the check box and alignment into account. A fault is a
    // title rectangle that leaves the box or is narrower than the visible text.
    void groupBox(const QGroupBox& g) {
        const QString text = withoutMnemonics(g.title());
        if (text.isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(&g);
        opt.text = g.title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g.alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g.isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g.isFlat()) opt.features |= QStyleOptionFrame::Flat;
        const QRect label =
            g.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &g);
        // Blanks after the title draw nothing, and the style leaves them out.
        QString visibile = text;
        while (visibile.endsWith(QLatin1Char(' ')))
            visibile.chop(1);
        const int wide = QFontMetrics(g.font()).horizontalAdvance(visibile);
        if (!g.rect().contains(label) || label.width() < wide)
            fault(g, (g.objectName().isEmpty() ? QString() : quoted(text) + QLatin1Char(' ')) +
                         QStringLiteral("cuts its title (%1 px wide, box %2 px)").arg(wide).arg(g.width()));
    }

    // Works tab by tab, so one bar can add several lines. A tab scrolled partly out of the bar is
    // reported for that alone, since its width says nothing more.
    void tabBar(const QTabBar& t) {
        const QFontMetrics fm(t.font());
        const int space = t.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &t);
        for (int i = 0; i < t.count(); ++i) {
            if (!t.isTabVisible(i)) continue;
            const QString text = withoutMnemonics(t.tabText(i));
            const QRect r = t.tabRect(i);
            if (!t.rect().contains(r)) {
                fault(t, QStringLiteral("tab ") + quoted(text) + QStringLiteral(" is out of view"));
                continue;
            }
            // A text of 60 pixels with a style space of 24 and a 16 pixel icon needs 60 + 24 + 16
            // + 4 = 104.
            int wide = fm.horizontalAdvance(text) + space;
            if (!t.tabIcon(i).isNull()) wide += t.iconSize().width() + 4;
            if (r.width() < wide)
                fault(t,
                      QStringLiteral("tab ") + quoted(text) +
                          QStringLiteral(" cuts its text (%1 px wide, tab %2 px)").arg(wide).arg(r.width()));
        }
    }

    // The room a line edit leaves for its text.
    static QRect lineEditRoom(const QLineEdit& e) {
        // Goes from the outside in: frame, the style's contents rectangle, the text margins set on
        // the edit, then the fixed margin on both sides. A remainder of 100 pixels leaves 96 for
        // text.
        QStyleOptionFrame opt;
        opt.initFrom(&e);
        opt.rect = e.contentsRect();
        opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        QRect r = e.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &e);
        r = r.marginsRemoved(e.textMargins());
        return r.adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
    }

    // The fault is written under `owner`, so the inner edit of a combo or spin box appears under
    // the name of the box. Only width is checked here, not height.
    void lineEdit(const QLineEdit& e, const QString& text, const QWidget& owner) {
        if (text.isEmpty()) return;
        const QRect room = lineEditRoom(e);
        const int wide = QFontMetrics(e.font()).horizontalAdvance(text);
        if (wide > room.width())
            fault(owner, QStringLiteral("shows ") + quoted(text) +
                             QStringLiteral(" cut (%1 px wide, room for %2)").arg(wide).arg(room.width()));
    }

    void comboBox(const QComboBox& cb) {
        if (cb.isEditable() && cb.lineEdit()) {
            // An editable box's text at opening is the window's own hint.
            lineEdit(*cb.lineEdit(), cb.lineEdit()->placeholderText(), cb);
            return lineEdit(*cb.lineEdit(), cb.currentText(), cb);
        }
        // The placeholder of a box that cannot be edited shows only while no entry is chosen
        // (index -1). A chosen entry is not measured.
        if (cb.placeholderText().isEmpty() || cb.currentIndex() >= 0) return;
        QStyleOptionComboBox opt;
        opt.initFrom(&cb);
        opt.editable = false;
        opt.frame = cb.hasFrame();
        const QRect room =
            cb.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &cb);
        const int wide = QFontMetrics(cb.font()).horizontalAdvance(cb.placeholderText());
        if (wide > room.width())
            fault(cb, QStringLiteral("shows ") + quoted(cb.placeholderText()) +
                          QStringLiteral(" cut (%1 px wide, room for %2)").arg(wide).arg(room.width()));
    }

    void spinBox(const QAbstractSpinBox& sb) {
        // The inner edit gives the room, the box gives the text, prefix and suffix included.
        const auto* e = sb.findChild<QLineEdit*>();
        if (!e || sb.text().isEmpty()) return;
        lineEdit(*e, sb.text(), sb);
    }

    // In global coordinates, like the rectangles compared with it.
    QRect m_screen;
    // The caller's list, held by reference: it must outlive the checker.
    QStringList& m_out;
};

} // namespace

// An empty list means no fault was found.
QStringList screenFitProblems(const QWidget& window, const QRect& screen) {
    QStringList out;
    Checker(screen, out).window(window);
    return out;
}

namespace {

// A text box the program fills, or the user leaves, shows its text from the
// start: one longer than the box once read "ria Da Gino S.r.l.". A box the
// user is typing in keeps its cursor where it is; so does the one its window
// gives the focus to, also before the window is in front (without a window
// manager that comes late), where a text selected to be typed over stays
// selected.
void showFromStart(QLineEdit* e) {
    // With focus proxies the window remembers the widget at the end of the chain, so the chain is
    // followed before comparing.
    const QWidget* f = e;
    while (f->focusProxy()) f = f->focusProxy();
    if (e->hasFocus() || e->window()->focusWidget() == f) return;
    // Moving the cursor signals a change of position, which calls this function again; the test
    // for 0 ends that second call.
    if (e->cursorPosition() != 0) e->setCursorPosition(0);
}

// Sits on the application object, so it sees events before the widgets they are meant for. Show
// leads to fitWindowToScreen(), Polish to the one-time wiring of a text box.
class ScreenFitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // isWidgetType() is what makes the static_cast below valid, since objects that are not
        // widgets pass through here too.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) fitWindowToScreen(*w);
        } else if (event->type() == QEvent::Polish) {
            // Polish reaches a widget once it is fully built, so the cast sees its real type. The
            // property keeps a further Polish from connecting the signals twice.
            if (auto* e = qobject_cast<QLineEdit*>(watched); e && !e->property(kFromStart).toBool()) {
                e->setProperty(kFromStart, true);
                // Setting a text moves the cursor to its end, also when the
                // text stays the same (and no change is signalled). Typing
                // moves it too, right after saying the text was edited: that
                // move is the user's, in whatever window.
                connect(e, &QLineEdit::textEdited, e, [e] { e->setProperty(kTyped, true); });
                connect(e, &QLineEdit::cursorPositionChanged, e, [e] {
                    if (e->property(kTyped).toBool()) {
                        e->setProperty(kTyped, false);
                        return;
                    }
                    showFromStart(e);
                });
                // Left for another control; not for a popup or another
                // window, after which the user goes on typing where they were.
                onFieldExit(e, [e] {
                    // An edit that leaves the cursor in place, such as the Delete key, sets the
                    // mark without a move to clear it. Cleared here, it cannot make the next text
                    // set by the program pass for typing.
                    e->setProperty(kTyped, false);
                    showFromStart(e);
                });
                showFromStart(e);
            }
        }
        // The events go on to their widgets; the filter only adds to them.
        return false;
    }

private:
    // Dynamic property: this edit already has its connections.
    static constexpr const char* kFromStart = "bnMostraInizio";
    // Dynamic property: the next cursor move comes from typing. Set by textEdited, cleared by that
    // move or on leaving the box.
    static constexpr const char* kTyped = "bnScritto";
};

// Becomes null by itself when the application deletes the filter as its child, so no stale pointer
// is left.
QPointer<ScreenFitFilter> g_filter;

// The window a new window opens from: its owner, else the active window,
// else the program's main window.
const QWidget* ownerOf(const QWidget& window) {
    // A parent wins even when hidden; the two fallbacks accept visible windows only and leave out
    // the window itself, which may already be the active one.
    if (const QWidget* p = window.parentWidget()) return p->window();
    const QWidget* active = QApplication::activeWindow();
    if (active && active != &window && active->isVisible()) return active;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible() && qobject_cast<const QMainWindow*>(w)) return w;
    return nullptr;
}

} // namespace

void fitWindowToScreen(QWidget& window) {
    const Qt::WindowType type = window.windowType();
    // Popups, tool tips, splash screens and the like are left where they were put.
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) return;
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // What title bar and borders add to the window. resize() sets the inside size, so the frame
    // comes off the screen's area first: 1366x728 with a frame of 2x30 leaves 1364x698.
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize room = available.size() - frame;
    // Taken before the resize, so that a window placed by its opener shrinks around its old
    // centre.
    const QPoint centre = window.frameGeometry().center();
    bool resized = false;
    if (window.width() > room.width() || window.height() > room.height()) {
        QSize size = fitDesignSize(window.size(), room);
        // The order settles conflicts: the minimum sizes win over the scaled size, the maximum
        // wins over them. The result may still exceed the screen, and the last step then decides
        // which part stays visible.
        size = size.expandedTo(window.minimumSize());
        if (window.layout()) size = size.expandedTo(window.layout()->totalMinimumSize());
        size = size.boundedTo(window.maximumSize());
        if (size != window.size()) {
            window.resize(size);
            resized = true;
        }
    }
    // WA_Moved marks a window with an explicit position. move() sets it, so a window centred at
    // its first show keeps its place when shown again.
    if (!window.testAttribute(Qt::WA_Moved)) {
        centreOverOwner(window, ownerOf(window));
    } else if (resized) {
        const QSize outer = window.size() + frame;
        window.move(centre - QPoint(outer.width() / 2, outer.height() / 2));
    }
    // Kept on the screen, its top-left corner first.
    QRect r(window.pos(), window.size() + frame);
    // QRect::right() is the last pixel inside, hence the + 1. With an area of 0 to 1365, a window
    // 400 wide at 1100 goes to 966. One 1500 wide would get -134, and the outer max brings it to
    // 0, so that its left edge stays in view.
    const int x = std::max(available.left(), std::min(r.x(), available.right() + 1 - r.width()));
    const int y = std::max(available.top(), std::min(r.y(), available.bottom() + 1 - r.height()));
    if (QPoint(x, y) != r.topLeft()) window.move(x, y);
}

void setScreenFitForAllWindows(bool on) {
    // Turning it on needs the application object and does nothing before that exists. Turning it
    // on twice installs one filter.
    if (on && !g_filter && QCoreApplication::instance()) {
        g_filter = new ScreenFitFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_filter);
    } else if (!on && g_filter) {
        // Destroying a QObject also removes it as an event filter, and the QPointer turns null,
        // ready for the next start.
        delete g_filter.data();
    }
}

// Cross products compare the two proportions without rounding, in 64 bits so they cannot overflow.
// For 1200x800 on 1000x700, 1200 * 700 = 840000 is at least 800 * 1000 = 800000, so the width
// rules: 1000 by 800 * 1000 / 1200 = 666. Division rounds down, so the other side stays within its
// limit. An empty size on either part returns the design unchanged.
QSize fitDesignSize(const QSize& design, const QSize& available) {
    if (design.isEmpty() || available.isEmpty()) return design;
    if (design.width() <= available.width() && design.height() <= available.height()) return design;
    // The side that is shorter in proportion sets the scale.
    const qint64 wideBy = qint64(design.width()) * available.height();
    const qint64 tallBy = qint64(design.height()) * available.width();
    if (wideBy >= tallBy)
        return QSize(available.width(),
                     static_cast<int>(qint64(design.height()) * available.width() / design.width()));
    return QSize(static_cast<int>(qint64(design.width()) * available.height() / design.height()),
                 available.height());
}

void letBoxesShrink(QWidget& window) {
    for (QComboBox* cb : window.findChildren<QComboBox*>()) {
        if (cb->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon) {
            cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // Zero is Qt's default, so a length chosen for this box is kept.
            if (cb->minimumContentsLength() == 0) cb->setMinimumContentsLength(kShortestBox);
        }
        // The box keeps the least size it worked out from its entries before
        // (a new policy or length forgets only the preferred one; a change of
        // style forgets both): a box filled with long entries first narrows
        // too.
        QEvent stile(QEvent::StyleChange);
        // Sent, not posted: the box handles it before the call returns, so the event may live on
        // the stack, and updateGeometry() then lets the layout ask for the new sizes.
        QCoreApplication::sendEvent(cb, &stile);
        cb->updateGeometry();
    }
}

// Works from the text outwards: the style adds frame and arrow to the contents. A text of 120
// pixels asks for 120 + 2 * 2 + 2 = 126 before that. The minimum width is only raised, so calls
// with several texts end at the widest. The font must be set beforehand, as it is read here once.
void makeRoomForText(QComboBox& box, const QString& text) {
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    opt.editable = box.isEditable();
    opt.frame = box.hasFrame();
    const QFontMetrics fm(box.font());
    const QSize contents(fm.horizontalAdvance(text) + 2 * kLineEditMargin + 2, fm.height());
    const int wide = box.style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, &box).width();
    if (box.minimumWidth() < wide) box.setMinimumWidth(wide);
}

// "Stampa elenco clienti" has 21 characters, so its middle is 10. The blanks at 6 and 13 lie 4 and
// 3 away, and the second becomes the break. On a tie the earlier blank stays, because only a
// strictly nearer one replaces it.
QString twoLines(const QString& caption) {
    const qsizetype middle = caption.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char(' ')) continue;
        if (best < 0 || std::abs(i - middle) < std::abs(best - middle)) best = i;
    }
    if (best < 0) return caption;
    QString out = caption;
    out[best] = QLatin1Char('\n');
    return out;
}

// A hidden owner still chooses the screen, but the window is centred on that screen's free area.
// Over an owner of 1000x700 at 100,50, whose centre is 599,399, a window of 400x300 goes to
// 399,249.
void centreOverOwner(QWidget& window, const QWidget* owner) {
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry() : available;
    const QSize size = window.frameGeometry().size();
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // std::clamp needs its lower bound not above the upper one. The inner max ensures that for a
    // window wider than the area, which then starts at the left edge; the height works the same
    // way.
    at.setX(std::clamp(at.x(), available.left(),
                       std::max(available.left(), available.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - size.height())));
    window.move(at);
}

} // namespace bn
