// Every file the program writes is written whole or not at all: under a
// file-size limit (a full disk as far as a write can tell) each writer says
// it failed, the file it meant to replace keeps its old contents, and
// nothing half-written is left beside it.
#include "base/FileWriter.h"
#include "documents/AnnullaVendita.h"
#include "core/IniFile.h"
#include "core/ModelliStampa.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "import/articles/PresetArticoli.h"
#include "register/ReceiptDispatcher.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "reports/lists/EsportaTesto.h"
#include "reports/lists/EsportaXlsx.h"
#include "reports/lists/GrigliaReport.h"
#include "sales/Vendita.h"
#include "sales/salva/ScontrinoDaRegistrare.h"
#include "warehouse/EsportaGiacenze.h"
#include "warehouse/FileRighe.h"
#include "warehouse/terminals/ListaTerminale.h"
#include "db/Connection.h"
#include "tests/support/SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace bn::test {
namespace {

// While it lives, no file of this process may grow beyond `byte`: a write
// past it fails (EFBIG) instead of ending the process. The old limit comes
// back at its end: an unprivileged process may raise its own soft limit up
// to the hard one, so the test runner writes its results freely afterwards.
class LimiteFile {
public:
    explicit LimiteFile(rlim_t byte) {
        getrlimit(RLIMIT_FSIZE, &m_prima);
        m_segnale = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_prima;
        r.rlim_cur = std::min<rlim_t>(byte, m_prima.rlim_max);
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteFile() {
        setrlimit(RLIMIT_FSIZE, &m_prima);
        std::signal(SIGXFSZ, m_segnale);
    }
    LimiteFile(const LimiteFile&) = delete;
    LimiteFile& operator=(const LimiteFile&) = delete;

private:
    rlimit m_prima{};
    void (*m_segnale)(int) = nullptr;
};

constexpr rlim_t kLimite = 64;

// Larger than the limit, whatever a writer makes of it.
QString lungo(const char* come) {
    return QString::fromLatin1(come).repeated(40);
}

class FonteUnaRiga : public FonteRighe {
public:
    int righe() const override { return 200; }
    QVariant valore(int riga, const QString&) const override { return lungo("x") + QString::number(riga); }
};

class ScrittureFile : public SettingsFixture {
protected:
    // The files of a folder, the hidden ones too.
    static QStringList fileIn(const QString& cartella) {
        return QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

TEST_F(ScrittureFile, UnderAFullDiskEachWriterFailsAndKeepsTheOldFile) {
    gNumeroRDC = 1;
    struct Caso {
        const char* nome;
        QString file;  // what the writer replaces (empty: a file it makes anew)
        bool vecchio;  // the file is there before
        std::function<bool()> scrivi; // true when the writer says it wrote
        std::function<void()> prepara = {};
    };
    const QString dati = dataFolder();
    const QString impostazioni = settingsFile(QStringLiteral("Banconova"));
    db::Connection nessuna;
    Vendita vendita(nessuna);
    StatoSalvataggio stato;
    stato.tipoDoc = QStringLiteral("S");
    stato.adesso = QDateTime(QDate(2024, 5, 2), QTime(10, 0));
    const Caso casi[] = {
        {"the settings store", impostazioni, true,
         [] {
             return SaveSetting(QStringLiteral("Banconova"), QStringLiteral("Prova"), QStringLiteral("Lungo"),
                                lungo("valore"));
         }},
        {"an INI file", dati + "banconova.ini", true,
         [&] { return writeProfileString("PARAMETRI", "lungo", lungo("valore"), dati + "banconova.ini"); }},
        {"the simulated register's day", impostazioni, true,
         [] {
             totali_demo::Apporti apporti;
             for (int r = 0; r < 20; ++r)
                 apporti[totali_demo::chiaveReparto(r)] = Currency::fromInt(r + 1);
             return totali_demo::registraScontrino(1, 1, apporti);
         }},
        {"the register's header", impostazioni, true,
         [] { return totali_demo::salvaIntestazione(QStringList(6, lungo("riga"))); }},
        {"the note of the receipt to record", dati + "scontrinodaregistrare1.txt", true,
         [&] { return ScriviScontrinoDaRegistrare(vendita, stato); }},
        {"the note of the voids to record", dati + "annullidaregistrare1.txt", true,
         [] { return ScriviAnnulliDaRegistrare({lungo("12|5|7|14/12/2026")}); }},
        {"the exchange file of the register program", dati + "SCONTR1.TXT", false,
         [] {
             int16_t n = 1;
             bool fatto = ApriScontrino(n);
             try {
                 for (int i = 0; fatto && i < 10; ++i) {
                     float q = 0;
                     Currency p;
                     float s = 0;
                     QString codice;
                     QString testo = QStringLiteral("RIGA DI TESTO %1").arg(i);
                     int32_t op = 7;
                     fatto = ScriviRigaScontrino(n, q, p, s, codice, op, testo);
                 }
                 fatto = fatto && ChiudiScontrino(n);
             } catch (const RuntimeError&) {
                 fatto = false;
             }
             AbbandonaScontrino();
             return fatto;
         },
         [] {
             SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"),
                         QStringLiteral("2"));
         }},
        {"the stock export", dati + "giacenze.txt", true,
         [&] {
             QString errore;
             return scriviEsportazione(lungo("riga\t").toLatin1(), dati + "giacenze.txt", errore);
         }},
        {"the document rows file", dati + "righe.csv", true,
         [&] {
             QString errore;
             std::vector<RigaDocumento> righe(10, RigaDocumento{lungo("C"), "Articolo", {}, {}, "1", "1", {}, {}});
             return salvaFileRighe(dati + "righe.csv", righe, errore);
         }},
        {"the statistics text export", dati + "statistica.txt", true,
         [&] { return ScriviFileTesto(dati + "statistica.txt", lungo("riga").toLatin1()).isEmpty(); }},
        {"the spreadsheet export", dati + "statistica.xlsx", true,
         [&] {
             try {
                 ScriviXlsx(dati + "statistica.xlsx", FonteUnaRiga(), {{"codice", "A"}});
                 return true;
             } catch (const RuntimeError&) {
                 return false;
             }
         }},
        {"an import preset", dati + "listino.prs", true,
         [&] {
             importa::StatoPreset p;
             p.nomeFile = lungo("listino");
             return importa::salvaPreset(dati + "listino.prs", p).isEmpty();
         }},
        {"the terminal's counted list", dati + "lista.txt", true,
         [&] {
             RicezioneLista lista(dati + "lista.txt");
             lista.inizia();
             for (int i = 0; i < 10; ++i)
                 lista.aggiungi(lungo("A"));
             return lista.concludi();
         }},
        {"a file appended to", dati + "registro.txt", true,
         [&] { return appendWhole(dati + "registro.txt", lungo("riga").toLatin1()); }},
        {"the print definitions copied at start-up", QString(), false,
         [&] { return InstallaModelliStampa(dati + "modelli/"); }},
    };
    ASSERT_TRUE(QDir().mkpath(dati + "modelli"));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString cartella = c.file.isEmpty() ? dati + "modelli/" : QFileInfo(c.file).absolutePath();
        const QByteArray vecchio = "[Vecchio]\r\ncontenuto=1\r\n";
        if (c.vecchio) {
            ASSERT_TRUE(QDir().mkpath(cartella));
            writeBytes(c.file, vecchio);
            // The store's own file takes what the store writes.
            if (c.file == impostazioni) {
                ASSERT_TRUE(SaveSetting(QStringLiteral("Banconova"), QStringLiteral("Vecchio"),
                                        QStringLiteral("contenuto"), QStringLiteral("1")));
            }
        }
        if (c.prepara) c.prepara();
        const QByteArray prima = c.file.isEmpty() ? QByteArray() : readBytes(c.file);
        const QStringList fileprima = fileIn(cartella);
        bool scritto = true;
        {
            LimiteFile limite(kLimite);
            scritto = c.scrivi();
        }
        EXPECT_FALSE(scritto);
        if (!c.file.isEmpty()) {
            EXPECT_EQ(QFileInfo::exists(c.file), c.vecchio);
            EXPECT_EQ(readBytes(c.file), prima);
        }
        EXPECT_EQ(fileIn(cartella), fileprima);
        // The store reads as it did.
        if (c.file == impostazioni) {
            EXPECT_EQ(GetSetting(QStringLiteral("Banconova"), QStringLiteral("Vecchio"), QStringLiteral("contenuto"),
                                 QString()),
                      QStringLiteral("1"));
        }
    }
}

} // namespace
} // namespace bn::test
