quibo_test(test_protocol LABEL unit SOURCES protocol/test_protocol.cpp LIBS protocol)
