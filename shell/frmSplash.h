#pragma once

#include <QString>
#include <QWidget>
#include <array>

class QLabel;

namespace bn {

// The splash window on screen while the program starts: version, supported
// systems, the installation's logo ("logoriv.gif" of the data folder, when
// there is one), the maker's web address and a short legal notice. Start-up
// writes its version and credit lines, shows it without modality and
// destroys it when the start-up is done; it offers no way to close it.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    // What start-up writes before showing the window: the version caption
    // ("Versione" translated, a blank, major.minor.revision), the credit
    // line with the current year, and the two subtitle lines emptied.
    void preparaAvvio(int major, int minor, int revision);
    static QString testoVersione(int major, int minor, int revision);
    static QString testoCrediti(int anno);

    // What the program runs on and uses, the line Label2 shows translated.
    static QString testoSistemi();

    // The maker's web address that Label4 shows.
    static QString sitoWeb();

    QLabel* imgLogo = nullptr;
    QLabel* lbVersion = nullptr;
    std::array<QLabel*, 2> Label1{};
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    std::array<QLabel*, 3> lblNota{};
    QLabel* Label4 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Label4_Click();
};

} // namespace bn
