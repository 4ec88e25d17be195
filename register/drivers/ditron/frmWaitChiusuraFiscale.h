#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace bn {

// The wait window a driver shows, without modality, while the register is
// busy with a long operation (a fiscal closure, a void): it tells the
// cashier why the till waits. Label1 and Label2 say what is going on and
// may be replaced; Label3 is the fixed warning.
class frmWaitChiusuraFiscale : public QWidget {
    Q_OBJECT
public:
    explicit frmWaitChiusuraFiscale(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
};

// The wait window and the wait pointer for the life of the object: shown
// with the given texts (empty: the window's own), gone on every path out.
// Showing it never stops the operation: without a display nothing shows.
class AttesaRegistratore {
public:
    explicit AttesaRegistratore(const QString& riga1 = {}, const QString& riga2 = {});
    ~AttesaRegistratore();
    AttesaRegistratore(const AttesaRegistratore&) = delete;
    AttesaRegistratore& operator=(const AttesaRegistratore&) = delete;

private:
    frmWaitChiusuraFiscale* m_finestra = nullptr;
    bool m_cursore = false;
};

} // namespace bn
