# orvanta_library(<target> [DEPS <targets...>] [DIRS <folders...>])
# A static library from every source of the calling folder (and the named
# folders: subfolders, or absolute paths elsewhere in the tree). A folder
# without sources yet gives an INTERFACE target, so the dependency chain holds
# while a subsystem is still empty.
function(orvanta_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;DIRS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(dir IN LISTS ARG_DIRS)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND patterns ${dir}/*.cpp ${dir}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The libraries of the workstation, lowest first; executables and tests link
# the top one and get the rest through it.
set(ORVANTA_ALL_LIBS orvanta_mainwindow CACHE INTERNAL "")
