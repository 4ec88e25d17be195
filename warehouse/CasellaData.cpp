/*
 * Gives a date edit an empty state that Qt's own lacks, by letting the minimum date stand for "no
 * date". There is no separate flag: vuota() compares the current date with the minimum, and data()
 * and setData() translate between that and an invalid QDate. The key, mouse and step handlers act
 * before the base class does, so that editing a blank starts from today.
 */
#include "warehouse/CasellaData.h"

#include "base/Clock.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace bn {

namespace {
// Below any date the window works with; shown as a blank.
const QDate kVuota(1752, 9, 14);
} // namespace

CasellaData::CasellaData(QWidget* parent, bool facoltativa) : QDateEdit(parent), m_facoltativa(facoltativa) {
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    if (m_facoltativa) {
        setMinimumDate(kVuota);
        // The text is one space because Qt treats an empty special value text as none and would
        // show the minimum date itself. The minimum has to be set before svuota(), which moves to
        // it.
        setSpecialValueText(QStringLiteral(" "));
        svuota();
    }
}

bool CasellaData::vuota() const { return m_facoltativa && date() == minimumDate(); }

void CasellaData::svuota() {
    if (m_facoltativa) setDate(minimumDate());
}

QDate CasellaData::data() const { return vuota() ? QDate() : date(); }

// A box that is not facoltativa ignores an invalid date and keeps the one it has.
void CasellaData::setData(const QDate& data) {
    if (data.isValid()) setDate(data);
    else svuota();
}

void CasellaData::riempiSeVuota() {
    if (!vuota()) return;
    setDate(Clock::today());
    setSelectedSection(QDateTimeEdit::DaySection);
}

void CasellaData::keyPressEvent(QKeyEvent* event) {
    if (m_facoltativa) {
        const bool tutto = lineEdit()->selectedText() == lineEdit()->text();
        if (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Backspace && tutto)) {
            svuota();
            event->accept();
            return;
        }
        // Today is put in first, with the day selected, and the digit then goes on to the base
        // class, which types it into the day.
        if (!event->text().isEmpty() && event->text().at(0).isDigit()) riempiSeVuota();
    }
    QDateEdit::keyPressEvent(event);
}

void CasellaData::mousePressEvent(QMouseEvent* event) {
    // The calendar opens on today, not on the blank's date; a click in the
    // text leaves the box empty.
    if (calendarPopup() && vuota()) {
        // Rebuilds the combo box layout of a date edit with a calendar, to learn whether the click
        // hit the arrow. This must come before the base class handles the press and opens the
        // calendar.
        QStyleOptionComboBox opt;
        opt.initFrom(this);
        opt.editable = true;
        opt.subControls = QStyle::SC_All;
        if (style()->hitTestComplexControl(QStyle::CC_ComboBox, &opt, event->position().toPoint(), this) ==
            QStyle::SC_ComboBoxArrow)
            riempiSeVuota();
    }
    QDateEdit::mousePressEvent(event);
}

void CasellaData::stepBy(int steps) {
    // The first step on a blank only brings in today: arrow up gives today, not tomorrow.
    if (vuota()) {
        riempiSeVuota();
        return;
    }
    QDateEdit::stepBy(steps);
}

} // namespace bn
