quibo_test(test_text LABEL unit SOURCES common/test_text.cpp LIBS common)
quibo_test(test_logfile LABEL unit SOURCES common/test_logfile.cpp LIBS common)
quibo_test(test_platform LABEL unit SOURCES common/test_platform.cpp LIBS common)
include(common/cipher.cmake OPTIONAL)
