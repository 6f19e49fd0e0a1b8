quibo_test(test_sound LABEL sound SOURCES game/test_sound.cpp LIBS client_game vorbisfile)
quibo_test(test_session LABEL unit SOURCES game/test_session.cpp LIBS client_game)
