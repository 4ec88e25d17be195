#pragma once

#include "tools/compattore/Compattazione.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace bn::compattore {

// The only window of the compaction program. `database` is the database
// file it works on; in automatic mode the run starts by itself (start())
// and the window says Fine when it is over.
class frmCompact : public QWidget {
    Q_OBJECT
public:
    frmCompact(const Opzioni& opzioni, QString database, QString cartellaProgramma, QWidget* parent = nullptr);

    // The start-up's last steps: shows the window and, in automatic mode,
    // runs and ends.
    void start();

    QFrame* Shape1 = nullptr;
    QCheckBox* ckCopy = nullptr;
    QLineEdit* txCopie = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbDestBackup = nullptr;
    QCheckBox* ckConvert = nullptr;
    QPushButton* cmdHelp = nullptr;
    QFrame* Shape2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbAction = nullptr;
    QLabel* lbFileName = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdAnnulla = nullptr;

    bool inCorso() const { return m_inCorso; }

signals:
    void Fine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdStart_Click();
    void cmdAnnulla_Click();
    void txCopie_Change();
    void mostra(const QString& azione, const QString& file);
    bool cedi();
    void termina();

    Opzioni m_opzioni;
    QString m_database;
    QString m_cartellaProgramma;
    bool m_inCorso = false;
    bool m_fine = false;
};

// The settings store's application: the program's own name.
inline const QString kAppCompattore = QStringLiteral("compattore");

} // namespace bn::compattore
