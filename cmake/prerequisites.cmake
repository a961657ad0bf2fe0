# What the machine must have before the configure can start, checked before
# project() so that a fresh machine gets one clear answer instead of
# CMake's first error: Ninja for the presets' generator, clang where a
# preset asks for it, and for the test suite Python 3 with its headers and
# the Unicode data the transliteration table is checked against.
#
# Run as root, the configure installs what is missing (required or optional)
# with GI_INSTALL_COMMAND (default: bash .ci/install-deps, Debian packages)
# and goes on; run as another user, it stops and prints the one apt-get
# line to run as root. What is optional (the benchmark's peers ICU and
# Google Benchmark, the benchmark's chart) is only reported: the parts that
# need it say what they leave out.

set(GI_INSTALL_COMMAND "bash;${CMAKE_CURRENT_LIST_DIR}/../.ci/install-deps" CACHE STRING
    "The command that installs what the build needs, run by the configure as root")

# gi_prerequisites(REQUIRED OPTIONAL): what is missing, required and
# optional, as lists of "what@Debian packages".
function(gi_prerequisites required optional)
  set(need)
  set(want)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    if(CMAKE_MAKE_PROGRAM)
      set(ninja "${CMAKE_MAKE_PROGRAM}")
    else()
      find_program(ninja NAMES ninja-build ninja NO_CACHE NO_CMAKE_SYSTEM_PATH NO_CMAKE_INSTALL_PREFIX)
    endif()
    if(NOT ninja OR NOT EXISTS "${ninja}")
      list(APPEND need "Ninja@ninja-build")
    endif()
  endif()
  if(CMAKE_CXX_COMPILER MATCHES "clang")
    find_program(clang NAMES "${CMAKE_CXX_COMPILER}" NO_CACHE NO_CMAKE_SYSTEM_PATH NO_CMAKE_INSTALL_PREFIX)
    if(NOT clang)
      list(APPEND need "clang, which this preset builds with@clang libclang-rt-dev")
    endif()
  endif()
  if(NOT DEFINED GI_BUILD_TESTS OR GI_BUILD_TESTS)
    if(Python3_EXECUTABLE)
      set(python "${Python3_EXECUTABLE}")
    else()
      find_program(python NAMES python3 NO_CACHE NO_CMAKE_SYSTEM_PATH NO_CMAKE_INSTALL_PREFIX)
    endif()
    set(headers 1)
    if(python)
      execute_process(COMMAND "${python}" -c
        "import os, sys, sysconfig; sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()['include'], 'Python.h')))"
        RESULT_VARIABLE headers OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT headers EQUAL 0)
      list(APPEND need "Python 3 and its headers@python3-dev")
    endif()
    find_file(unihan Unihan_Variants.txt.bz2 PATHS /usr/share/unicode NO_DEFAULT_PATH NO_CACHE)
    if(NOT unihan)
      list(APPEND need "the Unicode data@unicode-data")
    endif()
    find_file(cldr Simplified-Traditional.xml PATHS /usr/share/unicode/cldr/common/transforms NO_DEFAULT_PATH NO_CACHE)
    if(NOT cldr)
      list(APPEND need "CLDR's transforms@unicode-cldr-core")
    endif()
    if(NOT CMAKE_DISABLE_FIND_PACKAGE_ICU)
      find_file(icu unicode/ucnv.h PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CACHE)
      if(NOT icu)
        list(APPEND want "ICU, without which the benchmark is not built@libicu-dev")
      endif()
    endif()
    if(NOT CMAKE_DISABLE_FIND_PACKAGE_benchmark)
      file(GLOB benchmark /usr/lib/cmake/benchmark/benchmarkConfig.cmake /usr/lib/*/cmake/benchmark/benchmarkConfig.cmake
                          /usr/local/lib/cmake/benchmark/benchmarkConfig.cmake)
      if(NOT benchmark)
        list(APPEND want "Google Benchmark, without which the micro-benchmarks are not built@libbenchmark-dev")
      endif()
    endif()
  endif()
  set(${required} "${need}" PARENT_SCOPE)
  set(${optional} "${want}" PARENT_SCOPE)
endfunction()

# gi_describe(LIST TEXT PACKAGES): the whats ("Ninja (ninja-build), ...")
# and the packages ("ninja-build ...") of a list of "what@packages".
function(gi_describe list text packages)
  set(texts)
  set(names)
  foreach(item IN LISTS list)
    string(FIND "${item}" "@" at)
    string(SUBSTRING "${item}" 0 ${at} what)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${item}" ${at} -1 debian)
    list(APPEND texts "${what} (${debian})")
    list(APPEND names "${debian}")
  endforeach()
  list(JOIN texts ", " texts)
  list(JOIN names " " names)
  set(${text} "${texts}" PARENT_SCOPE)
  set(${packages} "${names}" PARENT_SCOPE)
endfunction()

gi_prerequisites(gi_required gi_optional)
if(gi_required OR gi_optional)
  execute_process(COMMAND id -u OUTPUT_VARIABLE gi_uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(gi_uid STREQUAL "0" AND GI_INSTALL_COMMAND)
    gi_describe("${gi_required};${gi_optional}" gi_text gi_packages)
    list(JOIN GI_INSTALL_COMMAND " " gi_shown)
    message(STATUS "prerequisites: installing what is missing, ${gi_text}: ${gi_shown}")
    execute_process(COMMAND ${GI_INSTALL_COMMAND} RESULT_VARIABLE gi_status)
    if(NOT gi_status EQUAL 0)
      # Only what is required stops the configure; the rest is reported below.
      message(WARNING "prerequisites: ${gi_shown} failed (${gi_status})")
    endif()
    gi_prerequisites(gi_required gi_optional)
  endif()
endif()
if(gi_optional)
  gi_describe("${gi_optional}" gi_text gi_packages)
  message(STATUS "prerequisites: optional, not installed: ${gi_text}; apt-get install ${gi_packages} (as root) adds it")
endif()
if(gi_required)
  gi_describe("${gi_required}" gi_text gi_packages)
  message(FATAL_ERROR "This build needs what the machine lacks: ${gi_text}. "
                      "Install it as root, then run this command again:\n"
                      "  apt-get install ${gi_packages}\n"
                      "(bash .ci/install-deps, as root, installs every package the project uses.)")
endif()
