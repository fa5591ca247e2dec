# The layer rule of the source tree, checked on every file:
#   platform <- base <- numerics <- model <- objects <- control <- host
# A file may include headers of its own folder and of the folders before it, never of a
# folder after it. Tests under tests/<folder>/ follow the rule of <folder>; the helpers in
# tests/support/ are followed into, so a test cannot reach a higher folder through them.
# Qt headers are allowed only in platform/, in widget code of control/ (files ending in
# "Widget" and control/dialogs/), in host/ and in the Qt-facing tests (those of the
# dialogs and of the control form, tests/control/shell/).
#
# Run: cmake -DROOT=<source dir> -P IncludeCheck.cmake   (fails with a list of offences)
# ROOT may also be a planted tree for the check's own test.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(layers platform base numerics model objects control host)

function(layer_rank name out)
  list(FIND layers "${name}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The quoted includes of a file, followed through tests/support/ headers.
function(collect_includes file out)
  set(result "")
  set(pending "${file}")
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT EXISTS "${current}")
      continue()
    endif()
    list(APPEND seen "${current}")
    file(STRINGS "${current}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(inc "${CMAKE_MATCH_1}")
        list(APPEND result "${inc}")
        if(inc MATCHES "^support/")
          list(APPEND pending "${ROOT}/tests/${inc}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*[/>]?[^>]*)>")
        list(APPEND result "<${CMAKE_MATCH_1}>")
      endif()
    endforeach()
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(offences "")
file(GLOB_RECURSE files RELATIVE "${ROOT}"
  "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp"
  "${ROOT}/base/*.h" "${ROOT}/base/*.cpp"
  "${ROOT}/numerics/*.h" "${ROOT}/numerics/*.cpp"
  "${ROOT}/model/*.h" "${ROOT}/model/*.cpp"
  "${ROOT}/objects/*.h" "${ROOT}/objects/*.cpp"
  "${ROOT}/control/*.h" "${ROOT}/control/*.cpp"
  "${ROOT}/host/*.h" "${ROOT}/host/*.cpp"
  "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp")

foreach(rel IN LISTS files)
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 top)
  set(folder "${top}")
  if(top STREQUAL "tests")
    list(GET parts 1 folder)
    if(folder STREQUAL "support")
      continue()  # checked where a test includes it
    endif()
  endif()
  layer_rank("${folder}" own)
  if(own LESS 0)
    continue()
  endif()

  # Where Qt may be used.
  set(qtAllowed FALSE)
  if(folder STREQUAL "platform" OR folder STREQUAL "host")
    set(qtAllowed TRUE)
  elseif(folder STREQUAL "control" AND (rel MATCHES "Widget\\.(h|cpp)$" OR rel MATCHES "/dialogs/"
                                          OR rel MATCHES "^tests/control/shell/"))
    set(qtAllowed TRUE)
  endif()

  collect_includes("${ROOT}/${rel}" includes)
  foreach(inc IN LISTS includes)
    if(inc MATCHES "^<Q")
      # The test entry of every test program makes the Qt application.
      if(NOT qtAllowed AND NOT rel STREQUAL "tests/support/TestMain.cpp")
        list(APPEND offences "${rel}: Qt header ${inc} outside platform/, widget code and host/")
      endif()
      continue()
    endif()
    string(REPLACE "/" ";" incParts "${inc}")
    list(LENGTH incParts n)
    if(n LESS 2)
      continue()
    endif()
    list(GET incParts 0 incTop)
    layer_rank("${incTop}" rank)
    if(rank GREATER own)
      list(APPEND offences "${rel}: includes ${inc}, a folder above ${folder}/")
    endif()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "Layer rule broken:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "Layer rule holds for ${count} files")
