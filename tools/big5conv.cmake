# gi_add_big5conv(<target> [BUFFER_SIZE <bytes>] [CHUNK_SIZE <bytes>] [NAMED_TEMPORARY] [INPUT_FAULTS]):
# the command-line converter, reading BUFFER_SIZE bytes at a time (default
# 65536). Tests build a copy with tiny buffers, so that every character
# crosses a buffer boundary somewhere, one that makes its temporary files as
# on a file system without unnamed files (NAMED_TEMPORARY), and one that
# cuts its input short or raises SIGBUS while -j converts it, as the
# environment variable BIG5CONV_TEST_INPUT_FAULT asks (INPUT_FAULTS), and
# one whose -j cuts files into parts of CHUNK_SIZE bytes (a multiple of 4, at
# least 16) from files of four parts up, so that small files have many cuts,
# and one whose output buffer holds OUTPUT_SIZE bytes (at least 32) however
# much it reads at a time.
function(gi_add_big5conv target)
  cmake_parse_arguments(ARG "NAMED_TEMPORARY;INPUT_FAULTS" "BUFFER_SIZE;CHUNK_SIZE;OUTPUT_SIZE" "" ${ARGN})
  add_executable(${target}
    ${CMAKE_SOURCE_DIR}/tools/big5conv.cpp
    ${CMAKE_SOURCE_DIR}/tools/text_converter.cpp
    ${CMAKE_SOURCE_DIR}/tools/chained_output.cpp
    ${CMAKE_SOURCE_DIR}/tools/big5_variants.cpp
    ${CMAKE_SOURCE_DIR}/tools/identify.cpp
    ${CMAKE_SOURCE_DIR}/tools/output.cpp
    ${CMAKE_SOURCE_DIR}/tools/output_file.cpp
    ${CMAKE_SOURCE_DIR}/tools/link_chain.cpp
    ${CMAKE_SOURCE_DIR}/tools/temporary_file.cpp
    ${CMAKE_SOURCE_DIR}/tools/fatal_signals.cpp
    ${CMAKE_SOURCE_DIR}/tools/progress.cpp
    ${CMAKE_SOURCE_DIR}/tools/parallel.cpp
    ${CMAKE_SOURCE_DIR}/tools/thread_count.cpp
    ${CMAKE_SOURCE_DIR}/tools/parts.cpp
    ${CMAKE_SOURCE_DIR}/tools/input_map.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  find_package(Threads REQUIRED)
  target_link_libraries(${target} PRIVATE gi_host gi_headers Threads::Threads)
  target_compile_definitions(${target} PRIVATE "BIG5CONV_VERSION=\"${PROJECT_VERSION}\"")
  if(ARG_NAMED_TEMPORARY)
    target_compile_definitions(${target} PRIVATE BIG5CONV_NAMED_TEMPORARY=1)
  endif()
  if(ARG_INPUT_FAULTS)
    target_compile_definitions(${target} PRIVATE BIG5CONV_INPUT_FAULTS=1)
  endif()
  if(ARG_CHUNK_SIZE)
    target_compile_definitions(${target} PRIVATE BIG5CONV_CHUNK_SIZE=${ARG_CHUNK_SIZE})
  endif()
  if(ARG_OUTPUT_SIZE)
    target_compile_definitions(${target} PRIVATE BIG5CONV_OUTPUT_SIZE=${ARG_OUTPUT_SIZE})
  endif()
  if(ARG_BUFFER_SIZE)
    target_compile_definitions(${target} PRIVATE BIG5CONV_BUFFER_SIZE=${ARG_BUFFER_SIZE})
  endif()
  # The build tree's module directory is the converter's default: build the
  # modules with it, every pair's (it reads and writes CP950 and Big5-HKSCS too).
  get_property(pair_modules GLOBAL PROPERTY GI_PAIR_MODULES)
  add_dependencies(${target} ${pair_modules})
endfunction()
