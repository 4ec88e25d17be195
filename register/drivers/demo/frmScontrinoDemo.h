#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTextEdit;

namespace bn {

// The simulated receipt: a window that shows, line by line, what the
// simulated register prints. One window for the program, created when
// first used; printing does not show it.
class frmScontrinoDemo : public QWidget {
    Q_OBJECT
public:
    // The window, created (not shown) when it does not exist yet.
    static frmScontrinoDemo& istanza();
    // True when the window exists.
    static bool caricato();

    // Appends a blank, the text and a line end after the last line, in bold
    // when asked, wherever the user clicked; the view follows it.
    void StampaRiga(const QString& Testo, bool tBold);
    // What the window holds, one entry per printed line.
    QStringList righe() const;
    void pulisci();

    QTextEdit* txtScontrino = nullptr;
    QPushButton* cmdChiudi = nullptr;

private:
    explicit frmScontrinoDemo(QWidget* parent = nullptr);
};

} // namespace bn
