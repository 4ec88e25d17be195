#pragma once

#include "db/Connection.h"
#include "masterdata/articles/RicercaArticoli.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace bn {

class stMultiButton;

// The stock window of the warehouse area, shown for the picker's article;
// installed at start-up. Until then the picker says it is not available.
using MostraGiacenzeArticolo = std::function<void(db::Connection& conn, const QString& codice, int magazzino)>;
void setMostraGiacenze(MostraGiacenzeArticolo mostra);

// The article picker: the one search through which every window chooses an
// article. One dialog is kept across openings with its last search; the
// caller opens it with exec() and reads result() (empty: nothing chosen).
class frmCercaArticoli : public QDialog {
    Q_OBJECT
public:
    // The picker every caller opens, created at the first use.
    static frmCercaArticoli& istanza();
    // Discards it: the next use creates a fresh one.
    static void scarta();

    explicit frmCercaArticoli(QWidget* parent = nullptr);
    ~frmCercaArticoli() override;

    // The chosen code (the window's tag value).
    const QString& result() const { return m_tag; }
    void setResult(const QString& tag) { m_tag = tag; }

    // False while the picker waits for the article window's exit button.
    bool KillFrmArticoli = false;

    // The modal display the article window's exit button opens again while
    // the first one is still running underneath.
    void mostraDiNuovo();

    void scegliModo(int modo);
    void scegliTipo(int tipo);
    void txDesc_LostFocus();
    void cercaArticoli();
    void cmdAggiorna_Click();
    void cmdSeleziona_Click();
    void cmdAnnulla_Click();
    void cmdArticoli_Click();
    void cmdDisponibilita_Click();

    QLineEdit* txDesc = nullptr;
    std::array<QPushButton*, 3> opLike{};
    std::array<QPushButton*, 3> opList{};
    QListWidget* lsCat = nullptr;
    QCheckBox* ckNascondiBloccati = nullptr;
    QTableView* LV = nullptr;
    stMultiButton* cmdAggiorna = nullptr;
    stMultiButton* cmdArticoli = nullptr;
    stMultiButton* cmdDisponibilita = nullptr;
    stMultiButton* cmdSeleziona = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    articoli::ModelloRisultati& risultati() { return *m_risultati; }

signals:
    void nascosto();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dipingi(std::array<QPushButton*, 3>& gruppo, int scelto);
    QString codiceSelezionato() const;

    db::Connection m_conn;
    articoli::ModelloRisultati* m_risultati = nullptr;
    int m_modo = 0;
    int m_tipo = 0;
    QString m_tag;
};

} // namespace bn
