quibo_test(test_sound LABEL sound SOURCES game/test_sound.cpp LIBS client_game vorbisfile)
