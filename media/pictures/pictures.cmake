# Pictures: drawn at build time by our own generator (Qt's QPainter on QImage) into the program
# folder's images/. The generator also checks that manifest.txt lists exactly what it draws.
set(QUIBO_PICTURES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QUIBO_PICTURE_SOURCES
    ${QUIBO_PICTURES_DIR}/src/main.cpp
    ${QUIBO_PICTURES_DIR}/src/paint.cpp
    ${QUIBO_PICTURES_DIR}/src/screens.cpp
    ${QUIBO_PICTURES_DIR}/src/buttons.cpp
    ${QUIBO_PICTURES_DIR}/src/values.cpp
    ${QUIBO_PICTURES_DIR}/src/emblems.cpp
    ${QUIBO_PICTURES_DIR}/src/icons.cpp)
set(QUIBO_PICTURE_HEADERS
    ${QUIBO_PICTURES_DIR}/src/paint.h
    ${QUIBO_PICTURES_DIR}/src/catalogue.h)

add_executable(media-pictures ${QUIBO_PICTURE_SOURCES} ${QUIBO_PICTURE_HEADERS})
target_link_libraries(media-pictures PRIVATE screen_layout Qt6::Gui)
set_target_properties(media-pictures PROPERTIES AUTOMOC OFF)

set(QUIBO_PICTURES_STAMP ${CMAKE_CURRENT_BINARY_DIR}/pictures.stamp)
# A picture among the outputs brings the folder back when it was deleted under the stamp.
add_custom_command(
  OUTPUT ${QUIBO_PICTURES_STAMP} ${QUIBO_PROGRAM_FOLDER}/images/fundo.jpg
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:media-pictures> --out ${QUIBO_PROGRAM_FOLDER}/images
          --check-manifest ${QUIBO_PICTURES_DIR}/manifest.txt
  COMMAND ${CMAKE_COMMAND} -E touch ${QUIBO_PICTURES_STAMP}
  DEPENDS media-pictures ${QUIBO_PICTURES_DIR}/manifest.txt
  COMMENT "Drawing the pictures into ${QUIBO_PROGRAM_FOLDER}/images"
  VERBATIM)
add_custom_target(media_pictures ALL DEPENDS ${QUIBO_PICTURES_STAMP})

# The game's icon for the desktop, at each size it is shipped at, in the hicolor theme's layout:
# ${QUIBO_ICONS_DIR}/hicolor/<N>x<N>/apps/br.com.quibo.Zanfar2006.png. It goes with the Debian
# package's desktop entry, not into the program folder, so nothing here installs it.
set(QUIBO_ICONS_DIR ${CMAKE_BINARY_DIR}/icons CACHE INTERNAL "the desktop icons drawn by media_icons")
set(QUIBO_ICON_FILES)
foreach(size 48 64 128 256)
  list(APPEND QUIBO_ICON_FILES ${QUIBO_ICONS_DIR}/hicolor/${size}x${size}/apps/br.com.quibo.Zanfar2006.png)
endforeach()
add_custom_command(
  OUTPUT ${QUIBO_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:media-pictures> --icons ${QUIBO_ICONS_DIR}
  DEPENDS media-pictures
  COMMENT "Drawing the desktop icons into ${QUIBO_ICONS_DIR}"
  VERBATIM)
add_custom_target(media_icons ALL DEPENDS ${QUIBO_ICON_FILES})
