# The layering test: run as cmake -DROOT=<source dir> -DFOLDERS=<a;b;...>
# -DGUI_FOLDERS=<...> -P CheckLayering.cmake.
#
# FOLDERS is JEX_SOURCE_FOLDERS, bottom-up. Every quoted include of a file in
# src/ or tools/ must name its folder from src/ or tools/ and come from the
# file's own folder or one listed before it; a folder without windows must not
# include a header of a folder with windows, nor a wx header of the GUI.
# Every quoted include in tests/ and bench/ must name its folder from src/,
# tests/ or tools/ (bench/ too, for the benchmarks' own helpers) (no bare "Header.h" through extra include roots).
# The experiment engine is worked through its methods only: no folder but
# src/app/engine includes the engine's inside (its shared state with the
# locks, and the epoch cycle that works on it); the window (src/app/gui) and
# the program without one (tools/demo) included.

# The wx headers that a library without windows may use.
set(wx_base_headers wx/string.h wx/datetime.h wx/filefn.h wx/module.h wx/wxsqlite3.h wx/defs.h wx/log.h
                    wx/event.h wx/thread.h wx/file.h wx/filename.h wx/tokenzr.h wx/xml/xml.h)

# The headers that only the files of their own folder may include.
set(private_headers app/engine/EngineState.h app/engine/EpochCycle.h)

# The folder (as listed) that holds a path under src/ or tools/: the longest
# listed prefix. Sets <out> to its index, or -1.
function(folder_index path out)
  set(best -1)
  set(best_length 0)
  set(i 0)
  foreach(folder IN LISTS FOLDERS)
    if(folder MATCHES "^tools/")
      set(dir "${folder}/")
    else()
      set(dir "src/${folder}/")
    endif()
    string(LENGTH "${dir}" length)
    string(FIND "${path}" "${dir}" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${i})
      set(best_length ${length})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

function(is_gui index out)
  list(GET FOLDERS ${index} folder)
  list(FIND GUI_FOLDERS ${folder} found)
  if(found EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE "," ";" FOLDERS "${FOLDERS}")
string(REPLACE "," ";" GUI_FOLDERS "${GUI_FOLDERS}")
set(problems "")
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
foreach(file IN LISTS files)
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(own -1)
  if(file MATCHES "^(src|tools)/")
    folder_index(${file} own)
    if(own EQUAL -1)
      list(APPEND problems "${file}: in no folder of JEX_SOURCE_FOLDERS")
      continue()
    endif()
    is_gui(${own} own_gui)
  endif()
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<(wx/[^>]+)>")
      set(header ${CMAKE_MATCH_1})
      if(NOT own EQUAL -1 AND NOT own_gui)
        list(FIND wx_base_headers ${header} allowed)
        if(allowed EQUAL -1)
          list(APPEND problems "${file}: a library without windows includes <${header}>")
        endif()
      endif()
      continue()
    endif()
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    if(EXISTS ${ROOT}/src/${header})
      set(target src/${header})
    elseif(EXISTS ${ROOT}/tools/${header})
      set(target tools/${header})
    elseif(EXISTS ${ROOT}/tests/${header} AND file MATCHES "^(tests|bench)/")
      set(target tests/${header})
    elseif(EXISTS ${ROOT}/bench/${header} AND file MATCHES "^bench/")
      set(target bench/${header})
    else()
      list(APPEND problems "${file}: \"${header}\" is not named from src/, tools/ or tests/")
      continue()
    endif()
    if(own EQUAL -1)
      continue()
    endif()
    list(GET FOLDERS ${own} own_folder)
    list(FIND private_headers "${header}" private)
    if(NOT private EQUAL -1)
      get_filename_component(header_folder ${header} DIRECTORY)
      if(NOT header_folder STREQUAL own_folder)
        list(APPEND problems "${file}: includes \"${header}\", which ${own_folder} may not use")
      endif()
    endif()
    folder_index(${target} theirs)
    if(theirs GREATER own)
      list(GET FOLDERS ${own} from)
      list(GET FOLDERS ${theirs} to)
      list(APPEND problems "${file}: includes \"${header}\" of ${to}, which stands above ${from}")
    elseif(NOT own_gui AND NOT theirs EQUAL -1)
      is_gui(${theirs} their_gui)
      if(their_gui)
        list(APPEND problems "${file}: a library without windows includes the window header \"${header}\"")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "layering: ${count} files, every include in order")
