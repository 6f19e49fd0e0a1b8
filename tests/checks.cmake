# Checks on the sources themselves. The libraries the game server links include nothing of
# the screens, the database or the sound (and the core no Qt at all); the whole tree keeps
# the layout .clang-format gives it.
add_test(NAME layer_includes COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-includes.sh ${CMAKE_SOURCE_DIR})
add_test(NAME formatting COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-format.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(layer_includes formatting PROPERTIES LABELS unit)
add_test(NAME message_codes COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-codes.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(message_codes PROPERTIES LABELS unit)
# The desktop entry, the AppStream entry and the manual pages of the Debian packages, against
# the validators, the screenshots they name and the server's own --help.
add_test(NAME desktop_files COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-desktop-files.sh ${CMAKE_SOURCE_DIR}
  $<TARGET_FILE:quibo-server>)
set_tests_properties(desktop_files PROPERTIES LABELS unit)
