quibo_test(test_rules LABEL unit SOURCES rules/test_rules.cpp LIBS rules)

# The pieces the game server links must stay free of the desktop: a program of the core,
# the questions and the rules runs with no Qt library loaded, and their sources include
# nothing of the screens, the database or the sound.
add_executable(headless_game rules/headless.cpp)
target_link_libraries(headless_game PRIVATE rules questions core)
add_test(NAME headless_game COMMAND headless_game)
add_test(NAME headless_game_libraries
  COMMAND sh -c "! ldd \"$1\" | grep -i 'qt\\|fbclient\\|SDL\\|vorbis\\|avcodec'" sh $<TARGET_FILE:headless_game>)
add_test(NAME layer_includes COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-includes.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(headless_game headless_game_libraries layer_includes PROPERTIES LABELS unit)
