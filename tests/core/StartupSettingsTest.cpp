/*
 * Checks how start-up fills the program's global values from three sources: the settings store,
 * banconova.ini in the data folder and marker files in the program folder. The fixture creates the
 * global objects and readAll runs the readings in start-up's order; the tests then compare the
 * globals with what was stored, or with the defaults when nothing was. Other tests take the
 * conversion rules, the barcode substitution lists, the debug switch and the catalogue's defaults
 * one at a time. The values are globals shared by the whole process, so some tests put back by
 * hand what they switched on.
 */
#include "core/StartupSettings.h"

#include "components/avvisora/clsMSGs.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/SettingsCatalogue.h"
#include "base/RuntimeError.h"
#include "tests/support/SettingsFixture.h"

namespace bn::test {
namespace {

class StartupSettingsTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        CreaOggettiGlobali();
        // The collection counts from 1 and closes up after a removal, so taking out item 1 until
        // none is left empties it. Parameters loaded by an earlier test would otherwise still be
        // there.
        while (gConfigParams->Count() > 0)
            gConfigParams->Remove(1);
    }
    // Start-up's readings in their order, from the data folder configured.
    void readAll() {
        LeggiMarcatoreLcd();
        LeggiAudio();
        // This sets gDataPath and gIniFile, so it has to come before the readings that take their
        // values from the INI file.
        LeggiConfigDB();
        CaricaParametri();
        CaricaLinguaEValuta();
        AssegnaParametri();
        AssegnaSostituzioniBarcode();
        AssegnaDisplayRefresh();
        AssegnaFastButtons();
        ConfiguraReparto10();
        ConfiguraMultiMagazzino();
        LeggiVariabiliDB();
        LeggiImpostazioniGenerali();
        LeggiSpecificheENumeroRDC();
    }
    // Only stores the path: gDataPath follows when LeggiConfigDB next runs.
    void useDataFolder() { write(cfg::DBConfig::DataPath, dataFolder()); }
};

TEST_F(StartupSettingsTest, WithoutAnySettingEveryValueTakesItsDefault) {
    readAll();
    EXPECT_EQ(gDataPath, programFolder());
    EXPECT_EQ(gIniFile, programFolder() + "banconova.ini");
    EXPECT_EQ(gDBType, 1);
    EXPECT_EQ(gDBName, "Banconova");
    EXPECT_EQ(gDBServer, "");
    EXPECT_EQ(gDBPassword, "");
    EXPECT_FALSE(gDBTrusted);
    EXPECT_EQ(gLinguaCorrente, "");
    EXPECT_EQ(gSimboloValuta, QString::fromUtf8("€"));
    EXPECT_EQ(gFormatoValuta, "#,##0.00");
    EXPECT_FALSE(gLCD);
    EXPECT_FALSE(gOnPCSpeaker);
    // Joined with "or", the flags pass only if each one is false; a failure does not tell which
    // one was on.
    EXPECT_FALSE(gRistorazione || gSNFConCliente || gInterMag || gInterOrd || gHideCosti);
    EXPECT_EQ(gPrefissoCardScalare, "997");
    EXPECT_EQ(gPrefissoBuoniReso, "998");
    EXPECT_EQ(gPrefissoFidelity, "040");
    EXPECT_FALSE(gDisplayRefresh || gFastButtons || gMultiMagazzino || gDisplayImporti || gDisplaySeriale);
    EXPECT_EQ(gReparto10, 1);
    EXPECT_EQ(gOraChiusura, QDateTime(QDate(1899, 12, 31), QTime(7, 0)));
    EXPECT_EQ(gTipoNumeratoreFatture, 1);
    EXPECT_FALSE(gClientCatena);
    // A tick is a ten-thousandth of a unit, so 1549400 ticks are 154.94.
    EXPECT_EQ(gImportoTaxFree, Currency::fromTicks(1549400));
    EXPECT_EQ(gNumeratoreFattDiff, 0);
    EXPECT_EQ(gNumeratoreFattTaxFree, 0);
    EXPECT_EQ(gLetteraleDDT, "");
    EXPECT_EQ(gLetteraleFattDiff, "D");
    EXPECT_EQ(gLetteraleFattTaxFree, "T");
    // Without a setting the list is not empty: the character U+00DB becomes "-" and "?" becomes
    // "_".
    EXPECT_EQ(gSostituzioniBarcode,
              (std::vector<SostituzioneBarcode>{{QString(QChar(0xDB)), "-"}, {"?", "_"}}));
    EXPECT_FALSE(gMonopoli);
    EXPECT_EQ(gMonopoliRep, (std::array<bool, 8>{}));
    EXPECT_FALSE(gLotteriaScontrini || gXML7 || gCarteMultiuso || gAssociaBarcode || gPrezziSenzaVirgole);
    EXPECT_FALSE(gStampaSNF || gStampaBuonoSuSF || gCheckMaxTotale || gRicevutaFiscale || gCopiaNonFiscale);
    EXPECT_EQ(gMaxTotale, Currency());
    EXPECT_TRUE(gScontrinoParlante);
    EXPECT_TRUE(gFaiCompensazioneBuono);
    EXPECT_FALSE(gBarcodeBilance || gUtenteFaMagazzino || gUtenteFaOrdine || gAutoResize || gIS4_3);
    EXPECT_EQ(gNomeSpec1, "");
    EXPECT_EQ(gNumeroRDC, 0);
    // The speaker switch is written back normalised.
    EXPECT_EQ(GetSetting("Banconova", "Audio", "OnPCSpeaker", "absent"), "0");
}

TEST_F(StartupSettingsTest, TheMessageBoxesGetThePaletteAndTheirSound) {
    // No reading has run in this test, so these colours must already be set by the creation of the
    // global objects.
    EXPECT_EQ(gColWindow, 12490090);
    EXPECT_EQ(gColButtons, 11437402);
    CreaMessaggi(); // as the schema upgrade does: a new object, set up again
    ASSERT_NE(gMsg, nullptr);
    EXPECT_EQ(gMsg->WindowColor(), 12490090);
    EXPECT_EQ(gMsg->TextColor(), 16777215);
    EXPECT_EQ(gMsg->ButtonsForeColor(), 16777215);
    EXPECT_EQ(gMsg->ButtonAbortBackColor(), 2105504);
    EXPECT_EQ(gMsg->ButtonCancelNoBackColor(), 37008);
    EXPECT_EQ(gMsg->ButtonOKYesBackColor(), 32768);
    EXPECT_EQ(gMsg->ButtonRetryBackColor(), 32768);
    EXPECT_EQ(gMsg->MessageSoundFile(), programFolder() + "message.wav");
    ASSERT_NE(gLog, nullptr);
    // The log object exists from the start but stays off and without a file name until something
    // configures it.
    EXPECT_FALSE(gLog->Active());
    EXPECT_TRUE(gLog->FileName().isEmpty());
}

// The data folder is stored by the dialog with its final "/" and by hand
// often without: its files land inside it either way.
TEST_F(StartupSettingsTest, TheDataFolderGetsItsFinalSeparator) {
    // chopped(1) drops the last "/", and both passes must end in the same gDataPath. Without the
    // separator the INI file's name would be glued to the folder's name.
    for (const QString& stored : {dataFolder(), dataFolder().chopped(1)}) {
        write(cfg::DBConfig::DataPath, stored);
        LeggiConfigDB();
        EXPECT_EQ(gDataPath, dataFolder()) << stored.toStdString();
        EXPECT_EQ(gIniFile, dataFolder() + "banconova.ini") << stored.toStdString();
    }
}

TEST_F(StartupSettingsTest, TextsBecomeValuesByTheirRules) {
    // The number at the start of the text decides and what follows it is ignored: "1abc" counts as
    // 1, while "abc" has no number and counts as 0.
    EXPECT_TRUE(ruleNonzero("1abc"));
    EXPECT_TRUE(ruleNonzero(" 2"));
    EXPECT_TRUE(ruleNonzero("-1"));
    EXPECT_FALSE(ruleNonzero(""));
    EXPECT_FALSE(ruleNonzero("0.0"));
    EXPECT_FALSE(ruleNonzero("abc"));
    // The text itself is compared, so a space or a decimal part is enough to make it false.
    EXPECT_TRUE(ruleText1("1"));
    EXPECT_FALSE(ruleText1(" 1"));
    EXPECT_FALSE(ruleText1("1.0"));
    // Here the number is compared with 1, so "1.0" passes where ruleText1 refuses it, and "2" or
    // "-1" fail although ruleNonzero would take a number like them.
    EXPECT_TRUE(ruleValue1("1.0"));
    EXPECT_TRUE(ruleValue1("1"));
    EXPECT_FALSE(ruleValue1("2"));
    EXPECT_FALSE(ruleValue1("-1"));
    EXPECT_FALSE(ruleValue1(""));
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Ordinary rounding up would
    // give 3 for the first.
    EXPECT_EQ(ruleWhole("2.5"), 2);
    EXPECT_EQ(ruleWhole("3.5"), 4);
    EXPECT_EQ(ruleWhole("x"), 0);
    // Only the point is a decimal sign to this rule. Reading stops at the comma, so "1500,50" is
    // 1500, while "1500.50" is 15005000 ticks, that is 1500.50.
    EXPECT_EQ(ruleAmount("1500,50"), Currency::fromInt(1500));
    EXPECT_EQ(ruleAmount("1500.50"), Currency::fromTicks(15005000));
    // Text without a number gives 0, but a number too large for the result raises an error instead
    // of being cut; text that is no date raises one too.
    EXPECT_THROW(ruleWhole("99999999999"), RuntimeError);
    EXPECT_THROW(ruleDateTime("not a date"), RuntimeError);
}

TEST_F(StartupSettingsTest, StoredSettingsFillTheirValues) {
    useDataFolder();
    write(cfg::DBConfig::DBType, "2");
    write(cfg::DBConfig::DBName, "Negozio");
    write(cfg::DBConfig::DBServer, "db.local");
    write(cfg::DBConfig::DBUser, "cassa");
    write(cfg::DBConfig::DBPassword, "segreto");
    write(cfg::DBConfig::Trusted, "-1");
    // Any nonzero number switches the speaker on, and LeggiAudio then writes it back as "1", which
    // is checked below.
    write(cfg::Audio::OnPCSpeaker, "5");
    write(cfg::Global::Multiuso, "1");
    write(cfg::Global::XML7, "2");
    write(cfg::Global::UtenteFaMagazzino, "1.0"); // text-1: only "1" counts
    write(cfg::Global::UtenteFaOrdine, "1");
    write(cfg::Global::FaiCompensazioneBuono, "0");
    write(cfg::RDC::MaxTotale, "1500,50");
    write(cfg::RDC::ScontrinoParlante, "0");
    write(cfg::RDC::PortaStampanteRicevutaFiscale, "3");
    write(cfg::RDC::NumeroRDC, "4");
    // The file goes to the folder gDataPath names at this moment, before readAll has run, so the
    // global must already point to the data folder here.
    writeBytes(gDataPath + "banconova.ini", "[CONFIG]\r\n"
                                            "SIMBOLOVALUTA=EUR\r\n"
                                            "FORMATOVALUTA=#,##0.000\r\n"
                                            "DISPLAYREFRESH=1\r\n"
                                            "MULTIMAGAZZINO=2\r\n"
                                            "ORACHIUSURA=31/12/1899 05:15\r\n"
                                            "TIPONUMERATOREFATTURE=4\r\n"
                                            "CLIENTCATENA=no\r\n"
                                            "IMPORTOTAXFREE=1.000,50\r\n"
                                            "NUMERATOREFATTUREDIFFERITE=1\r\n"
                                            "NUMERATOREFATTURETAXFREE=1\r\n"
                                            "LETTERALEFATTURE=F\r\n"
                                            "[MONOPOLI]\r\n"
                                            "ATTIVATO=1\r\n"
                                            "REP3=1\r\n"
                                            "REP4=2\r\n"
                                            "[PARAMETRI]\r\n"
                                            "ristorazione=1.0\r\n"
                                            "INTERMAG=2\r\n"
                                            "rt=1\r\n"
                                            "PREFISSOFIDELITY=041\r\n"
                                            "PREFISSOBUONIRESO=\r\n"
                                            "specifica1=Taglia\r\n");
    readAll();
    EXPECT_EQ(gDataPath, dataFolder());
    EXPECT_EQ(gDBType, 2);
    EXPECT_EQ(gDBName, "Negozio");
    EXPECT_EQ(gDBServer, "db.local");
    EXPECT_EQ(gDBUser, "cassa");
    EXPECT_EQ(gDBPassword, "segreto");
    EXPECT_TRUE(gDBTrusted);
    EXPECT_TRUE(gOnPCSpeaker);
    EXPECT_EQ(GetSetting("Banconova", "Audio", "OnPCSpeaker"), "1");
    EXPECT_TRUE(gCarteMultiuso);
    EXPECT_TRUE(gXML7);
    EXPECT_FALSE(gUtenteFaMagazzino);
    EXPECT_TRUE(gUtenteFaOrdine);
    EXPECT_FALSE(gFaiCompensazioneBuono);
    // ruleAmount would stop at the comma and give 1500, so this setting must not be read with that
    // rule alone.
    EXPECT_EQ(gMaxTotale, Currency::fromDouble(1500.5)); // an old value with a comma keeps its decimals
    EXPECT_FALSE(gScontrinoParlante);
    EXPECT_EQ(gPortaRicevutaFiscale, 3);
    EXPECT_EQ(gNumeroRDC, 4);
    EXPECT_EQ(gSimboloValuta, "EUR");
    EXPECT_EQ(gFormatoValuta, "#,##0.000");
    EXPECT_TRUE(gDisplayRefresh);
    // The key holds 2 and the flag stays off, while DISPLAYREFRESH=1 switches its own on: for
    // these keys a nonzero number is not enough.
    EXPECT_FALSE(gMultiMagazzino);
    EXPECT_EQ(gOraChiusura.time(), QTime(5, 15));
    EXPECT_EQ(gTipoNumeratoreFatture, 4);
    // The key holds "no" and the flag is still on, so the word is not read for its meaning.
    // Without the key the flag is false.
    EXPECT_TRUE(gClientCatena);
    // The text is "1.000,50": the point groups thousands and the comma starts the decimals, giving
    // 1000.50, or 10005000 ticks. This differs from ruleAmount, which takes the point as the
    // decimal sign.
    EXPECT_EQ(gImportoTaxFree, Currency::fromTicks(10005000));
    // The keys act as switches and not as the numbers themselves: 1 gives the fixed values 8 and
    // 9, and without the keys both are 0.
    EXPECT_EQ(gNumeratoreFattDiff, 8);
    EXPECT_EQ(gNumeratoreFattTaxFree, 9);
    EXPECT_EQ(gLetteraleFatture, "F");
    EXPECT_TRUE(gMonopoli);
    // REP3 lands at index 3, so the key's number is the index. REP4=2 leaves its element false,
    // since only 1 switches one on here.
    EXPECT_EQ(gMonopoliRep, (std::array<bool, 8>{false, false, false, true, false, false, false, false}));
    // The value 1 is what counts in this section: "1.0" switches the flag on and INTERMAG=2 leaves
    // its flag off.
    EXPECT_TRUE(gRistorazione);
    EXPECT_FALSE(gInterMag);
    EXPECT_TRUE(gModoRT);
    EXPECT_EQ(gRTAbilitato, 1);
    EXPECT_EQ(gPrefissoFidelity, "041");
    // The key is present but empty, and the default still applies. In the settings store an empty
    // value is returned as it is.
    EXPECT_EQ(gPrefissoBuoniReso, "998");
    EXPECT_EQ(gNomeSpec1, "Taglia");
    EXPECT_EQ(gNomeSpec2, "");
    // Put back by hand, so that this mode does not carry over into later tests of the same
    // process.
    gModoRT = false;
    gRTAbilitato = 0;
}

TEST_F(StartupSettingsTest, MarkerFilesOfTheProgramFolder) {
    useDataFolder();
    writeBytes(gDataPath + "banconova.ini", "[CONFIG]\r\nREPARTO10=5\r\nORACHIUSURA=31/12/1899 07:00\r\n");
    readAll();
    EXPECT_EQ(gReparto10, 1); // the INI key never counts without the file
    EXPECT_FALSE(gLCD);

    // For the empty files their presence alone is the setting; reparto10 and orachiusura.txt also
    // carry a value in their first line.
    writeBytes(programFolder() + "lcd.txt", "");
    writeBytes(programFolder() + "reparto10", "3\r\nignored\r\n");
    writeBytes(programFolder() + "DISPLAYREFRESH", "");
    writeBytes(programFolder() + "fastbuttons", "");
    writeBytes(programFolder() + "MultiMagazzino", "");
    writeBytes(programFolder() + "displayimporti", "");
    writeBytes(programFolder() + "orachiusura.txt", "31/12/1899 06:30\r\n");
    readAll();
    EXPECT_TRUE(gLCD);
    // Taken from the first line of the file, 3, and neither from the line after it nor from
    // REPARTO10=5 in the INI file.
    EXPECT_EQ(gReparto10, 3);
    EXPECT_TRUE(gDisplayRefresh);
    EXPECT_TRUE(gFastButtons);
    EXPECT_TRUE(gMultiMagazzino);
    EXPECT_TRUE(gDisplayImporti);
    // The marker file wins over the INI file, which still says 07:00.
    EXPECT_EQ(gOraChiusura.time(), QTime(6, 30));
    gLCD = gDisplayRefresh = gFastButtons = gMultiMagazzino = gDisplayImporti = false;
}

TEST_F(StartupSettingsTest, BarcodeSubstitutionLists) {
    using L = std::vector<SostituzioneBarcode>;
    // A number of several digits is a character code, so 65 stands for "A"; a single digit, as in
    // the next case, stands for itself.
    EXPECT_EQ(sostituzioniBarcode(QString::fromUtf8("65§X")), (L{{"A", "X"}}));
    EXPECT_EQ(sostituzioniBarcode(QString::fromUtf8("5§X")), (L{{"5", "X"}}));
    // An item without exactly two parts becomes an empty entry and is not dropped, so the items
    // after it keep their positions.
    EXPECT_EQ(sostituzioniBarcode(QString::fromUtf8("a§b§c,?§_")), (L{{}, {"?", "_"}}));
    EXPECT_EQ(sostituzioniBarcode(QString::fromUtf8("nopair,§x")), (L{{}, {"", "x"}}));
    EXPECT_EQ(sostituzioniBarcode(""), L{});
    // Codes from 128 up follow Windows-1252, where 128 is the euro sign. 300 is beyond one byte
    // and raises an error.
    EXPECT_EQ(sostituzioniBarcode(QString::fromUtf8("128§E")), (L{{QString::fromUtf8("€"), "E"}}));
    EXPECT_THROW(sostituzioniBarcode(QString::fromUtf8("300§x")), RuntimeError);
}

TEST_F(StartupSettingsTest, TheCommandLineSwitchesDebugOnlyWhenItIsJustDebug) {
    ImpostaDebug(commandLineText({"banconova", "/debug"}));
    EXPECT_TRUE(gDebug);
    // False because of the extra argument, so this says nothing about capitals. It also shows that
    // each call sets the flag anew and can switch it off.
    ImpostaDebug(commandLineText({"banconova", "/DEBUG", "x"}));
    EXPECT_FALSE(gDebug);
    ImpostaDebug(commandLineText({"banconova"}));
    EXPECT_FALSE(gDebug);
}

TEST_F(StartupSettingsTest, KeysWhoseReadersUseDifferentDefaults) {
    // One stored key can have several catalogue entries, each with the default its own reader
    // uses. The defaults differ on purpose here, so merging two entries would change what one
    // reader sees when the key is absent.
    EXPECT_EQ(read(cfg::CONFIG::REPARTOOMAGGIO), "0");
    EXPECT_EQ(read(cfg::CONFIG::REPARTOOMAGGIO_SalesInput), "9");
    EXPECT_EQ(read(cfg::CONFIG::SOSTITUZIONIBARCODE_ArticleLookup), "");
    EXPECT_EQ(read(cfg::CONFIG::RISTAMPASCONTRINO_Loading), "0");
    EXPECT_EQ(read(cfg::CONFIG::RISTAMPASCONTRINO_PaymentKeys), "1");
    EXPECT_EQ(read(cfg::TERMINALE::TERMINALE), "PN");
    EXPECT_EQ(read(cfg::BUONIPASTO::TOTALE_Dialog), "BUONOPASTO");
    EXPECT_EQ(read(cfg::BUONIPASTO::TOTALE_SavingSale), "T4");
    EXPECT_EQ(read(cfg::Config::TOTALEBUONI), "3");
    EXPECT_EQ(read(cfg::Config::TOTALEBUONI_SavingSale), "8");
    EXPECT_EQ(read(cfg::ESP::Delay_Printing("LABELS")), "40");
    EXPECT_EQ(read(cfg::ESP::Delay_Setup("LABELS")), "0");
    EXPECT_EQ(read(cfg::CONFIG::SCONTRINOREGALOTX_Probe(2)), "A");
    EXPECT_EQ(read(cfg::Config::PercorsoBackup), programFolder());
    EXPECT_EQ(read(cfg::ECR::PORT), "9100");
    EXPECT_EQ(read(cfg::DEMO::NUMEROCHIUSURA), "1");
    EXPECT_EQ(read(cfg::DEMO::TOTALE(3)), "0");

    // Once present, every reader sees the stored value.
    write(cfg::CONFIG::REPARTOOMAGGIO, "4");
    EXPECT_EQ(read(cfg::CONFIG::REPARTOOMAGGIO_SalesInput), "4");
    write(cfg::Config::PercorsoBackup, "/backup/");
    // Read back past the catalogue and in other capitals, which shows that its entries share the
    // store GetSetting uses.
    EXPECT_EQ(GetSetting("BANCONOVA", "CONFIG", "percorsobackup"), "/backup/");
    write(cfg::ECR::MODEL, "27");
    EXPECT_EQ(GetSetting("Banconova", "ECR", "MODEL"), "27");
}

} // namespace
} // namespace bn::test
