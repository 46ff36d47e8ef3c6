# The core is built as one object library per folder ("area"), so that a test
# binary only compiles and links the areas it depends on. vantrel_core
# gathers them all.

set(VANTREL_AREAS "" CACHE INTERNAL "")

# vantrel_area(NAME DIR <dir> [DEPS a b ...] [LIBS targets...] [EXCLUDE subdirs...])
function(vantrel_area name)
  cmake_parse_arguments(A "" "DIR" "DEPS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${A_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    message(FATAL_ERROR "area ${name}: no sources under ${A_DIR}")
  endif()
  add_library(vt_${name} OBJECT ${srcs})
  target_include_directories(vt_${name} PUBLIC ${VANTREL_CORE_SRC})
  target_link_libraries(vt_${name} PUBLIC ${A_LIBS})
  foreach(d IN LISTS A_DEPS)
    target_link_libraries(vt_${name} PUBLIC vt_${d})
  endforeach()
  set_property(GLOBAL PROPERTY VT_DEPS_${name} "${A_DEPS}")
  set(VANTREL_AREAS "${VANTREL_AREAS};${name}" CACHE INTERNAL "")
endfunction()

# All areas that `name` needs, itself included (transitive closure).
function(vantrel_area_closure out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo a)
    if(NOT a IN_LIST seen)
      list(APPEND seen ${a})
      get_property(d GLOBAL PROPERTY VT_DEPS_${a})
      list(APPEND todo ${d})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Links the object files of the given areas (and what they need) into target.
function(vantrel_link_areas target)
  vantrel_area_closure(all ${ARGN})
  foreach(a IN LISTS all)
    # Direct links to object libraries add their object files.
    target_link_libraries(${target} PRIVATE vt_${a})
  endforeach()
endfunction()
