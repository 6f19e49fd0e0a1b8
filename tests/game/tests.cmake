quibo_test(test_sound LABEL sound SOURCES game/test_sound.cpp LIBS client_game vorbisfile)
quibo_test(test_session LABEL unit SOURCES game/test_session.cpp LIBS client_game)
quibo_test(test_popup LABEL gui SOURCES game/test_popup.cpp LIBS client_game Qt6::Test)
