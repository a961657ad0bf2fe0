# The harness code shared by the libFuzzer targets (fuzz/CMakeLists.txt) and
# the GoogleTest that replays committed inputs (tests/robustness): each
# harness is a static library holding its run_one, linked with a copy of the
# module that loads the harnesses' own transliteration module.

set(GI_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
set(GI_FUZZ_HARNESSES conversion iconvstr composition differential reading)
if(EXISTS ${CMAKE_SOURCE_DIR}/host/gi_host.cpp)
  list(APPEND GI_FUZZ_HARNESSES host_names)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tools/text_converter.cpp)
    list(APPEND GI_FUZZ_HARNESSES input_cutting)
  endif()
endif()

# gi_fuzz_add_harnesses(<prefix> <dir>): targets <prefix>_<harness> for every
# harness, their transliteration module in <dir>.
function(gi_fuzz_add_harnesses prefix dir)
  add_library(${prefix}_translit MODULE ${GI_FUZZ_DIR}/fuzz_translit.c)
  set_target_properties(${prefix}_translit PROPERTIES PREFIX "" OUTPUT_NAME fuzz_translit
                        LIBRARY_OUTPUT_DIRECTORY "${dir}")
  set(translit "${dir}/fuzz_translit.so")

  # The module, linked statically.
  gi_add_module_copy(${prefix}_module OF ucs4le_big5 STATIC TRANSLIT_PATH "${translit}")
  add_dependencies(${prefix}_module ${prefix}_translit)

  foreach(h ${GI_FUZZ_HARNESSES})
    if(h STREQUAL "differential" OR h STREQUAL "reading" OR h STREQUAL "input_cutting")
      continue()
    endif()
    add_library(${prefix}_${h} STATIC ${GI_FUZZ_DIR}/${h}.cpp)
    target_link_libraries(${prefix}_${h} PUBLIC ${prefix}_module ${CMAKE_DL_LIBS})
    target_compile_definitions(${prefix}_${h} PRIVATE "GI_FUZZ_TRANSLIT_PATH=\"${translit}\"")
  endforeach()

  # The kernels of every module against its general path: a copy of each
  # loadable module with kernels, <dir>/pairs/<FROM%TO>.so, whose kernels the
  # harness runs in turn through its test-only entry points.
  set(diff_copies)
  set(diff_names)
  gi_kernel_modules(kernel_modules)
  foreach(pair IN LISTS kernel_modules)
    gi_add_module_copy(${prefix}_diff_${pair} OF ${pair} DIRECTORY "${dir}/pairs" TRANSLIT_PATH "${translit}")
    list(APPEND diff_copies ${prefix}_diff_${pair})
    get_target_property(name ${pair}_data GI_NAME)
    list(APPEND diff_names "${name}")
  endforeach()
  list(JOIN diff_names "," diff_names)
  add_library(${prefix}_differential STATIC ${GI_FUZZ_DIR}/differential.cpp)
  target_include_directories(${prefix}_differential PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${prefix}_differential PUBLIC gi_headers ${CMAKE_DL_LIBS})
  target_compile_definitions(${prefix}_differential PRIVATE
    "GI_FUZZ_DIFF_DIR=\"${dir}/pairs\"" "GI_FUZZ_TRANSLIT_PATH=\"${translit}\""
    "GI_KERNEL_MODULE_NAMES=\"${diff_names}\"")
  add_dependencies(${prefix}_differential ${diff_copies} ${prefix}_translit)

  # The modules that read Big5, Big5-HKSCS, CP950 or UTF-8, and UCS-4LE%BIG5
  # and UCS-4LE%BIG5-HKSCS for the way back:
  # loadable copies side by side.
  set(reading_targets)
  foreach(m big5_ucs4le big5_utf8 utf8_big5 ucs4le_big5 big5hkscs_ucs4le big5hkscs_utf8 utf8_big5hkscs ucs4le_big5hkscs
            cp950_utf8)
    gi_add_module_copy(${prefix}_reading_${m} OF ${m} DIRECTORY "${dir}/reading" TRANSLIT_PATH "${translit}")
    list(APPEND reading_targets ${prefix}_reading_${m})
  endforeach()
  add_library(${prefix}_reading STATIC ${GI_FUZZ_DIR}/reading.cpp)
  target_include_directories(${prefix}_reading PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${prefix}_reading PUBLIC gi_headers ${CMAKE_DL_LIBS})
  target_compile_definitions(${prefix}_reading PRIVATE
    "GI_FUZZ_READING_DIR=\"${dir}/reading\""
    "GI_FUZZ_TRANSLIT_PATH=\"${translit}\"")
  add_dependencies(${prefix}_reading ${reading_targets} ${prefix}_translit)

  # The converter's reading: its own code, with a static copy of the host
  # library whose module directory is that of the reading copies.
  if(input_cutting IN_LIST GI_FUZZ_HARNESSES)
    add_library(${prefix}_cutting_host STATIC ${CMAKE_SOURCE_DIR}/host/gi_host.cpp)
    target_include_directories(${prefix}_cutting_host PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${prefix}_cutting_host PRIVATE "GI_HOST_DEFAULT_MODULE_DIR=\"${dir}/reading\"")
    target_link_libraries(${prefix}_cutting_host PUBLIC gi_headers ${CMAKE_DL_LIBS})
    add_library(${prefix}_input_cutting STATIC ${GI_FUZZ_DIR}/input_cutting.cpp
      ${CMAKE_SOURCE_DIR}/tools/text_converter.cpp ${CMAKE_SOURCE_DIR}/tools/chained_output.cpp
      ${CMAKE_SOURCE_DIR}/tools/big5_variants.cpp
      ${CMAKE_SOURCE_DIR}/tools/output.cpp
      ${CMAKE_SOURCE_DIR}/tools/parts.cpp ${CMAKE_SOURCE_DIR}/tools/progress.cpp)
    target_link_libraries(${prefix}_input_cutting PUBLIC ${prefix}_cutting_host)
    target_compile_definitions(${prefix}_input_cutting PRIVATE
      "GI_FUZZ_READING_DIR=\"${dir}/reading\"" "GI_FUZZ_TRANSLIT_PATH=\"${translit}\"")
    add_dependencies(${prefix}_input_cutting ${reading_targets} ${prefix}_translit)
  endif()

  # The host layer's names: a static copy of the host library whose module
  # directory holds a copy of the module; every dlopen of the program goes
  # through the harness first.
  if(host_names IN_LIST GI_FUZZ_HARNESSES)
    set(modules "${dir}/modules")
    gi_add_module_copy(${prefix}_host_module OF ucs4le_big5 DIRECTORY "${modules}" TRANSLIT_PATH "${translit}")
    add_library(${prefix}_host STATIC ${CMAKE_SOURCE_DIR}/host/gi_host.cpp)
    target_include_directories(${prefix}_host PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${prefix}_host PRIVATE "GI_HOST_DEFAULT_MODULE_DIR=\"${modules}\"")
    target_link_libraries(${prefix}_host PUBLIC gi_headers ${CMAKE_DL_LIBS})
    target_link_libraries(${prefix}_host_names PUBLIC ${prefix}_host)
    target_link_options(${prefix}_host_names INTERFACE -Wl,--wrap=dlopen)
    target_compile_definitions(${prefix}_host_names PRIVATE "GI_FUZZ_HOST_MODULE_DIR=\"${modules}\"")
    add_dependencies(${prefix}_host_names ${prefix}_host_module)
  endif()
endfunction()
