# Writes a C++ source file holding the bytes of one file, run at build time:
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DSYMBOL=<name> -P EmbedBytes.cmake
# The source defines   extern const unsigned char <name>[]   and
#                      extern const std::size_t <name>_size
# in the namespace. The bytes go into one string literal (split over lines),
# which compiles far faster than an initializer list of a million numbers.
foreach(var INPUT OUTPUT NAMESPACE SYMBOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedBytes.cmake: ${var} is not set")
  endif()
endforeach()
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
if(hexLength EQUAL 0)
  message(FATAL_ERROR "EmbedBytes.cmake: ${INPUT} is empty")
endif()
# 32 bytes a line: mark every 64 hex digits, write each pair as an escape,
# then turn the marks into line breaks of the literal.
string(REGEX REPLACE "(................................................................)" "\\1|" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
string(REPLACE "|" "\"\n\"" bytes "${bytes}")
get_filename_component(inputName ${INPUT} NAME)
file(WRITE ${OUTPUT}.new
"// Made by the build from ${inputName}; do not edit.
#include <cstddef>

namespace ${NAMESPACE} {

namespace {
const char kBytes[] =
\"${bytes}\";
}  // namespace

extern const unsigned char* const ${SYMBOL} = reinterpret_cast<const unsigned char*>(kBytes);
extern const std::size_t ${SYMBOL}_size = sizeof(kBytes) - 1;  // the literal's closing zero is not the file's

}  // namespace ${NAMESPACE}
")
file(RENAME ${OUTPUT}.new ${OUTPUT})
