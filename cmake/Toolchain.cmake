# Compiler settings shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                    -Wcast-align -Wnull-dereference -Wformat=2 -Winvalid-pch)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()
# Every build of CI prints no warning and keeps it so (JEX_WERROR=1 in front
# of the test command); elsewhere a warning stays a warning, so that a newer
# compiler on a user's machine never stops the build.
option(JEX_WERROR "Turn every compiler warning into an error" OFF)
if(JEX_WERROR)
  add_compile_options(-Werror)
endif()

# The fuzz build (clang only): every library is compiled with libFuzzer's
# coverage, so the fuzzers see the parsers themselves, not only their
# harnesses; the fuzz programs (fuzz_*) add the libFuzzer driver.
option(JEX_FUZZ "Build the libFuzzer programs (needs clang)" OFF)
if(JEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "JEX_FUZZ needs clang: CC=clang CXX=clang++ cmake -DJEX_FUZZ=ON ... (apt-get install clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The sanitizer builds only run the tests: -O1 with line tables keeps their
# reports exact and compiles in about two thirds of the time of -O2 -g.
if(JEX_SANITIZE STREQUAL "address" OR JEX_SANITIZE STREQUAL "thread")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
endif()

if(JEX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(JEX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(JEX_SANITIZE STREQUAL "threadsafety")
  # Compile only: clang's lock analysis over every library.
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "JEX_SANITIZE=threadsafety needs clang (CXX=clang++)")
  endif()
  add_compile_options(-Wthread-safety -Werror=thread-safety)
elseif(NOT JEX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "JEX_SANITIZE must be empty, 'address', 'thread' or 'threadsafety'")
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
