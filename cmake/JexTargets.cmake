# Helpers that give every library and test the same shape.
#
#   jex_library(<name> SOURCES ... [LINKS ...] [GUI])
#       A static library; sources include each other from src/ ("core/util/...").
#       GUI libraries link the wx GUI set and reuse the project's wx precompiled header.
#   jex_test(SOURCES ... [LINKS ...] [GUI] [LABEL <label>])
#       One GoogleTest executable per test folder, named test_<folder>; each test
#       carries the folder's name as CTest label (a gui/ folder: <parent>_gui).
#       LABEL replaces that name where two folders share it (plot/widgets next to
#       core/widgets). GUI tests run under a private Xvfb.
#   jex_fuzz(<name> SOURCES ... [LINKS ...])
#       A libFuzzer program, made only in clang builds with -DJEX_FUZZ=ON; its
#       sources include test helpers from tests/ ("support/...").
#   jex_bench(<name> SOURCES ... [LINKS ...] [GUI])
#       A benchmark program; its --quick mode runs as a smoke test labelled "bench".

set(JEX_XVFB_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/run-with-xvfb.sh)

function(jex_use_wx_pch target)
  if(TARGET jex_wx_pch AND NOT target STREQUAL "jex_wx_pch")
    target_precompile_headers(${target} REUSE_FROM jex_wx_pch)
  endif()
endfunction()

function(jex_library name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} Threads::Threads)
  if(ARG_GUI)
    target_link_libraries(${name} PUBLIC jex_wxgui)
    jex_use_wx_pch(${name})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY JEX_GUI_FOLDERS ${folder})
  endif()
  set_property(GLOBAL APPEND PROPERTY JEX_LIBRARIES ${name})
endfunction()

function(jex_test)
  cmake_parse_arguments(ARG "GUI" "LABEL" "SOURCES;LINKS" ${ARGN})
  get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(ARG_LABEL)
    set(label ${ARG_LABEL})
  elseif(label STREQUAL "gui")  # core/io/gui is labelled io_gui
    get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    get_filename_component(parent ${parent} NAME)
    set(label ${parent}_gui)
  endif()
  set(name test_${label})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE jex_gui_test_main)
    jex_use_wx_pch(${name})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${JEX_XVFB_LAUNCHER})
  else()
    target_link_libraries(${name} PRIVATE jex_test_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300)
endfunction()

function(jex_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT (JEX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

function(jex_bench name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)  # "support/..."
  set(cmd $<TARGET_FILE:${name}> --quick)
  if(ARG_GUI)
    jex_use_wx_pch(${name})
    set(cmd ${JEX_XVFB_LAUNCHER} ${cmd})
  endif()
  add_test(NAME bench.${name}.quick COMMAND ${cmd})
  set_tests_properties(bench.${name}.quick PROPERTIES LABELS bench TIMEOUT 300
    ENVIRONMENT "JEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};JEX_BINARY_DIR=${PROJECT_BINARY_DIR};LC_ALL=C.UTF-8")
endfunction()
