# The effects set, sfx/ of the program folder: sfxsynth renders the stings of stings.txt, espeak-ng
# speaks the host's lines of cues.txt, and make_sounds.sh gives them their studio sound and mixes them.
set(QUIBO_SOUNDS_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(sfxsynth ${QUIBO_SOUNDS_DIR}/sfxsynth.cpp)
set_target_properties(sfxsynth PROPERTIES AUTOMOC OFF) # plain C++, no Qt
target_link_libraries(sfxsynth PRIVATE core)

# The manifest names every file the build makes, so ninja knows them all and rebuilds a missing one.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUIBO_SOUNDS_DIR}/manifest.txt)
file(STRINGS ${QUIBO_SOUNDS_DIR}/manifest.txt quibo_sfx_lines REGEX "^sfx/")
set(quibo_sfx_files)
foreach(line IN LISTS quibo_sfx_lines)
  string(REGEX MATCH "^[^ ]+" path "${line}")
  list(APPEND quibo_sfx_files ${QUIBO_PROGRAM_FOLDER}/${path})
endforeach()

add_custom_command(
  OUTPUT ${quibo_sfx_files}
  COMMAND bash ${QUIBO_SOUNDS_DIR}/make_sounds.sh ${QUIBO_SOUNDS_DIR} $<TARGET_FILE:sfxsynth>
          ${QUIBO_PROGRAM_FOLDER}/sfx
  DEPENDS sfxsynth
          ${QUIBO_SOUNDS_DIR}/make_sounds.sh
          ${QUIBO_SOUNDS_DIR}/cues.txt
          ${QUIBO_SOUNDS_DIR}/stings.txt
          ${QUIBO_SOUNDS_DIR}/manifest.txt
  COMMENT "Speaking and mixing the effects set"
  VERBATIM)
add_custom_target(media_sounds ALL DEPENDS ${quibo_sfx_files})
