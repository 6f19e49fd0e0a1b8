quibo_test(test_transport LABEL net SOURCES online/test_transport.cpp LIBS client_transport)
