// The key map of the sales screen as keyboard.ini writes it.
#include "sales/MappaTasti.h"

#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(MappaTastiTest, ReadsFunctionsAndKeysAndSkipsWhatItCannotUse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("KEYBOARD.INI");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ALTRO]\r\nFAT=F9\r\n"
            "[tasti]\r\n"
            "tot0 = F1\r\n"
            "TOT6=Shift+F1\r\n"
            "FAT=F5\r\n"
            "RES=F5\r\n"       // a key named twice keeps its first function
            "SNF=Ctrl+F2\r\n"
            "TOT7=F7\r\n"      // no such payment key
            "XYZ=F8\r\n"       // no such function
            "SOS=Nonsense\r\n" // no such key
            "RIS=F3, F4\r\n"   // a chord is not a key
            "; SAL=F12\r\n");
    f.close();

    const MappaTasti m = leggiMappaTasti(dir.filePath("keyboard.ini"));
    const struct {
        QKeyCombination tasto;
        const char* funzione;
    } casi[] = {
        {Qt::Key_F1, "TOT0"},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F1), "TOT6"},
        {Qt::Key_F5, "FAT"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F2), "SNF"},
        {Qt::Key_F2, ""},
        {Qt::Key_F7, ""},
        {Qt::Key_F8, ""},
        {Qt::Key_F3, ""},
        {Qt::Key_F9, ""},
        {Qt::Key_F12, ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(m.funzione(c.tasto).toStdString(), c.funzione) << QKeySequence(c.tasto).toString().toStdString();

    EXPECT_TRUE(leggiMappaTasti(dir.filePath("missing.ini")).vuota());
}

} // namespace
} // namespace bn
