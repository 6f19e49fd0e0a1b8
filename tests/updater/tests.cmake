quibo_test(test_extract LABEL unit SOURCES updater/test_extract.cpp LIBS updater_core PkgConfig::LIBARCHIVE)
quibo_test(test_index LABEL unit SOURCES updater/test_index.cpp LIBS updater_core)
quibo_test(test_language LABEL unit SOURCES updater/test_language.cpp LIBS updater_core)
