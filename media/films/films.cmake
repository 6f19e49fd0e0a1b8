# The films: each one is made by film.sh from its script (<name>.film) and the generated
# pictures, with a sound track of its own, into videos/ of the program folder.
find_program(QUIBO_FFMPEG_PROGRAM ffmpeg REQUIRED)
find_program(QUIBO_SOX_PROGRAM sox REQUIRED)
find_program(QUIBO_BASH_PROGRAM bash REQUIRED)

set(quibo_films_dir ${CMAKE_CURRENT_LIST_DIR})
set(quibo_films tvnet brimlow_software mossgate_studios abertura bagout encerra)

# The films are made from the pictures: newly drawn pictures make them again.
set(quibo_film_pictures)
if(DEFINED QUIBO_PICTURES_STAMP)
  set(quibo_film_pictures ${QUIBO_PICTURES_STAMP})
endif()

set(quibo_film_outputs)
foreach(film IN LISTS quibo_films)
  set(output ${QUIBO_PROGRAM_FOLDER}/videos/${film}.avi)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${QUIBO_BASH_PROGRAM} ${quibo_films_dir}/film.sh ${film} ${QUIBO_PROGRAM_FOLDER}/images
            ${output} ${CMAKE_CURRENT_BINARY_DIR}/films-work/${film}
    DEPENDS ${quibo_films_dir}/film.sh ${quibo_films_dir}/${film}.film ${quibo_film_pictures}
    COMMENT "Film videos/${film}.avi"
    VERBATIM)
  list(APPEND quibo_film_outputs ${output})
endforeach()

add_custom_target(media_films ALL DEPENDS ${quibo_film_outputs}
  SOURCES ${quibo_films_dir}/film.sh ${quibo_films_dir}/manifest.txt)
if(TARGET media_pictures)
  add_dependencies(media_films media_pictures)
endif()
