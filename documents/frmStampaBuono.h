#pragma once

#include "documents/StampaBuono.h"

#include "components/vistora/VantuPreview.h"

#include <QWidget>

#include <cstdint>

class QFrame;
class QLabel;

namespace bn {

class stMultiButton;

namespace db {
class Connection;
}

// The print window of a saved return voucher: on the register when
// gStampaBuonoSuSF is set, otherwise through "buonoreso.mod"; then it waits,
// modal, with "Stampa nuova copia ?" until "no" closes it.
class frmStampaBuono : public QWidget {
    Q_OBJECT
public:
    explicit frmStampaBuono(QWidget* parent = nullptr);

    db::Connection* Conn = nullptr;
    vistora::VantuPreview Preview;
    QFrame* frStampa = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    // Returns when the window is closed (or at once when nothing is printed).
    void StampaBuono(int32_t NumVen);
    CampiBuono& campi() { return m_campi; }

signals:
    // The window waits, modal, for "si" or "no".
    void attendeRisposta();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void stampaReport();
    void attendiChiusura();

    CampiBuono m_campi;
    int32_t m_numVen = 0;
    bool m_inAttesa = false;
};

} // namespace bn
