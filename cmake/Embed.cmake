# qm_embed(TARGET name OUTPUT file.cpp RESOURCES NAME1 path1 NAME2 path2 ...)
# Turns each file into a byte array reachable through FindEmbeddedResource("NAME1").
function(qm_embed)
  cmake_parse_arguments(ARG "" "OUTPUT" "RESOURCES" ${ARGN})
  set(depends)
  set(args)
  list(LENGTH ARG_RESOURCES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_RESOURCES ${i} name)
    list(GET ARG_RESOURCES ${j} path)
    list(APPEND depends ${path})
    list(APPEND args "${name}=${path}")
  endforeach()
  string(REPLACE ";" "|" joined "${args}")
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${ARG_OUTPUT}" "-DRESOURCES=${joined}"
            -P ${PROJECT_SOURCE_DIR}/scripts/embed.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/scripts/embed.cmake
    COMMENT "Embedding resources into ${ARG_OUTPUT}"
    VERBATIM)
endfunction()
