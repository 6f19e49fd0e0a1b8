quibo_test(test_rules LABEL unit SOURCES rules/test_rules.cpp LIBS rules)

# The pieces the game server links must stay free of the desktop: a program of the core,
# the questions and the rules runs with no Qt library loaded.
add_executable(headless_game rules/headless.cpp)
target_link_libraries(headless_game PRIVATE rules questions protocol core)
add_test(NAME headless_game COMMAND headless_game)
add_test(NAME headless_game_libraries
  COMMAND sh -c "! ldd \"$1\" | grep -i 'qt\\|fbclient\\|SDL\\|vorbis\\|avcodec'" sh $<TARGET_FILE:headless_game>)
set_tests_properties(headless_game headless_game_libraries PROPERTIES LABELS unit)
