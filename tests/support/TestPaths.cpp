/*
 * Finds the source and build trees from environment variables, falling back to defaults fixed at
 * build time, and makes the temporary folder each TempDir owns.
 */
#include "support/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace jex::test {

std::string SourceDir() {
  const char* dir = std::getenv("JEX_SOURCE_DIR");
  return dir ? dir : JEX_SOURCE_DIR_DEFAULT;
}

std::string BinaryDir() {
  const char* dir = std::getenv("JEX_BINARY_DIR");
  return dir ? dir : JEX_BINARY_DIR_DEFAULT;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "jex-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, hence the mutable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are swallowed so that the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace jex::test
