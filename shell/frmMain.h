#pragma once

#include "core/FormBorder.h"
#include "register/RegCassa.h"
#include "register/RegisterHost.h"
#include "register/SerialControl.h"

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QTcpSocket;
class QToolBar;

namespace bn {

class RegisterSocket;
class stMultiButton;

// The size of the main window: 800 × 600 pixels, or the screen's height
// with a 4:3 width, or the whole screen.
QSize dimensioniFinestraPrincipale(bool autoResize, bool is4_3, const QSize& schermo);
// Where a resized window goes: centred on a screen wider than 800 pixels,
// otherwise at the top left corner.
QPoint posizioneFinestraPrincipale(const QSize& finestra, const QSize& schermo);

// The register models that need no serial port, and those reached over the
// network that need an address.
bool modelloSenzaPortaSeriale(int32_t modello);
bool modelloConIndirizzo(int32_t modello);

// The main window: a toolbar of areas over a frame in which one area at a
// time opens as a maximised child window. Loading it (the constructor)
// creates the register front and, in register mode 1, checks the register
// configuration; ShowMe opens the first area. Closing it runs the shutdown
// housekeeping and ends the program. It is the register layer's host: its
// front, its serial-port control and whether the busy window shows.
class frmMain : public QMainWindow, public RegisterHost {
    Q_OBJECT
public:
    // `comm1`: the serial-port control to lend (tests pass a fake); by
    // default the control on this computer's ports.
    explicit frmMain(std::unique_ptr<SerialControl> comm1 = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;

    // The toolbar keys in their order (the separator, index 11, excluded).
    static const QStringList& chiaviToolbar();
    // The 1-based toolbar index of a key (12 for "fine"), 0 when unknown.
    static int indiceTasto(const QString& chiave);

    // --- RegisterHost ---
    RegCassa* reg() override { return m_reg.get(); }
    RegCassa& nuovoReg() override;
    SerialControl* comm1() override { return Comm1; }
    bool occupatoVisibile() const override;

    void ShowMe();
    void TB_ButtonClick(const QString& chiave);
    void reg_Errore(int32_t& Numero, QString& Descrizione);

    // The toolbar key's action (objectName = key), or nullptr.
    QAction* tasto(const QString& chiave) const;
    // The key that is pressed now (empty when none).
    QString tastoPremuto() const;
    // The window of the open area, or nullptr.
    QWidget* areaAperta() const;

    // What closing does once the housekeeping ran: by default it ends the
    // event loop, and so the program. Tests replace the whole closing.
    void setAzioneChiusura(std::function<void()> azione) { m_azioneChiusura = std::move(azione); }

    bool ErroreRegistratore = false;
    int32_t AreaCorrente = 0;

    QToolBar* TB = nullptr;
    QLabel* Picture1 = nullptr;
    stMultiButton* cmdKeyboard = nullptr;
    stMultiButton* cmdDown = nullptr;
    QMdiArea* MDIClient = nullptr;
    SerialControl* Comm1 = nullptr;
    QTcpSocket* Winsock = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void MDIForm_Load();
    void MDIForm_Resize();
    void MDIForm_Unload();
    void creaToolbar();
    void sfondoToolbar();
    void controlloRegistratore();
    void collegaReg(RegCassa& r);
    void premiTasto(int indice);
    void apriArea(const QString& chiave);
    void cmdKeyboard_Click();
    void cmdDown_Click();

    std::unique_ptr<SerialControl> m_comm1;
    std::unique_ptr<RegCassa> m_reg;
    RegisterSocket* m_winsockHandler = nullptr;
    QActionGroup* m_gruppo = nullptr;
    std::unique_ptr<CFormBorder> m_bordo;
    std::function<void()> m_azioneChiusura;
    bool m_caricato = false;
    bool m_inChiusura = false;
};

} // namespace bn
