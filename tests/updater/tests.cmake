quibo_test(test_extract LABEL unit SOURCES updater/test_extract.cpp LIBS updater_core PkgConfig::LIBARCHIVE)
quibo_test(test_index LABEL unit SOURCES updater/test_index.cpp LIBS updater_core)
quibo_test(test_language LABEL unit SOURCES updater/test_language.cpp LIBS updater_core)
# The tests' HTTP mirror (updater/mirror.h): cpp-httplib, and zlib for compressed answers.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(ZLIB REQUIRED)
add_library(test_mirror INTERFACE)
target_link_libraries(test_mirror INTERFACE PkgConfig::HTTPLIB ZLIB::ZLIB)
quibo_test(test_download LABEL net SOURCES updater/test_download.cpp LIBS updater_core test_mirror)
quibo_test(test_packlist LABEL unit SOURCES updater/test_packlist.cpp LIBS updater_core)
quibo_test(test_compress LABEL unit SOURCES updater/test_compress.cpp LIBS updater_core)
find_program(QUIBO_OPENSSL_PROGRAM openssl REQUIRED)
find_program(QUIBO_BASE64_PROGRAM base64 REQUIRED)
quibo_test(test_signature LABEL unit SOURCES updater/test_signature.cpp LIBS updater_core)
target_compile_definitions(test_signature PRIVATE OPENSSL_PROGRAM="${QUIBO_OPENSSL_PROGRAM}"
  BASE64_PROGRAM="${QUIBO_BASE64_PROGRAM}")
quibo_test(test_update LABEL net SOURCES updater/test_update.cpp LIBS releasetools updater_core test_mirror)
quibo_test(test_attacks LABEL net SOURCES updater/test_attacks.cpp LIBS releasetools updater_core test_mirror)
quibo_test(test_selfupdate OWN_NETWORK LABEL e2e SOURCES updater/test_selfupdate.cpp LIBS common releases test_mirror
  MEDIA pictures sounds music films)
target_compile_definitions(test_selfupdate PRIVATE QUIBO_PACK="$<TARGET_FILE:quibo-pack>")
add_dependencies(test_selfupdate quibo-pack quibo_updater quibo_renovo quibo_client question_database)
quibo_test(test_updaterforms LABEL gui SOURCES updater/test_updaterforms.cpp LIBS updater_forms Qt6::Test
  MEDIA pictures)
quibo_test(test_renovo LABEL e2e SOURCES updater/test_renovo.cpp LIBS common releases)
target_compile_definitions(test_renovo PRIVATE QUIBO_RENOVO="$<TARGET_FILE:quibo_renovo>")
add_dependencies(test_renovo quibo_renovo)
quibo_test(test_offer OWN_NETWORK LABEL e2e SOURCES updater/test_offer.cpp
  LIBS client_store screen_layout protocol questions test_mirror
  MEDIA pictures sounds music films)
target_compile_definitions(test_offer PRIVATE QUIBO_PACK="$<TARGET_FILE:quibo-pack>"
  QUIBO_SERVER="$<TARGET_FILE:quibo-server>")
add_dependencies(test_offer quibo-pack quibo-server quibo_updater quibo_renovo quibo_client question_database)
