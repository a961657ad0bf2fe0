# The engine, the encodings and the loadable modules, built from data.
#
# Each encoding is one gi_add_encoding() (encodings/CMakeLists.txt), each
# module one gi_add_module() beside its sources (module/CMakeLists.txt,
# examples/CMakeLists.txt). The engine and every encoding are compiled once;
# a module, and every copy of it that the tests build, links those objects
# with its own. Only what must differ between copies is compiled per copy:
# the path of the transliteration module and fault injection. Every kernel
# of a pair is in each link of that pair, chosen at run time; tests run
# each through the link's test-only entry points (module/accel/test_kernels.h).
#
# Every source named here must exist (a missing one stops the configure), and
# no source name may contain '%': the Makefile generators read it as a
# pattern. A module's file name carries the '%' (NAME).

# Public headers: the repository root is the include root
# ("generic_iconv/generic_iconv.h", "encodings/UCS-4.h", ...).
add_library(gi_headers INTERFACE)
target_include_directories(gi_headers INTERFACE
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/big5iconv>)

# gi_sources(<var> <file>...): the files as absolute paths (relative ones from
# the current source directory) in <var>; stops the configure on a file that
# does not exist or whose name holds '%'.
function(gi_sources var)
  set(files)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${abs}")
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: source \"${f}\" does not exist")
    endif()
    if(abs MATCHES "%")
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: source \"${f}\": '%' in a source name breaks the "
                          "Makefile generators; name the file without it")
    endif()
    list(APPEND files "${abs}")
  endforeach()
  set(${var} "${files}" PARENT_SCOPE)
endfunction()

# gi_bind_own_symbols(<target>...): each shared object binds the names it
# defines to its own definitions (-Bsymbolic: functions and data), so that
# loaded with RTLD_GLOBAL beside another object that exports the same names
# (every module exports the engine's entry points and its encodings'
# descriptors and tables), it never calls or reads that object's copy.
function(gi_bind_own_symbols)
  foreach(target IN LISTS ARGN)
    target_link_options(${target} PRIVATE LINKER:-Bsymbolic)
  endforeach()
endfunction()

# The engine, compiled once; translit_locate.cpp, which holds the path of the
# transliteration module, is compiled per copy.
gi_sources(GI_ENGINE_SOURCES
  ${CMAKE_SOURCE_DIR}/generic_iconv/generic_iconv.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/accelerated.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/output_step.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/bad_input.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/transliterate.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/translit_tally.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/held_chars.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/hex_restore.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/composition.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/reset.cpp)
gi_sources(GI_ENGINE_PER_COPY_SOURCES ${CMAKE_SOURCE_DIR}/generic_iconv/translit_locate.cpp)
add_library(gi_engine OBJECT ${GI_ENGINE_SOURCES})
target_link_libraries(gi_engine PUBLIC gi_headers)

# The engine's gi_module_accelerator, which finds no accelerator: linked
# into every link that has no kernels of its pair.
gi_sources(GI_NO_ACCELERATOR_SOURCES ${CMAKE_SOURCE_DIR}/generic_iconv/no_accelerator.cpp)
add_library(gi_no_accelerator OBJECT ${GI_NO_ACCELERATOR_SOURCES})
target_link_libraries(gi_no_accelerator PUBLIC gi_headers)

# The entry points common to every module (_icv_open_attr, _icv_iconv, ...).
gi_sources(GI_ENTRY_POINT_SOURCES ${CMAKE_SOURCE_DIR}/generic_iconv/iconv_common_impl.cpp)
add_library(gi_entry_points OBJECT ${GI_ENTRY_POINT_SOURCES})
target_link_libraries(gi_entry_points PUBLIC gi_headers)

# Allocation, as shipped and with the tests' switch that makes allocations
# fail (exported by the copies built with FAULT_INJECTION).
gi_sources(GI_ALLOC_SOURCES ${CMAKE_SOURCE_DIR}/generic_iconv/gi_alloc.cpp)
add_library(gi_alloc OBJECT ${GI_ALLOC_SOURCES})
add_library(gi_alloc_fault_injection OBJECT ${GI_ALLOC_SOURCES})
target_compile_definitions(gi_alloc_fault_injection PRIVATE GI_FAULT_INJECTION=1)
target_link_libraries(gi_alloc PUBLIC gi_headers)
target_link_libraries(gi_alloc_fault_injection PUBLIC gi_headers)

# The names every module exports: its entry points and the engine's.
set(GI_MODULE_EXPORTS
  _icv_open _icv_open_attr _icv_iconv _icv_close _icv_iconvctl _icv_iconvstr
  _generic_iconv_open _generic_iconv_close _generic_iconv)
# Beside them, a module with kernels exports its test-only entry points
# (module/accel/test_kernels.h), under names that say so.
set(GI_MODULE_TEST_EXPORTS gi_test_kernel gi_test_use_kernel gi_test_kernel_in_use)

# gi_add_encoding(<name> SOURCES <file>... [USES <encoding>...]
#                 [EXPORTS <symbol>...] [VARIANT]):
# the encoding <name>, compiled once (target gi_encoding_<name>). USES names
# the encodings it needs in turn; EXPORTS the names that a module using it
# exports (its descriptor, its tables). VARIANT marks one of several
# encodings that define the same internal names differently, for a module to
# choose from: it is linked only into the modules that name it, and left out
# of the libraries that hold every encoding (gi_add_core,
# generic_iconv_engine).
function(gi_add_encoding name)
  cmake_parse_arguments(ARG "VARIANT" "" "SOURCES;USES;EXPORTS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "gi_add_encoding(${name}): no SOURCES")
  endif()
  gi_sources(sources ${ARG_SOURCES})
  add_library(gi_encoding_${name} OBJECT ${sources})
  target_link_libraries(gi_encoding_${name} PUBLIC gi_headers)
  set_target_properties(gi_encoding_${name} PROPERTIES GI_USES "${ARG_USES}" GI_EXPORTS "${ARG_EXPORTS}")
  if(NOT ARG_VARIANT)
    set_property(GLOBAL APPEND PROPERTY GI_ENCODINGS ${name})
  endif()
endfunction()

# gi_encoding_closure(<var> <encoding>...): the encodings with all those they
# use, each once.
function(gi_encoding_closure var)
  set(done)
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo e)
    if(e IN_LIST done)
      continue()
    endif()
    if(NOT TARGET gi_encoding_${e})
      message(FATAL_ERROR "no encoding \"${e}\" (gi_add_encoding)")
    endif()
    list(APPEND done ${e})
    get_target_property(uses gi_encoding_${e} GI_USES)
    if(uses)
      list(APPEND todo ${uses})
    endif()
  endwhile()
  set(${var} "${done}" PARENT_SCOPE)
endfunction()

# gi_copy_objects(<target> <encodings> TRANSLIT_PATH <path> [FAULT_INJECTION]
#                 [ACCEL <object library>...]):
# adds to <target> the engine, the given encodings, the kernels of ACCEL (none:
# the general path only) and the per-copy parts.
function(gi_copy_objects target encodings)
  cmake_parse_arguments(ARG "FAULT_INJECTION" "TRANSLIT_PATH" "ACCEL" ${ARGN})
  gi_encoding_closure(all ${encodings})
  set(objects $<TARGET_OBJECTS:gi_engine>)
  foreach(e IN LISTS all)
    list(APPEND objects $<TARGET_OBJECTS:gi_encoding_${e}>)
  endforeach()
  if(ARG_FAULT_INJECTION)
    list(APPEND objects $<TARGET_OBJECTS:gi_alloc_fault_injection>)
  else()
    list(APPEND objects $<TARGET_OBJECTS:gi_alloc>)
  endif()
  target_sources(${target} PRIVATE ${objects} ${GI_ENGINE_PER_COPY_SOURCES})
  target_link_libraries(${target} PUBLIC gi_headers ${CMAKE_DL_LIBS})
  gi_translit_path_definition(${target} "${ARG_TRANSLIT_PATH}")
  if(ARG_ACCEL)
    foreach(accel IN LISTS ARG_ACCEL)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${accel}>)
    endforeach()
  else()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:gi_no_accelerator>)
  endif()
endfunction()

# gi_translit_path_definition(<target> <path>): the engine in <target> loads
# its transliteration module from <path>, or with an empty <path> from beside
# the directory of the module or program it is linked into.
function(gi_translit_path_definition target path)
  if(NOT path STREQUAL "")
    target_compile_definitions(${target} PRIVATE "GI_TRANSLIT_PATH=\"${path}\"")
  endif()
endfunction()

# gi_accel_of_modules(<var> <module>...): in <var>, the object library of
# the kernels of the modules' pairs, for a link that converts each of those
# pairs (empty when none of them has kernels): the dispatcher
# (module/accel/dispatch.cpp) over the pairs' lists, one line a pair in the
# file it includes, and the modules' ACCEL sources, each once where pairs
# share it; made once for each list of modules.
function(gi_accel_of_modules var)
  set(modules)
  set(sources)
  set(pairs)
  foreach(module IN LISTS ARGN)
    get_target_property(accel ${module}_data GI_ACCEL_SOURCES)
    if(accel)
      list(APPEND modules ${module})
      list(APPEND sources ${accel})
      get_target_property(descriptors ${module}_data GI_DESCRIPTORS)
      get_target_property(vectors ${module}_data GI_VECTOR_KERNELS)
      if(NOT vectors)
        set(vectors)
      endif()
      list(JOIN descriptors ", " descriptors)
      list(TRANSFORM vectors REPLACE "(.+)" "GI_VECTOR(\\1)")
      list(JOIN vectors " " vectors)
      string(APPEND pairs "GI_PAIR(${module}, ${descriptors}, ${vectors})\n")
    endif()
  endforeach()
  if(NOT modules)
    set(${var} "" PARENT_SCOPE)
    return()
  endif()
  list(JOIN modules "_and_" combined)
  set(combined gi_accel_${combined})
  if(NOT TARGET ${combined})
    list(REMOVE_DUPLICATES sources)
    set(list_file "${CMAKE_BINARY_DIR}/accel/${combined}_pairs.inc")
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${pairs}")
    add_library(${combined} OBJECT ${CMAKE_SOURCE_DIR}/module/accel/dispatch.cpp ${sources})
    target_link_libraries(${combined} PUBLIC gi_headers)
    target_compile_definitions(${combined} PRIVATE "GI_ACCEL_PAIRS_FILE=\"${list_file}\"")
  endif()
  set(${var} ${combined} PARENT_SCOPE)
endfunction()

# gi_add_core(<target> [TRANSLIT_PATH <path>] [FAULT_INJECTION]
#             [KERNELS_OF <module>...]):
# a static library of the engine and every encoding, for programs that call
# the engine directly (tests, benchmarks) and for the links that convert
# several pairs (the iconv(3) plug-in, the Python extension), with the
# kernels of the modules' pairs (gi_accel_of_modules) or with the general
# path only; options as for gi_add_module_copy. The kernels' test-only entry
# points are in it too (module/accel/test_kernels.h).
function(gi_add_core target)
  cmake_parse_arguments(ARG "FAULT_INJECTION" "TRANSLIT_PATH" "KERNELS_OF" ${ARGN})
  add_library(${target} STATIC)
  get_property(encodings GLOBAL PROPERTY GI_ENCODINGS)
  set(options TRANSLIT_PATH "${ARG_TRANSLIT_PATH}")
  if(ARG_FAULT_INJECTION)
    list(APPEND options FAULT_INJECTION)
  endif()
  if(ARG_KERNELS_OF)
    gi_accel_of_modules(accel ${ARG_KERNELS_OF})
    list(APPEND options ACCEL ${accel})
  endif()
  gi_copy_objects(${target} "${encodings}" ${options})
endfunction()

# gi_place_module(<target> NAME <FROM%TO> DIRECTORY <dir>):
# the loadable module <target> is found as <dir>/<FROM%TO>.so, the name by
# which hosts look it up (target property GI_MODULE_FILE). The linker writes
# it beside, as <dir>/<target>.so: no Makefile rule can have a '%' in its
# target, and hosts pass over a name without one. The copy is made after
# every link. Name the module's file with
# $<TARGET_PROPERTY:<target>,GI_MODULE_FILE>; $<TARGET_FILE:<target>> is the
# same module under the name that hosts pass over.
function(gi_place_module target)
  cmake_parse_arguments(ARG "" "NAME;DIRECTORY" "" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_DIRECTORY)
    message(FATAL_ERROR "gi_place_module(${target}): NAME and DIRECTORY are required")
  endif()
  set(file "${ARG_DIRECTORY}/${ARG_NAME}.so")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${target}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_DIRECTORY}"
    ADDITIONAL_CLEAN_FILES "${file}"
    GI_MODULE_NAME "${ARG_NAME}"
    GI_MODULE_FILE "${file}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${target}>" "${file}"
    VERBATIM)
endfunction()

# gi_install_module(<target> DESTINATION <dir>): installs a placed module
# under its FROM%TO name.
function(gi_install_module target)
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  get_target_property(name ${target} GI_MODULE_NAME)
  install(PROGRAMS "$<TARGET_FILE:${target}>" DESTINATION "${ARG_DESTINATION}" RENAME "${name}.so")
endfunction()

# The build tree's module directory, where the host layer looks by default.
set(GI_BUILD_MODULE_DIR "${CMAKE_BINARY_DIR}/modules")

# gi_add_module(<target> NAME <FROM%TO> SOURCES <file>... ENCODINGS <encoding>...
#               [ACCEL <file>... DESCRIPTORS <from> <to> [VECTOR_KERNELS <isa>...]]
#               [DIRECTORY <dir>] [TRANSLIT_PATH <path>]):
# the module that converts FROM to TO, as shipped: <dir>/<FROM%TO>.so
# (default: the build tree's module directory), whose engine loads its
# transliteration module from <path> (default: GI_TRANSLIT_PATH). SOURCES
# hold its _icv_open, ENCODINGS the encodings it pairs, ACCEL the sources of
# its pair's kernels; without ACCEL the module has none. The pair's list of
# kernels, which the dispatcher chooses from: those named <target>::<isa>
# for the VECTOR_KERNELS, best first, then <target>::scalar, for the
# descriptors <from> to <to>. It exports the entry points, the engine's and
# those of its encodings, and with kernels their test-only entry points,
# nothing else. The sources are compiled once for the module and every copy
# of it (gi_add_module_copy).
function(gi_add_module target)
  cmake_parse_arguments(ARG "" "NAME;DIRECTORY;TRANSLIT_PATH" "SOURCES;ENCODINGS;ACCEL;DESCRIPTORS;VECTOR_KERNELS"
                        ${ARGN})
  if(NOT ARG_NAME MATCHES "^[^%/]+%[^%/]+$")
    message(FATAL_ERROR "gi_add_module(${target}): NAME must be FROM%TO, not \"${ARG_NAME}\"")
  endif()
  if(NOT ARG_SOURCES OR NOT ARG_ENCODINGS)
    message(FATAL_ERROR "gi_add_module(${target}): SOURCES and ENCODINGS are required")
  endif()
  list(LENGTH ARG_DESCRIPTORS descriptors)
  if(ARG_ACCEL AND NOT descriptors EQUAL 2)
    message(FATAL_ERROR "gi_add_module(${target}): ACCEL goes with DESCRIPTORS <from> <to>")
  endif()
  gi_sources(sources ${ARG_SOURCES})
  add_library(${target}_objects OBJECT ${sources})
  target_link_libraries(${target}_objects PUBLIC gi_headers)
  set(accel_sources)
  if(ARG_ACCEL)
    gi_sources(accel_sources ${ARG_ACCEL})
    set_property(GLOBAL APPEND PROPERTY GI_KERNEL_MODULES ${target})
  endif()
  add_custom_target(${target}_data)
  set_target_properties(${target}_data PROPERTIES
    GI_NAME "${ARG_NAME}" GI_ENCODINGS "${ARG_ENCODINGS}" GI_ACCEL_SOURCES "${accel_sources}"
    GI_DESCRIPTORS "${ARG_DESCRIPTORS}" GI_VECTOR_KERNELS "${ARG_VECTOR_KERNELS}")
  if(NOT DEFINED ARG_DIRECTORY)
    set(ARG_DIRECTORY "${GI_BUILD_MODULE_DIR}")
  endif()
  if(NOT DEFINED ARG_TRANSLIT_PATH)
    set(ARG_TRANSLIT_PATH "${GI_TRANSLIT_PATH}")
  endif()
  gi_add_module_copy(${target} OF ${target} DIRECTORY "${ARG_DIRECTORY}" TRANSLIT_PATH "${ARG_TRANSLIT_PATH}")
endfunction()

# gi_add_module_copy(<target> OF <module> [DIRECTORY <dir>] [TRANSLIT_PATH <path>]
#                    [FAULT_INJECTION] [STATIC]):
# another copy of a module of gi_add_module, differing only in its options:
# its file <dir>/<FROM%TO>.so; the transliteration module it loads (default:
# GI_TRANSLIT_PATH); FAULT_INJECTION exports the switch with which tests make
# allocations fail; STATIC makes a static library instead, to link into a
# program (no DIRECTORY then). Every copy has all the module's kernels.
function(gi_add_module_copy target)
  cmake_parse_arguments(ARG "FAULT_INJECTION;STATIC" "OF;DIRECTORY;TRANSLIT_PATH" "" ${ARGN})
  if(NOT TARGET ${ARG_OF}_data)
    message(FATAL_ERROR "gi_add_module_copy(${target}): no module \"${ARG_OF}\" (gi_add_module)")
  endif()
  get_target_property(name ${ARG_OF}_data GI_NAME)
  get_target_property(encodings ${ARG_OF}_data GI_ENCODINGS)
  if(NOT DEFINED ARG_TRANSLIT_PATH)
    set(ARG_TRANSLIT_PATH "${GI_TRANSLIT_PATH}")
  endif()
  set(options TRANSLIT_PATH "${ARG_TRANSLIT_PATH}")
  if(ARG_FAULT_INJECTION)
    list(APPEND options FAULT_INJECTION)
  endif()
  gi_accel_of_modules(accel ${ARG_OF})
  if(accel)
    list(APPEND options ACCEL ${accel})
  endif()

  if(ARG_STATIC)
    add_library(${target} STATIC)
  else()
    if(NOT ARG_DIRECTORY)
      message(FATAL_ERROR "gi_add_module_copy(${target}): DIRECTORY is required")
    endif()
    add_library(${target} MODULE)
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${ARG_OF}_objects> $<TARGET_OBJECTS:gi_entry_points>)
  gi_copy_objects(${target} "${encodings}" ${options})
  if(ARG_STATIC)
    return()
  endif()

  # Exactly the module's interface is exported, bound to the module's own
  # definitions.
  set(exports ${GI_MODULE_EXPORTS})
  gi_encoding_closure(all ${encodings})
  foreach(e IN LISTS all)
    get_target_property(names gi_encoding_${e} GI_EXPORTS)
    if(names)
      list(APPEND exports ${names})
    endif()
  endforeach()
  if(ARG_FAULT_INJECTION)
    list(APPEND exports gi_fault_fail_allocation)
  endif()
  if(accel)
    list(APPEND exports ${GI_MODULE_TEST_EXPORTS})
  endif()
  list(JOIN exports ";\n    " lines)
  set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map")
  file(CONFIGURE OUTPUT "${map}" CONTENT "{\n  global:\n    ${lines};\n  local:\n    *;\n};\n" @ONLY)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
  gi_bind_own_symbols(${target})
  # Every symbol resolved at link time; the sanitizers' runtimes are only
  # found when the program is loaded.
  if(NOT GI_SANITIZE AND NOT GI_TSAN)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  gi_place_module(${target} NAME "${name}" DIRECTORY "${ARG_DIRECTORY}")
endfunction()

# gi_kernel_modules(<var>): the modules (gi_add_module targets) that have
# kernels, in the order they were added.
function(gi_kernel_modules var)
  get_property(modules GLOBAL PROPERTY GI_KERNEL_MODULES)
  set(${var} "${modules}" PARENT_SCOPE)
endfunction()

add_subdirectory(${CMAKE_SOURCE_DIR}/encodings)
add_subdirectory(${CMAKE_SOURCE_DIR}/module)

# The engine and encodings as shipped, for programs that call the engine.
gi_add_core(gi_core KERNELS_OF ucs4le_big5)

# The engine for module authors: the engine, the encodings and the common
# entry points, as one static library to link a module's own _icv_open and
# descriptors against.
add_library(generic_iconv_engine STATIC $<TARGET_OBJECTS:gi_entry_points>)
get_property(GI_ALL_ENCODINGS GLOBAL PROPERTY GI_ENCODINGS)
gi_copy_objects(generic_iconv_engine "${GI_ALL_ENCODINGS}" TRANSLIT_PATH "${GI_TRANSLIT_PATH}")
# A module or library linked against it binds its own copy of the engine and
# the encodings (gi_bind_own_symbols), here and through the installed
# package; generic-iconv-engine.pc says the same to pkg-config's users.
target_link_options(generic_iconv_engine INTERFACE
  "$<$<IN_LIST:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY;SHARED_LIBRARY>:-Wl,-Bsymbolic>")
