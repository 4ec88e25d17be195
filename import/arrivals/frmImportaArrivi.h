#pragma once

#include "import/arrivals/CelleArrivi.h"
#include "import/arrivals/PresetArrivi.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;

namespace bn {

namespace db {
class Connection;
}
class KeyedGrid;
class stMultiButton;

// The arrivals import window: a preset of importer.ini, the chosen file
// shown in the grid, and the run that writes its articles. Its `Tag` is
// "OK" after a completed run; the goods arrival then takes the grid's rows.
class frmImportaArrivi : public QDialog {
    Q_OBJECT
public:
    // `conn` is the main database's connection the run writes through.
    explicit frmImportaArrivi(db::Connection& conn, QWidget* parent = nullptr);
    ~frmImportaArrivi() override;

    const QString& Tag() const { return m_tag; }
    const std::optional<PresetArrivi>& preset() const { return m_preset; }

    // The variant id of a description, on the caller's connection.
    static QString CodiceSp1(db::Connection& conn, const QString& descrizione);
    static QString CodiceSp2(db::Connection& conn, const QString& descrizione);

    // The file dialog; tests choose the file (empty: cancelled).
    using SceltaFile = std::function<QString(QWidget* parent, const QString& filtro)>;
    static void setSceltaFile(SceltaFile scelta);

    // Keeps the last 12 progress lines in view.
    void Mostra();

    QLabel* lbTipo = nullptr;
    QComboBox* cbPreset = nullptr;
    stMultiButton* cmdSeleziona = nullptr;
    KeyedGrid* iGrid = nullptr;
    QListWidget* Lista = nullptr;
    stMultiButton* cmdAvvia = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void cbPreset_Click();
    void cmdSeleziona_Click();
    void cmdAvvia_Click();
    void cmdAnnulla_Click();
    std::optional<QString> chiedi(int tipo, const QString& articolo, const QString& valore);
    void aggiungiRiga(const RigaArrivo& r);

    db::Connection& m_conn;
    QString m_tag;
    QString m_percorso;
    std::optional<PresetArrivi> m_preset;
};

// The filter of the file dialog in Qt's form, from the "description|pattern"
// pairs a preset gives.
QString filtroFileDialogo(const QString& filtro);

} // namespace bn
