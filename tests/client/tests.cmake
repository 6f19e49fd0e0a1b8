quibo_test(test_commandline LABEL unit SOURCES client/test_commandline.cpp LIBS client_shell)
quibo_test(test_startup LABEL e2e SOURCES client/test_startup.cpp LIBS client_shell Qt6::Test)
target_compile_definitions(test_startup PRIVATE QUIBO_CLIENT="$<TARGET_FILE:quibo_client>"
  QUIBO_PACK="$<TARGET_FILE:quibo-pack>")
add_dependencies(test_startup question_database)
add_dependencies(test_startup quibo-pack)
quibo_test(test_credits LABEL gui SOURCES client/test_credits.cpp LIBS client_shell Qt6::Test)
quibo_test(test_fullgame LABEL e2e SOURCES client/test_fullgame.cpp LIBS client_shell Qt6::Test)
add_dependencies(test_fullgame question_database)
quibo_test(test_cine LABEL gui SOURCES client/test_cine.cpp LIBS client_shell Qt6::Test MEDIA films)
quibo_test(test_desktop LABEL e2e SOURCES client/test_desktop.cpp LIBS client_shell Qt6::Test
  MEDIA pictures sounds music films)
add_dependencies(test_desktop question_database)
quibo_test(test_hostile LABEL e2e SOURCES client/test_hostile.cpp LIBS client_shell Qt6::Test)
target_compile_definitions(test_hostile PRIVATE QUIBO_PACK="$<TARGET_FILE:quibo-pack>")
add_dependencies(test_hostile quibo_client question_database quibo-pack)

# The running game's accessibility tree read over AT-SPI, as a screen reader reads it.
add_test(NAME accessibility COMMAND bash ${CMAKE_SOURCE_DIR}/tests/client/accessibility.sh ${CMAKE_BINARY_DIR})
set_tests_properties(accessibility PROPERTIES LABELS e2e TIMEOUT 300)
quibo_test(test_keyboard LABEL e2e SOURCES client/test_keyboard.cpp LIBS client_shell Qt6::Test)
add_dependencies(test_keyboard question_database)
