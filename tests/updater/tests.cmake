quibo_test(test_extract LABEL unit SOURCES updater/test_extract.cpp LIBS updater_core PkgConfig::LIBARCHIVE)
