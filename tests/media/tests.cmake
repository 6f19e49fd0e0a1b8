# The media check: installs the build's program folder and checks every file the media
# manifests list. Films are opened with the FFmpeg programs, music with libvorbisfile. And the
# desktop icons media_icons draws.
find_package(Qt6 REQUIRED COMPONENTS Gui)
find_program(QUIBO_FFPROBE_PROGRAM ffprobe REQUIRED)
find_program(QUIBO_FFMPEG_PROGRAM ffmpeg REQUIRED)

# Building the check builds what it checks.
quibo_test(test_media LABEL media SOURCES media/test_media.cpp LIBS common rules Qt6::Gui vorbisfile
  MEDIA pictures sounds music films icons)
target_compile_definitions(test_media PRIVATE CMAKE_PROGRAM="${CMAKE_COMMAND}"
  FFPROBE_PROGRAM="${QUIBO_FFPROBE_PROGRAM}" FFMPEG_PROGRAM="${QUIBO_FFMPEG_PROGRAM}"
  QUIBO_ICONS_DIR="${QUIBO_ICONS_DIR}")
