quibo_test(test_text LABEL unit SOURCES common/test_text.cpp LIBS core)
quibo_test(test_logfile LABEL unit SOURCES common/test_logfile.cpp LIBS core)
quibo_test(test_platform LABEL unit SOURCES common/test_platform.cpp LIBS common)
quibo_test(test_edits LABEL gui SOURCES common/test_edits.cpp LIBS common)

# The cipher is also checked against the openssl and base64 programs, an independent implementation.
find_program(QUIBO_OPENSSL_PROGRAM openssl REQUIRED)
find_program(QUIBO_BASE64_PROGRAM base64 REQUIRED)

quibo_test(test_cipher LABEL unit SOURCES common/test_cipher.cpp LIBS core)
target_compile_definitions(test_cipher PRIVATE OPENSSL_PROGRAM="${QUIBO_OPENSSL_PROGRAM}"
  BASE64_PROGRAM="${QUIBO_BASE64_PROGRAM}")
