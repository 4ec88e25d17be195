#pragma once

#include "warehouse/TotaliDocumento.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace bn {

namespace db {
class Connection;
}
class LinkPalmo;
class SerialControl;

// The window through which a serial data terminal of the PalmoScan line
// greets the workstation, takes its program and the article list, and
// uploads its counted list into lista.txt; the result keys put the list
// into the count or the arrival, or save it as a text file. Its texts are
// the terminal's own and are not translated.
class frmPalmoScan : public QDialog {
    Q_OBJECT
public:
    explicit frmPalmoScan(QWidget* parent = nullptr);
    ~frmPalmoScan() override;

    // "inventario" or "arrivi" (any case); set before the window shows.
    QString Funzione;

    // Fills the port list, opens the connection and the saved port.
    void carica();

    // The rows an arrival received (nullopt until the transfer ran).
    const std::optional<std::vector<RigaDocumento>>& righeArrivo() const { return m_righeArrivo; }

    // Where the files live (the program folder unless a test says otherwise).
    void setCartella(const QString& cartella);

    // The serial control for a port; tests give their own. The save dialog
    // (title, folder, proposed name; an empty answer cancels).
    using CreaPorta = std::function<std::unique_ptr<SerialControl>()>;
    using DialogoSalva = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    static void setCreaPorta(CreaPorta crea);
    static void setDialogoSalva(DialogoSalva dialogo);
    // Pauses move the program's clock instead of waiting (tests).
    static void setPauseRapide(bool rapide);

    QLabel* Status = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QComboBox* Porta = nullptr;
    QLabel* Prgm = nullptr;
    QLabel* Ver = nullptr;
    std::array<QLabel*, 4> Label1{};
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 3> opListino{};
    QPushButton* Annulla = nullptr;
    QPushButton* Command = nullptr;
    QGroupBox* frInventario = nullptr;
    std::array<QPushButton*, 2> cmdAggiornaInventario{};
    QGroupBox* frVai = nullptr;
    QPushButton* cmdVai = nullptr;
    QGroupBox* frGenerico = nullptr;
    std::array<QPushButton*, 3> cmdSalvaTesto{};
    std::array<QPushButton*, 3> cmdAnnulla{};

    SerialControl* Comm1() const { return m_porta.get(); }
    LinkPalmo* link() const { return m_link.get(); }

    void Porta_Click();
    void CaricaListaInInventario(bool sostituisci);
    void cmdVai_Click();
    void cmdSalvaTesto_Click();
    void cmdAnnulla_Click();

private:
    class Adattatore;

    void creaLink();
    void Comm1_OnComm();
    bool apriPorta(int numero);
    void richiestaArticoli();
    void richiestaProgramma();
    void ricevuto(bool ok);
    QString percorso(const QString& nome) const;

    std::unique_ptr<SerialControl> m_porta;
    std::unique_ptr<Adattatore> m_adattatore;
    std::unique_ptr<LinkPalmo> m_link;
    std::unique_ptr<db::Connection> m_conn;
    QTimer* m_silenzio = nullptr;
    QString m_cartella;
    std::optional<std::vector<RigaDocumento>> m_righeArrivo;
};

} // namespace bn
