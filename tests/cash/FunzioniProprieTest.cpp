// Each function of the program is defined by one library: a function that
// two libraries define under the same name is called, from both, in the
// version of whichever library the program loads first (the return
// vouchers' page once read every voucher id through another library's
// number reader, and marked, reprinted and filtered nothing; the archive
// read "12 34" as 12 or as 1234 by the load order).
#include <QDir>
#include <QFileInfo>
#include <QHash>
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

TEST(FunzioniProprie, NoTwoLibrariesOfTheProgramDefineOneFunction) {
    // The program's libraries lie together, the takings' among them.
    const QFileInfo cassa(QStringLiteral(BN_CASH_LIBRARY));
    ASSERT_TRUE(cassa.exists());
    const QFileInfoList librerie =
        QDir(cassa.absolutePath()).entryInfoList({QStringLiteral("libbn_*.so")}, QDir::Files, QDir::Name);
    ASSERT_GT(librerie.size(), 20);
    QHash<QString, QStringList> dove;
    for (const QFileInfo& l : librerie) {
        const QSet<QString> proprie = funzioniDefinite(l.absoluteFilePath());
        EXPECT_FALSE(proprie.isEmpty()) << l.fileName().toStdString();
        for (const QString& nome : proprie)
            dove[nome] << l.fileName();
    }
    QStringList doppie;
    for (auto it = dove.cbegin(); it != dove.cend(); ++it)
        if (it->size() > 1) doppie << it.key() + QStringLiteral(" (") + it->join(QStringLiteral(", ")) + QLatin1Char(')');
    doppie.sort();
    EXPECT_TRUE(doppie.isEmpty()) << doppie.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace bn::test
