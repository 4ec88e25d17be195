// The functions of the takings library are its own: a function that another
// library of the program defines under the same name would be called in
// its place by whichever library the program loads first (the return
// vouchers' page once read every voucher id through another library's
// number reader, and marked, reprinted and filtered nothing).
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace bn::test {
namespace {

// The functions a shared library defines and exports (weak ones, which
// inline functions and templates leave in every library, apart).
QSet<QString> funzioniDefinite(const QString& libreria) {
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("--demangle"), libreria});
    EXPECT_TRUE(nm.waitForFinished(60000)) << libreria.toStdString();
    QSet<QString> nomi;
    for (const QByteArray& riga : nm.readAllStandardOutput().split('\n')) {
        // Address, kind, then the name (its blanks kept).
        const QString testo = QString::fromLatin1(riga);
        const qsizetype primo = testo.indexOf(QLatin1Char(' '));
        if (primo < 0 || testo.mid(primo + 1, 2) != QLatin1String("T ")) continue;
        nomi.insert(testo.mid(primo + 3));
    }
    return nomi;
}

TEST(FunzioniProprie, NoOtherLibraryOfTheProgramDefinesAFunctionOfTheTakings) {
    const QFileInfo cassa(QStringLiteral(BN_CASH_LIBRARY));
    ASSERT_TRUE(cassa.exists());
    const QSet<QString> proprie = funzioniDefinite(cassa.absoluteFilePath());
    ASSERT_FALSE(proprie.isEmpty());
    QStringList doppie;
    for (const QFileInfo& altra : QDir(cassa.absolutePath()).entryInfoList({QStringLiteral("libbn_*.so")}, QDir::Files)) {
        if (altra.fileName() == cassa.fileName()) continue;
        for (const QString& nome : funzioniDefinite(altra.absoluteFilePath()))
            if (proprie.contains(nome)) doppie << nome + QStringLiteral(" (") + altra.fileName() + QLatin1Char(')');
    }
    EXPECT_TRUE(doppie.isEmpty()) << doppie.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace bn::test
