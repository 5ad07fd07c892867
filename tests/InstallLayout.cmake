# `cmake --install` of a finished build into a scratch prefix lays out what InstalledDataFolder
# looks for: the programs in <prefix>/bin, their read-only data in <prefix>/share/quillmere.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DWITH_UI=ON|OFF -DSOURCE_DIR=<source> -P InstallLayout.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

file(GLOB palettes RELATIVE ${SOURCE_DIR}/resources ${SOURCE_DIR}/resources/palettes/*.gpl)
foreach(file IN LISTS palettes)
  list(APPEND wanted ${PREFIX}/share/quillmere/${file})
endforeach()
set(wanted ${PREFIX}/bin/QuillmereCli ${wanted})
if(WITH_UI)
  list(APPEND wanted ${PREFIX}/bin/Quillmere)
endif()
if(EXISTS ${BUILD_DIR}/fonts/FONT_INTER_REGULAR.woff)
  list(APPEND wanted ${PREFIX}/share/quillmere/fonts/FONT_INTER_REGULAR.woff)
endif()
if(IS_DIRECTORY ${SOURCE_DIR}/resources/samples)
  list(APPEND wanted ${PREFIX}/share/quillmere/samples)
endif()
list(APPEND wanted ${PREFIX}/share/quillmere/scripts)
foreach(file IN LISTS wanted)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()

# The installed console program runs from the prefix: without arguments it prints its usage.
execute_process(COMMAND ${PREFIX}/bin/QuillmereCli RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT output MATCHES "--lang")
  message(FATAL_ERROR "the installed QuillmereCli did not run: ${result} ${output}")
endif()
file(REMOVE_RECURSE ${PREFIX})
