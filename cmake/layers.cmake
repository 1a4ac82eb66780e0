# The include rule of a layer: every project header that one of `FILES`
# includes must be one of `ALLOWED`, so nothing from a layer above can creep
# in, not even through a header. Editing one of the files configures again,
# so the rule is checked on every build.
function(morvane_check_layer layer)
  cmake_parse_arguments(ARG "" "" "FILES;ALLOWED" ${ARGN})
  foreach(file IN LISTS ARG_FILES)
    set(path ${CMAKE_SOURCE_DIR}/src/${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT header IN_LIST ARG_ALLOWED)
        message(FATAL_ERROR "src/${file} is in the ${layer} layer but includes \"${header}\", "
                            "which is not: move the code that needs it to a layer above")
      endif()
    endforeach()
  endforeach()
endfunction()

# Warnings of the project's own targets; every warning is an error.
function(morvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
  # The gcc build is the warning gate; clang (the fuzz build) reports what it
  # finds beyond that without failing, and leaves out sign conversions, which
  # its -Wconversion takes in.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-error -Wno-sign-conversion)
  endif()
  # GCC 12 reports false overlaps in std::string concatenation at -O3.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
