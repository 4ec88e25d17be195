#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// "Archivi impegnati": shown while LockTables waits for tables that another
// workstation holds, with the key that gives up waiting.
class frmLocked : public QDialog {
    Q_OBJECT
public:
    explicit frmLocked(QWidget* parent = nullptr);
    ~frmLocked() override;

    // Takes the locks of the tables listed in `ElencoTabelle` (names
    // separated by "|"), all or none, trying again every 0.8 seconds while
    // window events keep running. True once every table is held by this
    // computer (the caller releases them with SbloccaTabelle); false when the
    // operator gave up, and then the locks this wait took are gone, while
    // locks this computer held before stay. An empty `Modulo` is set to the
    // program's executable name.
    static bool LockTables(db::Connection& conn, const QString& ElencoTabelle, QString& Modulo);
    static bool LockTables(db::Connection& conn, const QString& ElencoTabelle);

    // The pause between two tries, in seconds (0.8); tests that play busy
    // tills shorten it.
    static void setPausaTentativi(float secondi);
    static float pausaTentativi();

    // The window of the wait under way, or nullptr.
    static frmLocked* attivo();

    // The caption, and under it the computers that hold the tables waited for.
    void mostraDetentori(const QStringList& computer);

    const QString& Tag() const { return m_tag; }
    bool Annullato = false;

    QLabel* Msg = nullptr;
    stMultiButton* Command1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();

    QString m_tag;
};

} // namespace bn
