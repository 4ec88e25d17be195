#pragma once

#include <QDateTime>
#include <QWidget>

#include <array>
#include <cstdint>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace bn {

class stMultiButton;

// "Stampe del registro fiscale": asks the register for prints of its
// electronic journal, by dates or by closure numbers, in full or the
// closures only, or to stop a print it is running.
class frmStampaMemoriaFiscale : public QWidget {
    Q_OBJECT
public:
    explicit frmStampaMemoriaFiscale(QWidget* parent = nullptr);

    enum Tipo { Totale = 0, DaDataAData = 1, DaChiusuraAChiusura = 2 };

    QLabel* Label1 = nullptr;
    std::array<QPushButton*, 3> ckTipo{};
    QWidget* picDate = nullptr;
    QDateEdit* dpDaData = nullptr;
    QDateEdit* dpAData = nullptr;
    QWidget* picNumeri = nullptr;
    QLineEdit* txDaChiusura = nullptr;
    QLineEdit* txAChiusura = nullptr;
    stMultiButton* cmdStampaTotale = nullptr;
    stMultiButton* cmdStampaChiusure = nullptr;
    stMultiButton* cmdInterrompiStampa = nullptr;
    stMultiButton* cmdEsci = nullptr;

    Tipo tipo() const { return m_tipo; }
    void scegliTipo(Tipo t);

private:
    void richiedi(int32_t codice, bool perData, bool perNumero);
    static int32_t numeroChiusura(const QString& testo);

    Tipo m_tipo = DaDataAData;
};

} // namespace bn
