# The engine, the encodings and the loadable modules, built from data.
#
# Each encoding is one gi_add_encoding() (encodings/CMakeLists.txt), each
# module one gi_add_module() beside its sources (module/CMakeLists.txt,
# examples/CMakeLists.txt). The engine and every encoding are compiled once;
# a module, and every copy of it that the tests build, links those objects
# with its own. Only what must differ between copies is compiled per copy:
# the path of the transliteration module, fault injection and the switch to
# the general per-character path.
#
# Every source named here must exist (a missing one stops the configure), and
# no source name may contain '%': the Makefile generators read it as a
# pattern. A module's file name carries the '%' (NAME).

# GI_FORCE_KERNEL: empty (the default), each module chooses its kernel once
# at run time, the best its CPU runs. A kernel's name (scalar, sse2, avx2:
# any name in a KERNELS list of gi_add_module) makes every module that has a
# kernel of that name take it, in the module as built and installed, in
# every copy the tests build and in every static core that links a module's
# kernels; a module whose pair has no kernel of that name keeps its run-time
# choice. On a CPU that lacks the forced kernel, the first conversion stops
# the process with an assertion ("kernel <name>, forced by GI_FORCE_KERNEL,
# runs on this CPU"): such a build tests nothing it claims to. "general"
# makes every module take the general per-character path. The
# copies that the differential tests build with KERNEL or GENERAL_PATH keep
# their own choice. So each kernel runs the whole suite in a build of its own
# (.ci/checks.d/60-forced-kernels).
set(GI_FORCE_KERNEL "" CACHE STRING
    "Kernel every module takes (scalar, sse2, avx2, ... or general); empty: chosen at run time")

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
# into every copy that has no kernels of its pair.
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
#                 [ACCEL <object library>...] [OWN_ACCEL]):
# adds to <target> the engine, the given encodings, the kernels of ACCEL (none:
# the general path only; OWN_ACCEL: the caller adds kernels of its own) and
# the per-copy parts.
function(gi_copy_objects target encodings)
  cmake_parse_arguments(ARG "FAULT_INJECTION;OWN_ACCEL" "TRANSLIT_PATH" "ACCEL" ${ARGN})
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
  elseif(NOT ARG_OWN_ACCEL)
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

# gi_accel_of_modules(<var> <module>...): in <var>, the object libraries of
# the kernels of the modules' pairs, for a link that converts each of those
# pairs (a module built without kernels adds none). For one module, its own
# ACCEL library. For several, the combined
# accelerator (module/accel/combined.cpp) over the modules' dispatchers (the
# ACCEL source dispatch.cpp of each), each compiled under a name of its own,
# gi_pair_accelerator_<module>, and the modules' kernels, each source once
# where pairs share it; made once for each list of modules.
function(gi_accel_of_modules var)
  set(modules)
  set(libraries)
  foreach(module IN LISTS ARGN)
    get_target_property(accel ${module}_data GI_ACCEL)
    if(accel)
      list(APPEND modules ${module})
      list(APPEND libraries ${accel})
    endif()
  endforeach()
  list(LENGTH modules n)
  if(n LESS_EQUAL 1)
    set(${var} ${libraries} PARENT_SCOPE)
    return()
  endif()
  list(JOIN modules "_and_" combined)
  set(combined gi_accel_${combined})
  set(libraries ${combined})
  set(kernels)
  set(pairs)
  foreach(module IN LISTS modules)
    get_target_property(sources ${module}_data GI_ACCEL_SOURCES)
    set(dispatcher ${sources})
    list(FILTER dispatcher INCLUDE REGEX "/dispatch\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "/dispatch\\.cpp$")
    list(LENGTH dispatcher n)
    if(NOT n EQUAL 1)
      message(FATAL_ERROR "gi_accel_of_modules: the module ${module} has no ACCEL source dispatch.cpp")
    endif()
    list(APPEND kernels ${sources})
    list(APPEND libraries ${combined}_${module})
    string(APPEND pairs "GI_PAIR(${module})\n")
    if(NOT TARGET ${combined}_${module})
      add_library(${combined}_${module} OBJECT ${dispatcher})
      target_link_libraries(${combined}_${module} PUBLIC gi_headers)
      # The definitions that the module's own kernels are built with (a
      # forced kernel), and the dispatcher's name in this link.
      target_compile_definitions(${combined}_${module} PRIVATE
        $<TARGET_PROPERTY:${module}_accel,COMPILE_DEFINITIONS> gi_module_accelerator=gi_pair_accelerator_${module})
    endif()
  endforeach()
  if(NOT TARGET ${combined})
    list(REMOVE_DUPLICATES kernels)
    set(list_file "${CMAKE_BINARY_DIR}/accel/${combined}_pairs.inc")
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${pairs}")
    add_library(${combined} OBJECT ${CMAKE_SOURCE_DIR}/module/accel/combined.cpp ${kernels})
    target_link_libraries(${combined} PUBLIC gi_headers)
    target_compile_definitions(${combined} PRIVATE "GI_ACCEL_PAIRS_FILE=\"${list_file}\"")
  endif()
  set(${var} ${libraries} PARENT_SCOPE)
endfunction()

# gi_add_core(<target> [TRANSLIT_PATH <path>] [FAULT_INJECTION]
#             [KERNELS_OF <module>...]):
# a static library of the engine and every encoding, for programs that call
# the engine directly (tests, benchmarks) and for the links that convert
# several pairs (the iconv(3) plug-in, the Python extension), with the
# kernels of the modules' pairs (gi_accel_of_modules) or with the general
# path only; options as for gi_add_module_copy.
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
#               [ACCEL <file>... KERNELS <name>...] [DIRECTORY <dir>]
#               [TRANSLIT_PATH <path>]):
# the module that converts FROM to TO, as shipped: <dir>/<FROM%TO>.so
# (default: the build tree's module directory), whose engine loads its
# transliteration module from <path> (default: GI_TRANSLIT_PATH). SOURCES
# hold its _icv_open, ENCODINGS the encodings it pairs, ACCEL the bulk kernels
# of its pair, one of which defines gi_module_accelerator
# (generic_iconv/accelerator.h); without ACCEL the module has none. KERNELS
# names the kernels its dispatcher chooses from (the gi_accelerator names),
# each in an ACCEL source of that name (<name>.cpp): the differential tests,
# the fuzz harness, the benchmark and GI_FORCE_KERNEL take the list from
# here (gi_kernel_modules, gi_module_kernels). It exports the entry points,
# the engine's and those of its encodings, nothing else. The sources are
# compiled once for the module and every copy of it (gi_add_module_copy).
function(gi_add_module target)
  cmake_parse_arguments(ARG "" "NAME;DIRECTORY;TRANSLIT_PATH" "SOURCES;ENCODINGS;ACCEL;KERNELS" ${ARGN})
  if(NOT ARG_NAME MATCHES "^[^%/]+%[^%/]+$")
    message(FATAL_ERROR "gi_add_module(${target}): NAME must be FROM%TO, not \"${ARG_NAME}\"")
  endif()
  if(NOT ARG_SOURCES OR NOT ARG_ENCODINGS)
    message(FATAL_ERROR "gi_add_module(${target}): SOURCES and ENCODINGS are required")
  endif()
  gi_sources(sources ${ARG_SOURCES})
  add_library(${target}_objects OBJECT ${sources})
  target_link_libraries(${target}_objects PUBLIC gi_headers)
  if(NOT ARG_ACCEL STREQUAL "" AND ARG_KERNELS STREQUAL "")
    message(FATAL_ERROR "gi_add_module(${target}): ACCEL needs KERNELS, the names of its kernels")
  endif()
  set(accel)
  set(accel_sources)
  if(ARG_ACCEL)
    gi_sources(accel_sources ${ARG_ACCEL})
    foreach(kernel IN LISTS ARG_KERNELS)
      set(found OFF)
      foreach(f IN LISTS accel_sources)
        get_filename_component(stem "${f}" NAME_WE)
        if(stem STREQUAL kernel)
          set(found ON)
        endif()
      endforeach()
      if(kernel STREQUAL "general" OR NOT found)
        message(FATAL_ERROR "gi_add_module(${target}): kernel \"${kernel}\" has no ACCEL source ${kernel}.cpp"
                            " (and \"general\" names the path without kernels)")
      endif()
    endforeach()
    add_library(${target}_accel OBJECT ${accel_sources})
    target_link_libraries(${target}_accel PUBLIC gi_headers)
    set(accel ${target}_accel)
    set_property(GLOBAL APPEND PROPERTY GI_KERNEL_MODULES ${target})
    # GI_FORCE_KERNEL: every copy that links these objects takes that kernel,
    # if the pair has it; "general": none (they stay linked, for the tables
    # the kernels share with tests, and the dispatcher answers none).
    if(GI_FORCE_KERNEL STREQUAL "general")
      target_compile_definitions(${target}_accel PRIVATE "GI_ACCEL_KERNEL=\"general\"")
    elseif(GI_FORCE_KERNEL AND GI_FORCE_KERNEL IN_LIST ARG_KERNELS)
      target_compile_definitions(${target}_accel PRIVATE
        "GI_ACCEL_KERNEL=\"${GI_FORCE_KERNEL}\"" GI_ACCEL_KERNEL_REQUIRED=1)
    elseif(GI_FORCE_KERNEL)
      message(STATUS "${ARG_NAME}: no kernel ${GI_FORCE_KERNEL} (GI_FORCE_KERNEL); it chooses at run time "
                     "from ${ARG_KERNELS}")
    endif()
  endif()
  add_custom_target(${target}_data)
  set_target_properties(${target}_data PROPERTIES
    GI_NAME "${ARG_NAME}" GI_ENCODINGS "${ARG_ENCODINGS}" GI_ACCEL "${accel}" GI_ACCEL_SOURCES "${accel_sources}"
    GI_KERNELS "${ARG_KERNELS}")
  if(NOT DEFINED ARG_DIRECTORY)
    set(ARG_DIRECTORY "${GI_BUILD_MODULE_DIR}")
  endif()
  if(NOT DEFINED ARG_TRANSLIT_PATH)
    set(ARG_TRANSLIT_PATH "${GI_TRANSLIT_PATH}")
  endif()
  gi_add_module_copy(${target} OF ${target} DIRECTORY "${ARG_DIRECTORY}" TRANSLIT_PATH "${ARG_TRANSLIT_PATH}")
endfunction()

# gi_add_module_copy(<target> OF <module> [DIRECTORY <dir>] [TRANSLIT_PATH <path>]
#                    [FAULT_INJECTION] [GENERAL_PATH | KERNEL <name>] [STATIC]):
# another copy of a module of gi_add_module, differing only in its options:
# its file <dir>/<FROM%TO>.so; the transliteration module it loads (default:
# GI_TRANSLIT_PATH); FAULT_INJECTION exports the switch with which tests make
# allocations fail; GENERAL_PATH leaves out the module's kernels, so that
# tests compare the general per-character path with them; KERNEL takes the
# kernel of that name only (its ACCEL sources are compiled for the copy with
# GI_ACCEL_KERNEL), so that tests prove each kernel, whichever the CPU would
# choose; STATIC makes a static library instead, to link into a program (no
# DIRECTORY then).
function(gi_add_module_copy target)
  cmake_parse_arguments(ARG "FAULT_INJECTION;GENERAL_PATH;STATIC" "OF;DIRECTORY;TRANSLIT_PATH;KERNEL" "" ${ARGN})
  if(NOT TARGET ${ARG_OF}_data)
    message(FATAL_ERROR "gi_add_module_copy(${target}): no module \"${ARG_OF}\" (gi_add_module)")
  endif()
  get_target_property(name ${ARG_OF}_data GI_NAME)
  get_target_property(encodings ${ARG_OF}_data GI_ENCODINGS)
  get_target_property(accel ${ARG_OF}_data GI_ACCEL)
  get_target_property(accel_sources ${ARG_OF}_data GI_ACCEL_SOURCES)
  get_target_property(kernels ${ARG_OF}_data GI_KERNELS)
  if(ARG_KERNEL AND (ARG_GENERAL_PATH OR NOT ARG_KERNEL IN_LIST kernels))
    message(FATAL_ERROR "gi_add_module_copy(${target}): KERNEL ${ARG_KERNEL} needs a module with that kernel "
                        "(KERNELS of gi_add_module) and no GENERAL_PATH")
  endif()
  if(NOT DEFINED ARG_TRANSLIT_PATH)
    set(ARG_TRANSLIT_PATH "${GI_TRANSLIT_PATH}")
  endif()
  set(options TRANSLIT_PATH "${ARG_TRANSLIT_PATH}")
  if(ARG_FAULT_INJECTION)
    list(APPEND options FAULT_INJECTION)
  endif()
  if(ARG_KERNEL)
    list(APPEND options OWN_ACCEL)
  elseif(accel AND NOT ARG_GENERAL_PATH)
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
  if(ARG_KERNEL)
    target_sources(${target} PRIVATE ${accel_sources})
    target_compile_definitions(${target} PRIVATE "GI_ACCEL_KERNEL=\"${ARG_KERNEL}\"")
  endif()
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

# gi_module_kernels(<var> <module>): the names of the module's kernels
# (KERNELS of gi_add_module), empty for a module without.
function(gi_module_kernels var module)
  get_target_property(kernels ${module}_data GI_KERNELS)
  set(${var} "${kernels}" PARENT_SCOPE)
endfunction()

# gi_write_pair_kernels(<file>): writes, for C++, one line
# GI_PAIR_KERNEL("FROM%TO", "<kernel>") per kernel of every module with
# kernels, for the programs that prove each against the general path.
function(gi_write_pair_kernels file)
  gi_kernel_modules(modules)
  set(lines "// Written by the configure (gi_write_pair_kernels) from the KERNELS of\n"
            "// gi_add_module: each kernel of each module's pair.\n")
  foreach(m IN LISTS modules)
    get_target_property(name ${m}_data GI_NAME)
    gi_module_kernels(kernels ${m})
    foreach(k IN LISTS kernels)
      list(APPEND lines "GI_PAIR_KERNEL(\"${name}\", \"${k}\")\n")
    endforeach()
  endforeach()
  list(JOIN lines "" content)
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
endfunction()

add_subdirectory(${CMAKE_SOURCE_DIR}/encodings)
add_subdirectory(${CMAKE_SOURCE_DIR}/module)

# The kernels of every pair, for programs (GI_PAIR_KERNELS_INCLUDE_DIR/
# gi_pair_kernels.inc) and for scripts (gi_kernel_names.txt in the build
# tree: every kernel name of any pair, one a line, then "general").
set(GI_PAIR_KERNELS_INCLUDE_DIR "${CMAKE_BINARY_DIR}/pair_kernels")
gi_write_pair_kernels("${GI_PAIR_KERNELS_INCLUDE_DIR}/gi_pair_kernels.inc")
set(GI_ALL_KERNELS)
gi_kernel_modules(GI_KERNEL_MODULE_LIST)
foreach(m IN LISTS GI_KERNEL_MODULE_LIST)
  gi_module_kernels(kernels ${m})
  list(APPEND GI_ALL_KERNELS ${kernels})
endforeach()
list(REMOVE_DUPLICATES GI_ALL_KERNELS)
list(JOIN GI_ALL_KERNELS "\n" names)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/gi_kernel_names.txt" CONTENT "${names}\ngeneral\n" @ONLY)
if(GI_FORCE_KERNEL AND NOT GI_FORCE_KERNEL STREQUAL "general" AND NOT GI_FORCE_KERNEL IN_LIST GI_ALL_KERNELS)
  message(FATAL_ERROR "GI_FORCE_KERNEL=${GI_FORCE_KERNEL}: no pair has a kernel of that name "
                      "(kernels: ${GI_ALL_KERNELS}; or general, or empty)")
elseif(GI_FORCE_KERNEL)
  message(STATUS "GI_FORCE_KERNEL=${GI_FORCE_KERNEL}: the modules take that kernel, not the CPU's choice")
endif()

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
