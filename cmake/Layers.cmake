# One static library per source folder. Each links only to the folders before it in
#   platform <- base <- numerics <- model <- objects <- control
# and the include check (tests/IncludeCheck.cmake) fails when a file includes a folder
# after its own.
#
# The object kinds of model/ and objects/ and the rows of the command table in control/
# register themselves by static initialisers beside their definitions. Nothing refers to
# those initialisers, so a plain static link would drop them: these libraries are always
# linked whole.
set(PLANOXA_WHOLE_LAYERS planoxa_model planoxa_objects planoxa_control)

function(planoxa_layer name)
  cmake_parse_arguments(L "WHOLE" "" "SOURCES;DEPENDS" ${ARGN})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${PLANOXA_WARNINGS})
    set(scope PUBLIC)
  else()
    # A folder without sources yet: it only passes its dependencies on.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  foreach(dep ${L_DEPENDS})
    if(dep IN_LIST PLANOXA_WHOLE_LAYERS)
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        target_link_libraries(${name} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
        continue()
      endif()
    endif()
    target_link_libraries(${name} ${scope} ${dep})
  endforeach()
endfunction()

# Links a program to a layer (and everything below it), the registering libraries linked
# whole.
function(planoxa_link_layer target layer)
  if(layer IN_LIST PLANOXA_WHOLE_LAYERS)
    get_target_property(type ${layer} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
      return()
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${layer})
endfunction()
