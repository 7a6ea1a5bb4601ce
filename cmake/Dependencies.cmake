# Third-party libraries from Debian, each wrapped in one interface target.
find_package(PkgConfig REQUIRED)

# wxWidgets: CMake 3.25's module only gives variables, so take the flags from
# wx-config and make two targets: the base library alone (no GUI) and the GUI set.
find_program(WX_CONFIG wx-config REQUIRED)
function(jex_wx_target name libs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${libs} OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs} OUTPUT_VARIABLE ldflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(ldflags UNIX_COMMAND "${ldflags}")
  set(incs "")
  set(defs "")
  set(opts "")
  foreach(f IN LISTS cxxflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND incs "${CMAKE_MATCH_1}")
    elseif(f MATCHES "^-D(.*)")
      list(APPEND defs "${CMAKE_MATCH_1}")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${incs})
  target_compile_definitions(${name} INTERFACE ${defs})
  target_compile_options(${name} INTERFACE ${opts})
  target_link_libraries(${name} INTERFACE ${ldflags})
endfunction()
jex_wx_target(jex_wxbase "base,net,xml")
jex_wx_target(jex_wxgui "gl,media,aui,html,xml,net,core,base,propgrid")

pkg_check_modules(WXSQLITE3 REQUIRED IMPORTED_TARGET GLOBAL wxsqlite3-3.2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
pkg_check_modules(FTGL REQUIRED IMPORTED_TARGET GLOBAL ftgl)
pkg_check_modules(LIBFTDI1 REQUIRED IMPORTED_TARGET GLOBAL libftdi1)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET GLOBAL
  gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0 gstreamer-pbutils-1.0)
# GTK itself: the modal seam ends native message boxes, and the GUI tests use it.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET GLOBAL gtk+-3.0)
# cairo, the toolkit's own drawing library: the video view scales its pictures with it.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo)

# KISS FFT in double precision: the packaged header-only C++ template.
find_path(KISSFFT_HH_DIR kissfft.hh PATH_SUFFIXES kissfft REQUIRED)
add_library(jex_kissfft INTERFACE IMPORTED GLOBAL)
target_include_directories(jex_kissfft SYSTEM INTERFACE ${KISSFFT_HH_DIR})

if(JEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # EDFlib (libedf-dev), a third-party EDF reader and writer the tests use as
  # an oracle and to make fixtures; tests that link jex_edflib see JEX_HAVE_EDFLIB.
  find_path(EDFLIB_INCLUDE_DIR edflib.h)
  find_library(EDFLIB_LIBRARY edf)
  if(EDFLIB_INCLUDE_DIR AND EDFLIB_LIBRARY)
    add_library(jex_edflib INTERFACE IMPORTED GLOBAL)
    target_compile_definitions(jex_edflib INTERFACE JEX_HAVE_EDFLIB=1)
    target_include_directories(jex_edflib SYSTEM INTERFACE ${EDFLIB_INCLUDE_DIR})
    target_link_libraries(jex_edflib INTERFACE ${EDFLIB_LIBRARY})
  endif()
endif()
if(JEX_BUILD_BENCH)
  find_package(benchmark QUIET)
endif()

# OpenGL 1.x with GLU for the OpenGL plot (the wx "gl" library links neither).
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
if(NOT TARGET OpenGL::GLU)
  message(FATAL_ERROR "GLU not found (Debian: libglu1-mesa-dev)")
endif()

# The TrueType face built into the program for OpenGL text (fonts-dejavu-core).
find_file(JEX_DEJAVU_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
