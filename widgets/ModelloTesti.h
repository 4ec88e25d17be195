#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

class QTreeView;
class QWidget;

namespace bn {

struct ColonnaLista;

// The rows of a report-style list as a table model that holds no text of
// its own: each cell's text is asked of the caller when the view shows it
// (or a print reads it), so that a list of a million rows costs only the
// caller's own compact rows, and filling it is one reset.
class ModelloTesti : public QAbstractTableModel {
    Q_OBJECT
public:
    using Testo = std::function<QString(int riga, int colonna)>;

    explicit ModelloTesti(QObject* parent = nullptr);

    // Headers and, for each column, whether its texts sit on the right.
    void setColonne(const QStringList& intestazioni, const QList<bool>& destra);
    void setIntestazione(int colonna, const QString& testo);
    QString intestazione(int colonna) const { return m_intestazioni.value(colonna); }

    // `righe` rows whose texts `testo` gives; the view shows them afresh.
    void imposta(int righe, Testo testo);
    void svuota() { imposta(0, {}); }
    // Rows changed or added at the end, the texts given as before.
    void righeCambiate(int prima, int ultima);
    void righeAggiunte(int quante);
    // Row `riga` goes: `togli` takes it from the caller's rows.
    void togliRiga(int riga, const std::function<void()>& togli);

    QString testo(int riga, int colonna) const;
    // A row's texts joined by `separatore` (what tests and exports read).
    QString riga(int r, QChar separatore = QLatin1Char('|')) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_intestazioni;
    QList<bool> m_destra;
    int m_righe = 0;
    Testo m_testo;
};

// A report-style list over a ModelloTesti (view->model()), as
// creaListaReport makes one over items: the columns' headers, widths in
// twips (0 hides one) and alignments; rows of one height, so that scrolling
// a long list costs only the rows in view.
QTreeView* creaVistaReport(QWidget* parent, const QString& nome, const QList<ColonnaLista>& colonne);
ModelloTesti* modelloTesti(QTreeView* vista);

} // namespace bn
