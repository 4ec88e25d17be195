# Settings, INI files, translation, parameters, store record, common helpers
# and the log file of bn_core.
bn_add_test(bn_core_settings_tests
    SOURCES
        CommonHelpersTest.cpp
        ConfigParamsTest.cpp
        IniFileTest.cpp
        LogFileTest.cpp
        LogHelpersTest.cpp
        SettingsStoreTest.cpp
        StartupSettingsTest.cpp
        StoreRecordTest.cpp
        TranslationTest.cpp
    LIBS bn_core)
