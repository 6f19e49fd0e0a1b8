quibo_test(test_transport LABEL net SOURCES online/test_transport.cpp LIBS client_transport)
quibo_test(test_login LABEL net SOURCES online/test_login.cpp LIBS client_online Qt6::Test)
add_dependencies(test_login quibo-server question_database)
target_compile_definitions(test_login PRIVATE QUIBO_SERVER="$<TARGET_FILE:quibo-server>")
