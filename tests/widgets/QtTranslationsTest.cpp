// Qt's own dialogs read Italian once the program installs Qt's catalogues,
// whatever the locale; without the catalogues the program goes on with
// Qt's English and says so in one line.
#include "widgets/QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace bn {
namespace {

// The texts a person reads on a dialog: its visible buttons and labels.
QStringList testiVisibili(QWidget* dialogo) {
    QStringList testi;
    for (auto* b : dialogo->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(dialogo) && !b->text().isEmpty()) testi << b->text();
    for (auto* l : dialogo->findChildren<QLabel*>())
        if (l->isVisibleTo(dialogo) && !l->text().isEmpty()) testi << l->text();
    return testi;
}

// Opens a dialog modally, as the program does, reads it and closes it.
QStringList testiDelDialogo(const std::function<void()>& apri) {
    QStringList testi;
    QObject guardia; // the reading dies with this call if no dialog came up
    QTimer::singleShot(0, &guardia, [&testi] {
        if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            testi = testiVisibili(dialogo);
            dialogo->reject();
        }
    });
    apri();
    return testi;
}

bool italianoInstallato() {
    return QFile::exists(qtTranslationsFolder() + QStringLiteral("/qtbase_it.qm"));
}

// Collects the warnings written while it lives.
class AvvisiRaccolti {
public:
    AvvisiRaccolti() { m_precedente = qInstallMessageHandler(&AvvisiRaccolti::raccogli); }
    ~AvvisiRaccolti() { qInstallMessageHandler(m_precedente); }
    static QStringList& righe() {
        static QStringList r;
        return r;
    }

private:
    static void raccogli(QtMsgType tipo, const QMessageLogContext&, const QString& testo) {
        if (tipo == QtWarningMsg) righe() << testo;
    }
    QtMessageHandler m_precedente = nullptr;
};

class QtTranslationsTest : public ::testing::Test {
protected:
    // A machine in another language: the catalogues must not follow it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The rest of the executable keeps the translations main() installed.
    void TearDown() override {
        QLocale::setDefault(m_locale);
        if (italianoInstallato()) installQtTranslations();
    }

private:
    QLocale m_locale;
};

TEST_F(QtTranslationsTest, StandardDialogsReadItalian) {
    if (!italianoInstallato())
        GTEST_SKIP() << "Qt's Italian catalogues are not installed in "
                     << qtTranslationsFolder().toStdString();
    ASSERT_TRUE(installQtTranslations());

    struct Caso {
        const char* dialogo;
        std::function<void()> apri;
        QStringList attesi;
    };
    const std::vector<Caso> casi = {
        // The folder chooser opens as core/FolderChooser opens it.
        {"folder chooser",
         [] {
             QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Selezionare un folder"), QString(),
                                               QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
         },
         {"S&cegli", "Annulla", "Cerca in:", "Cartella:"}},
        {"save file",
         [] {
             QFileDialog::getSaveFileName(nullptr, QStringLiteral("salva PDF"), QString(),
                                          QStringLiteral("PDF (*.pdf)"));
         },
         {"&Salva", "Annulla", "&Nome del file:"}},
        {"print",
         [] {
             QPrinter stampante;
             QPrintDialog(&stampante).exec();
         },
         {"Stam&pa", "Annulla"}},
        {"input",
         [] { QInputDialog::getText(nullptr, QStringLiteral("Card"), QStringLiteral("Codice")); },
         {"OK", "Annulla"}},
        {"question",
         [] { QMessageBox::question(nullptr, QStringLiteral("Tastivo"), QStringLiteral("Chiudere?")); },
         {"&Sì", "&No"}},
    };
    for (const Caso& c : casi) {
        const QStringList testi = testiDelDialogo(c.apri);
        for (const QString& atteso : c.attesi)
            EXPECT_TRUE(testi.contains(atteso))
                << c.dialogo << ": \"" << atteso.toStdString() << "\" not among \""
                << testi.join(QStringLiteral("\", \"")).toStdString() << "\"";
    }
}

TEST_F(QtTranslationsTest, MissingCataloguesLeaveQtEnglishAndOneLine) {
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    const QString vuota = radice.filePath(QStringLiteral("vuota"));
    const QString guasta = radice.filePath(QStringLiteral("guasta"));
    ASSERT_TRUE(QDir().mkpath(vuota));
    ASSERT_TRUE(QDir().mkpath(guasta));
    for (const char* nome : {"qt_it.qm", "qtbase_it.qm"}) {
        QFile file(guasta + QLatin1Char('/') + QLatin1String(nome));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a catalogue");
    }
    const struct {
        const char* caso;
        QString cartella;
    } casi[] = {
        {"empty folder", vuota},
        {"damaged catalogues", guasta},
        {"no such folder", radice.filePath(QStringLiteral("assente"))},
    };
    for (const auto& c : casi) {
        // Whatever an earlier call installed goes too.
        installQtTranslations();
        AvvisiRaccolti::righe().clear();
        {
            AvvisiRaccolti avvisi;
            EXPECT_FALSE(installQtTranslations(c.cartella)) << c.caso;
        }
        const QStringList righe = AvvisiRaccolti::righe();
        ASSERT_EQ(righe.size(), 1) << c.caso;
        EXPECT_TRUE(righe[0].startsWith(QStringLiteral("Banconova: "))) << righe[0].toStdString();
        EXPECT_TRUE(righe[0].contains(c.cartella)) << righe[0].toStdString();
        QDialogButtonBox pulsanti(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(pulsanti.button(QDialogButtonBox::Cancel)->text(), "Cancel") << c.caso;
    }
}

} // namespace
} // namespace bn
