#pragma once

#include "db/Connection.h"

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QLineEdit;

namespace bn {

class stMultiButton;

// "Verifica operatore": the operator login. Shown modally; a non-empty Tag
// afterwards means that an operator logged in (gOperatore and the rights are
// then set). It opens its own connection when it is created and closes it
// when it is destroyed; given one already open (the start-up's), it works on
// that one and leaves it open. The checks are in OperatorLogin.h.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    explicit frmLogin(db::Connection& connessione, QWidget* parent = nullptr);
    ~frmLogin() override;

    const QString& Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Whether the window's own connection opened (ApriConnessione has told
    // the user when it did not).
    bool connessioneAperta() const { return m_db->isOpen(); }
    db::Connection& connessione() { return *m_db; }

    // On a database without operators, asks for the first administrator
    // (see frmPrimoAmministratore.h) and puts the new user name into
    // txtUserName. True when operators exist afterwards; false when the
    // question was cancelled or failed, and the program cannot go on.
    bool PrimoAvvio();

    // Whether the password-change layout is up.
    bool layoutCambioPassword() const { return m_cambio; }

    std::array<QLabel*, 4> lblLabels{};
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    stMultiButton* cmdCambiaPassword = nullptr;
    std::array<QLineEdit*, 2> txNuovaPassword{};
    stMultiButton* cmdOK = nullptr;
    stMultiButton* cmdCancel = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmLogin(QWidget* parent, db::Connection* connessione);
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdCambiaPassword_Click();
    void Login();
    void SalvaNuovaPassword();
    void applicaLayout(bool cambio);
    // False (after telling the operator) while repeated wrong answers keep
    // the typed user name locked out.
    bool tentativoConsentito();

    db::Connection m_conn;
    // m_conn, or the connection the window was given.
    db::Connection* m_db = &m_conn;
    QString m_tag;
    bool m_cambio = false;
};

} // namespace bn
