# Libraries are made from whatever sources their folder holds, so adding a
# file never means editing a CMake list.

# A static library from every .cpp in DIR (recursively), linked to the rest.
function(tamberly_library NAME DIR)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${DIR}/*.cpp")
  add_library(${NAME} STATIC ${_srcs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${NAME} PUBLIC
    ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
  if(ARGN)
    target_link_libraries(${NAME} PUBLIC ${ARGN})
  endif()
endfunction()
