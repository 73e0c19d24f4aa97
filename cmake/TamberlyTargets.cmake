# Libraries and executables are made from whatever sources their folder holds,
# so adding a file never means editing a CMake list.

# A static library from every .cpp in DIR (recursively); an INTERFACE library
# while the folder has no sources yet.
function(tamberly_library NAME DIR)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${DIR}/*.cpp" "${DIR}/*.c")
  if(_srcs)
    add_library(${NAME} STATIC ${_srcs})
    set(_scope PUBLIC)
  else()
    add_library(${NAME} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_include_directories(${NAME} ${_scope}
    ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
  if(ARGN)
    target_link_libraries(${NAME} ${_scope} ${ARGN})
  endif()
endfunction()
