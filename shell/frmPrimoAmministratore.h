#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QLineEdit;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// "Primo amministratore": on a database whose OPERATORI is empty, asks for the
// user name and password of the first administrator and adds him, so that a
// new installation needs no built-in password. Shown modally on the login
// window's connection.
class frmPrimoAmministratore : public QDialog {
    Q_OBJECT
public:
    explicit frmPrimoAmministratore(db::Connection& conn, QWidget* parent = nullptr);

    // The user name added (or empty when another workstation added the
    // first operator meanwhile); meaningful after the dialog was accepted.
    const QString& nomeCreato() const { return m_nome; }

    QLabel* lblMessaggio = nullptr;
    std::array<QLabel*, 3> lblLabels{};
    QLineEdit* txtUserName = nullptr;
    std::array<QLineEdit*, 2> txtPassword{};
    stMultiButton* cmdOK = nullptr;
    stMultiButton* cmdCancel = nullptr;

private:
    void cmdOK_Click();

    db::Connection& m_conn;
    QString m_nome;
};

// When OPERATORI is empty, shows frmPrimoAmministratore. True when operators
// exist afterwards (nomeCreato, when given, receives the name added, empty
// when none was added here); false when the dialog was cancelled or the
// table could not be read (the error has been shown).
bool AssicuraPrimoAmministratore(db::Connection& conn, QWidget* parent = nullptr,
                                 QString* nomeCreato = nullptr);

} // namespace bn
