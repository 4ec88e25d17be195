#pragma once

#include <QDateEdit>

namespace bn {

// The date boxes of the warehouse window: the Italian form dd/mm/yyyy
// whatever the machine's locale. A box made facoltativa can also hold no
// date, shown blank: Delete (or Backspace over the whole text) empties it,
// and the arrows, a digit or the calendar start again from today.
class CasellaData : public QDateEdit {
    Q_OBJECT
public:
    explicit CasellaData(QWidget* parent = nullptr, bool facoltativa = false);

    bool vuota() const;
    void svuota();
    // The date shown; invalid when the box is empty.
    QDate data() const;
    // An invalid date empties a box that may be empty.
    void setData(const QDate& data);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void stepBy(int steps) override;

private:
    // An empty box takes today before it is edited.
    void riempiSeVuota();
    bool m_facoltativa = false;
};

} // namespace bn
