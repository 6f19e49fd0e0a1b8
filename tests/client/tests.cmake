quibo_test(test_commandline LABEL unit SOURCES client/test_commandline.cpp LIBS client_shell)
quibo_test(test_startup LABEL e2e SOURCES client/test_startup.cpp LIBS client_shell Qt6::Test)
target_compile_definitions(test_startup PRIVATE QUIBO_CLIENT="$<TARGET_FILE:quibo_client>"
  QUIBO_PACK="$<TARGET_FILE:quibo-pack>")
add_dependencies(test_startup question_database)
add_dependencies(test_startup quibo-pack)
quibo_test(test_credits LABEL gui SOURCES client/test_credits.cpp LIBS client_shell Qt6::Test)
quibo_test(test_fullgame LABEL e2e SOURCES client/test_fullgame.cpp LIBS client_shell Qt6::Test)
add_dependencies(test_fullgame question_database)
