# jex_embed_images(<output.cpp> <namespace> <file>...)
# Writes a source file that holds each file's bytes, as
#   const unsigned char <stem>_png[]  and  const std::size_t <stem>_png_size
# in the given namespace (for "tool_popout.png": tool_popout_png). The file is
# rewritten only when a picture changed, and CMake re-runs when one does.
function(jex_embed_images output namespace)
  set(body "// Made by the build from the pictures in src/core/widgets/images; do not edit.\n#include <cstddef>\n\nnamespace ${namespace} {\n")
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER "${name}" symbol)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){20})" "\\1\n" bytes "${bytes}")
    string(APPEND body "\nextern const unsigned char ${symbol}[] = {\n${bytes}};\n")
    string(APPEND body "extern const std::size_t ${symbol}_size = sizeof(${symbol});\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endforeach()
  string(APPEND body "\n}  // namespace ${namespace}\n")
  file(WRITE ${output}.new "${body}")
  configure_file(${output}.new ${output} COPYONLY)
endfunction()
