# Our own code builds with warnings as errors; Qt and third-party headers are system includes.
function(vovu_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter)
endfunction()

# Sources of a folder of src/, picked up as files are added.
function(vovu_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/src/${dir}/*.h")
  set(${out} ${found} PARENT_SCOPE)
endfunction()
