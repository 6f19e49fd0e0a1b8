# The game's music: scores in tracks.cpp, rendered by our synthesiser (quibo-music) to float
# WAV and encoded to Ogg Vorbis into the program folder's bgm/. One command per piece, so the
# two build cores share the work; each re-runs only when the generator changes.
find_program(QUIBO_OGGENC oggenc REQUIRED)

set(QUIBO_MUSIC_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(quibo-music
  ${QUIBO_MUSIC_DIR}/main.cpp
  ${QUIBO_MUSIC_DIR}/score.cpp
  ${QUIBO_MUSIC_DIR}/score.h
  ${QUIBO_MUSIC_DIR}/synth.cpp
  ${QUIBO_MUSIC_DIR}/synth.h
  ${QUIBO_MUSIC_DIR}/tracks.cpp
  ${QUIBO_MUSIC_DIR}/tracks.h)
# Rendering is plain number crunching: keep it fast even in a debug build. No Qt here.
target_compile_options(quibo-music PRIVATE -O2)
set_target_properties(quibo-music PROPERTIES AUTOMOC OFF)

set(QUIBO_MUSIC_PIECES tema suspense01 suspense02 suspense03 suspense04 perdeu parou ganhou02 creditos)
set(QUIBO_MUSIC_WORK ${CMAKE_CURRENT_BINARY_DIR}/music)
set(QUIBO_MUSIC_OUTPUTS)
set(_music_serial 20060)
foreach(_music_piece IN LISTS QUIBO_MUSIC_PIECES)
  set(_music_wav ${QUIBO_MUSIC_WORK}/${_music_piece}.wav)
  set(_music_ogg ${QUIBO_PROGRAM_FOLDER}/bgm/${_music_piece}.ogg)
  math(EXPR _music_serial "${_music_serial} + 1")
  # A fixed stream serial number keeps the encoded file identical from build to build.
  add_custom_command(
    OUTPUT ${_music_ogg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIBO_MUSIC_WORK} ${QUIBO_PROGRAM_FOLDER}/bgm
    COMMAND quibo-music ${_music_piece} ${_music_wav}
    COMMAND ${QUIBO_OGGENC} --quiet --quality 4 --serial ${_music_serial} --output ${_music_ogg} ${_music_wav}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_music_wav}
    DEPENDS quibo-music
    COMMENT "Composing bgm/${_music_piece}.ogg"
    VERBATIM)
  list(APPEND QUIBO_MUSIC_OUTPUTS ${_music_ogg})
endforeach()
unset(_music_serial)
unset(_music_wav)
unset(_music_ogg)
add_custom_target(media_music ALL DEPENDS ${QUIBO_MUSIC_OUTPUTS})
