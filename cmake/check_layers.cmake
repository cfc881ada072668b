# The layer rule, checked by the build (cmake -P cmake/check_layers.cmake
# with SOURCE_DIR set): a room of src/ includes only its own headers and
# those of the rooms below it, only platform/ includes system headers
# beyond the C and C++ standard libraries, and only the curses backend (the
# console's curses/ folder) includes curses. A violation names the file, the header and the rule, and
# fails the build.
#
# The rooms, bottom to top. A room may include the rooms listed after it.
# "platform" alone is the platform's own header-only files (ascii.h).
set(ROOM_platform/process platform)
set(ROOM_platform/files platform/process platform)
set(ROOM_platform/console platform/process platform)
set(ROOM_store platform platform/process platform/files platform/console)
set(ROOM_text ${ROOM_store} store)
set(ROOM_transfer ${ROOM_text} text)
set(ROOM_viewer ${ROOM_text} text)
set(ROOM_catalogue ${ROOM_transfer} transfer viewer)
set(ROOM_shell ${ROOM_catalogue} catalogue)
# Below the platform's rooms, one reach across them is allowed: why a file
# operation failed is a value the process room reports too.
set(ALLOWED_platform/process platform/files/failure_reason.h)
# A room's own folders: the console's full screen is a folder of the console.
set(FOLDERS_platform/console platform/console/curses)
# The one folder whose files include the terminal library's header.
set(CURSES_FOLDER src/platform/console/curses)

# Headers outside the standard libraries that rooms above the platform may
# still include: compiler intrinsics, behind a check of the target.
set(COMPILER_HEADERS emmintrin.h)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

function(room_of file out)
  file(RELATIVE_PATH rel ${SOURCE_DIR}/src ${file})
  if(rel MATCHES "^platform/(process|files|console)/")
    set(${out} "platform/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^platform/[^/]+$")
    set(${out} "platform" PARENT_SCOPE)
  elseif(rel MATCHES "^([a-z]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(failures "")
foreach(file ${sources})
  room_of(${file} room)
  if(room STREQUAL "")
    continue()
  endif()
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      get_filename_component(header_dir ${header} DIRECTORY)
      if(header_dir STREQUAL "")
        list(APPEND failures "${rel}: \"${header}\": include by the path under src/")
        continue()
      endif()
      list(FIND FOLDERS_${room} ${header_dir} own_folder)
      if(header_dir STREQUAL room OR NOT own_folder EQUAL -1)
        continue()
      endif()
      list(FIND ROOM_${room} ${header_dir} below)
      list(FIND ALLOWED_${room} ${header} allowed)
      if(below EQUAL -1 AND allowed EQUAL -1)
        list(APPEND failures "${rel}: \"${header}\": ${room} may not include ${header_dir}")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      get_filename_component(file_dir ${rel} DIRECTORY)
      if(header MATCHES "curses" AND NOT file_dir STREQUAL CURSES_FOLDER)
        list(APPEND failures "${rel}: <${header}>: only the curses backend (${CURSES_FOLDER}/) includes curses")
      elseif(NOT room MATCHES "^platform" AND header MATCHES "[./]")
        list(FIND COMPILER_HEADERS ${header} compiler)
        if(compiler EQUAL -1)
          list(APPEND failures
               "${rel}: <${header}>: only platform/ includes system headers (a standard one is <cname>)")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " report)
  message(FATAL_ERROR "The layer rule (docs/ARCHITECTURE.md) is broken:\n  ${report}")
endif()
