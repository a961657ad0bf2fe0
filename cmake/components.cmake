# The engine, the encodings and the loadable module.

# Public headers: the repository root is the include root
# ("generic_iconv/generic_iconv.h", "encodings/UCS-4.h", ...).
add_library(gi_headers INTERFACE)
target_include_directories(gi_headers INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/big5iconv>)

set(GI_ENGINE_SOURCES
  ${CMAKE_SOURCE_DIR}/generic_iconv/generic_iconv.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/output_step.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/bad_input.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/transliterate.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/translit_locate.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/held_chars.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/hex_restore.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/composition.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/reset.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/fast_path.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/gi_alloc.cpp)

set(GI_ENCODING_SOURCES ${CMAKE_SOURCE_DIR}/encodings/UCS-4.cpp)
foreach(src encodings/BIG5.cpp encodings/UTF-8.cpp module/zh_TW.BIG5.cpp module/big5_index.cpp)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${src})
    list(APPEND GI_ENCODING_SOURCES ${CMAKE_SOURCE_DIR}/${src})
  endif()
endforeach()

# gi_translit_path_definition(<target> <path>): the engine in <target> loads
# its transliteration module from <path>, or with an empty <path> from beside
# the directory of the module or program it is linked into.
function(gi_translit_path_definition target path)
  if(NOT path STREQUAL "")
    target_compile_definitions(${target} PRIVATE "GI_TRANSLIT_PATH=\"${path}\"")
  endif()
endfunction()

# gi_add_core(<target> [TRANSLIT_PATH <path>] [FAULT_INJECTION] [GENERAL_PATH]):
# a static copy of the engine and both encodings whose engine loads its
# transliteration module from <path> (none: beside the module it is linked
# into); FAULT_INJECTION lets tests make allocations fail; GENERAL_PATH leaves
# out the fast path of the module's own pair, so that tests can compare the
# two.
function(gi_add_core target)
  cmake_parse_arguments(ARG "FAULT_INJECTION;GENERAL_PATH" "TRANSLIT_PATH" "" ${ARGN})
  add_library(${target} STATIC ${GI_ENGINE_SOURCES} ${GI_ENCODING_SOURCES})
  target_link_libraries(${target} PUBLIC gi_headers ${CMAKE_DL_LIBS})
  gi_translit_path_definition(${target} "${ARG_TRANSLIT_PATH}")
  if(ARG_FAULT_INJECTION)
    target_compile_definitions(${target} PUBLIC GI_FAULT_INJECTION=1)
  endif()
  if(ARG_GENERAL_PATH)
    target_compile_definitions(${target} PRIVATE GI_GENERAL_PATH_ONLY=1)
  endif()
endfunction()

# The engine and encodings as shipped.
gi_add_core(gi_core TRANSLIT_PATH "${GI_TRANSLIT_PATH}")

# gi_add_module(<target> DIRECTORY <dir> [TRANSLIT_PATH <path>] [FAULT_INJECTION]
#               [GENERAL_PATH]):
# the loadable module "UCS-4LE%BIG5.so" in <dir>, exporting exactly the
# module's interface (and, with FAULT_INJECTION, the allocation-failure
# switch of the tests).
function(gi_add_module target)
  cmake_parse_arguments(ARG "FAULT_INJECTION;GENERAL_PATH" "DIRECTORY;TRANSLIT_PATH" "" ${ARGN})
  set(fi)
  if(ARG_GENERAL_PATH)
    list(APPEND fi GENERAL_PATH)
  endif()
  set(map ${CMAKE_SOURCE_DIR}/module/exports.map)
  if(ARG_FAULT_INJECTION)
    list(APPEND fi FAULT_INJECTION)
    set(map ${CMAKE_SOURCE_DIR}/module/exports-fault-injection.map)
  endif()
  gi_add_core(${target}_core TRANSLIT_PATH "${ARG_TRANSLIT_PATH}" ${fi})
  add_library(${target} MODULE
    "${CMAKE_SOURCE_DIR}/module/UCS-4LE%BIG5.cpp"
    ${CMAKE_SOURCE_DIR}/generic_iconv/iconv_common_impl.cpp)
  target_link_libraries(${target} PRIVATE ${target}_core)
  if(ARG_FAULT_INJECTION)
    target_compile_definitions(${target} PRIVATE GI_FAULT_INJECTION=1)
  endif()
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  # Every symbol resolved at link time; the sanitizers' runtimes are only
  # found when the program is loaded.
  if(NOT GI_SANITIZE AND NOT GI_TSAN)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "UCS-4LE%BIG5" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_DIRECTORY}"
    LINK_DEPENDS "${map}")
endfunction()

# The module as shipped, in the build tree's module directory; the
# transliteration module is built beside it (translit/), as it is installed.
set(GI_BUILD_MODULE_DIR "${CMAKE_BINARY_DIR}/modules")
gi_add_module(ucs4le_big5 DIRECTORY "${GI_BUILD_MODULE_DIR}" TRANSLIT_PATH "${GI_TRANSLIT_PATH}")

# The engine for module authors: the engine, both encodings and the common
# entry points, as one static library to link a module's own _icv_open and
# descriptors against.
add_library(generic_iconv_engine STATIC ${GI_ENGINE_SOURCES} ${GI_ENCODING_SOURCES}
  ${CMAKE_SOURCE_DIR}/generic_iconv/iconv_common_impl.cpp)
target_link_libraries(generic_iconv_engine PUBLIC gi_headers ${CMAKE_DL_LIBS})
gi_translit_path_definition(generic_iconv_engine "${GI_TRANSLIT_PATH}")
