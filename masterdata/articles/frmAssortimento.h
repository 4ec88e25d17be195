#pragma once

#include "base/Currency.h"
#include "db/Connection.h"
#include "masterdata/articles/Assortimento.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace bn {

class stMultiButton;

// "assortimento": the quantities of one article for all its variant pairs
// at once (first level by row, second by column), merged on confirm into
// the caller's row list LV.
class frmAssortimento : public QDialog {
    Q_OBJECT
public:
    explicit frmAssortimento(QWidget* parent = nullptr);
    ~frmAssortimento() override;

    // The caller's list; the window keeps the pointer only.
    articoli::RigheAssortimento* LV = nullptr;

    // Loads the article in the box and builds its grid; callable before
    // the window is shown.
    void txArticolo_LostFocus();
    // A caller's quantity for a pair, before showing: not an edit.
    bool scriviQuantita(const QString& chiaveRiga, const QString& chiaveColonna, const QString& testo);
    void cmdConferma_Click();
    void cmdAnnulla_Click();
    // The grid as last confirmed, for callers that want its cells rather
    // than the list's texts; null until a confirm.
    const articoli::GrigliaAssortimento* grigliaConfermata() const { return m_confermata ? &*m_confermata : nullptr; }

    QLineEdit* txArticolo = nullptr;
    QLabel* lbDesArt = nullptr;
    QTableWidget* iGrid = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void svuotaGriglia();
    void cellaModificata(int riga, int colonna);

    db::Connection m_conn;
    Currency m_costo;
    std::optional<articoli::GrigliaAssortimento> m_confermata;
};

} // namespace bn
