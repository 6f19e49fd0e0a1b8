quibo_test(test_store LABEL db SOURCES store/test_store.cpp LIBS packtools client_store)
add_dependencies(test_store quibo-pack question_database)
target_compile_definitions(test_store PRIVATE QUIBO_PACK="$<TARGET_FILE:quibo-pack>")
