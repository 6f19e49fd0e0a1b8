# quibo-pack is tested as a real process; the test gets the built tool's path.
find_program(QUIBO_OPENSSL_PROGRAM openssl REQUIRED)
find_program(QUIBO_BASE64_PROGRAM base64 REQUIRED)

quibo_test(test_pack LABEL unit SOURCES tools/test_pack.cpp LIBS common)
add_dependencies(test_pack quibo-pack)
target_compile_definitions(test_pack PRIVATE QUIBO_PACK="$<TARGET_FILE:quibo-pack>"
  OPENSSL_PROGRAM="${QUIBO_OPENSSL_PROGRAM}" BASE64_PROGRAM="${QUIBO_BASE64_PROGRAM}")

quibo_test(test_release LABEL unit SOURCES tools/test_release.cpp LIBS updater_core common)
add_dependencies(test_release quibo-pack)
target_compile_definitions(test_release PRIVATE QUIBO_PACK="$<TARGET_FILE:quibo-pack>")

quibo_test(test_lint LABEL unit SOURCES tools/test_lint.cpp LIBS common)
add_dependencies(test_lint quibo-pack)
target_compile_definitions(test_lint PRIVATE QUIBO_PACK="$<TARGET_FILE:quibo-pack>")
# The shipped bank passes the checker.
add_test(NAME bank_lint COMMAND quibo-pack lint --content ${CMAKE_SOURCE_DIR}/content/questions)
set_tests_properties(bank_lint PROPERTIES LABELS unit)
