quibo_test(test_server_store LABEL db SOURCES server/test_server_store.cpp LIBS server_core)
