# Our own code builds with warnings as errors; Qt and third-party headers are system includes.
function(vovu_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter)
endfunction()

# Sources of a folder of src/, picked up as files are added.
function(vovu_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/src/${dir}/*.h")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One folder of src/ as the static library vovu_<folder>, linking only what LINKS names (the
# folders below it and outside libraries). scripts/check-layers keeps the includes to the same
# order.
function(vovu_layer folder)
  cmake_parse_arguments(L "" "" "LINKS" ${ARGN})
  vovu_sources(sources ${folder})
  add_library(vovu_${folder} STATIC ${sources})
  target_include_directories(vovu_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # A folder named bare ("users") is its library vovu_users; anything else links as it stands.
  set(links "")
  foreach(link IN LISTS L_LINKS)
    if(TARGET vovu_${link})
      list(APPEND links vovu_${link})
    else()
      list(APPEND links ${link})
    endif()
  endforeach()
  target_link_libraries(vovu_${folder} PUBLIC ${links})
  # Bytes stay bytes: no silent conversions between QByteArray, char* and QString.
  target_compile_definitions(vovu_${folder} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY)
  vovu_warnings(vovu_${folder})
endfunction()
