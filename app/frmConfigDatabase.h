#pragma once

#include "app/StartupSteps.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QLabel;

namespace bn {

class stMultiButton;

// "tipo e dislocazione archivi": the database part of the configuration
// dialog, standing in for it until the configuration subsystem is in the
// program. It lets a person choose the database file (data folder and
// name) or the database server (address, database, user, password or the
// system's own login), tests the connection, and only when it opens stores
// the DBConfig keys and reads them back into the database values. A
// database file that does not exist is created only when the user ticks
// "crea un nuovo database"; otherwise it is reported with its path.
class frmConfigDatabase : public QDialog {
    Q_OBJECT
public:
    explicit frmConfigDatabase(QWidget* parent = nullptr);

    // The settings the boxes hold now.
    ImpostazioniDatabase impostazioni() const;

    QRadioButton* opFile = nullptr;
    QRadioButton* opServer = nullptr;
    QLineEdit* txDataPath = nullptr;
    stMultiButton* cmdSfoglia = nullptr;
    QLineEdit* txDBName = nullptr;
    QLineEdit* txServer = nullptr;
    QLineEdit* txUser = nullptr;
    QLineEdit* txPassword = nullptr;
    QCheckBox* ckTrusted = nullptr;
    QCheckBox* ckCrea = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    // Tests the settings and saves them; false (after telling the user)
    // when they do not open.
    bool salva();

private:
    void aggiornaCampi();
    void cmdSfoglia_Click();

    QLabel* lblServer = nullptr;
};

// Shows the dialog modally: true when settings that open were saved.
bool ConfiguraDatabase(QWidget* parent);

} // namespace bn
