# What `cmake --install` puts under the prefix, LIBDIR being
# CMAKE_INSTALL_LIBDIR (lib, lib64, lib/x86_64-linux-gnu ...):
#   LIBDIR/big5iconv/modules/UCS-4LE%BIG5.so     the modules (the host layer's default directory),
#                            BIG5%UCS-4LE.so     one for each pair
#                            BIG5%UTF-8.so
#                            UTF-8%BIG5.so
#                            ...%BIG5-HKSCS.so, BIG5-HKSCS%...
#                            ...%CP950.so, CP950%...
#   LIBDIR/big5iconv/translit/cjkv_translit.so.1 the transliteration module, which the module's
#                                                engine loads from beside its own directory
#   LIBDIR/libgi_host.so*                        the host library
#   LIBDIR/libgeneric_iconv_engine.a             the engine, for module authors
#   include/big5iconv/...                        the public headers
#   bin/big5conv                                 the command-line converter
#   share/man/man1, man3                         the manual pages
#   LIBDIR/pkgconfig/*.pc, LIBDIR/cmake/big5iconv/ for consumers
# Nothing outside the prefix, whatever it is, so that anyone may install
# where they can write; the one exception is a build configured with a fixed
# GI_TRANSLIT_PATH, whose transliteration module goes to that path. Every
# installed file finds the others relative to itself, so the tree can be
# moved.

include(CMakePackageConfigHelpers)

set(GI_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/big5iconv/modules")

# Every module of a pair, as module/CMakeLists.txt adds them (gi_add_pair).
get_property(pair_modules GLOBAL PROPERTY GI_PAIR_MODULES)
foreach(module IN LISTS pair_modules)
  gi_install_module(${module} DESTINATION "${GI_MODULE_INSTALL_DIR}")
endforeach()

# The transliteration module: beside the module directory, as in the build
# tree (generic_iconv/translit_locate.cpp), or at the fixed path the engine
# was built with.
if(GI_TRANSLIT_PATH)
  get_filename_component(translit_dir "${GI_TRANSLIT_PATH}" DIRECTORY)
  get_filename_component(translit_name "${GI_TRANSLIT_PATH}" NAME)
  install(PROGRAMS $<TARGET_FILE:cjkv_translit> DESTINATION "${translit_dir}" RENAME "${translit_name}")
else()
  install(TARGETS cjkv_translit LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/big5iconv/translit")
endif()

# The installed host library looks for modules where they are installed; the
# build tree's copy keeps looking in the build tree. Like the converter below
# it is a copy built for the installation, so nothing the build tree runs is
# changed by an install.
add_library(gi_host_installed SHARED ${CMAKE_SOURCE_DIR}/host/gi_host.cpp)
target_include_directories(gi_host_installed PUBLIC
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/big5iconv>)
target_link_libraries(gi_host_installed PRIVATE ${CMAKE_DL_LIBS})
gi_bind_own_symbols(gi_host_installed)
target_compile_definitions(gi_host_installed PRIVATE "GI_HOST_MODULE_DIR_BESIDE_LIBRARY=\"big5iconv/modules\"")
set_target_properties(gi_host_installed PROPERTIES
  OUTPUT_NAME gi_host EXPORT_NAME gi_host VERSION ${PROJECT_VERSION} SOVERSION 0
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/for-install")

set_target_properties(generic_iconv_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(gi_headers PROPERTIES EXPORT_NAME headers)
install(TARGETS gi_host_installed generic_iconv_engine gi_headers EXPORT big5iconvTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")

# The installed converter finds the installed host library from its own
# directory. It is a copy linked with that run path at once: CMake rewrites
# a run path at install time in place, in room it leaves in the build tree's
# copy as empty elements, which the loader reads as the current directory.
if(TARGET big5conv)
  file(RELATIVE_PATH bin_to_lib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  gi_add_big5conv(big5conv_installed)
  set_target_properties(big5conv_installed PROPERTIES
    OUTPUT_NAME big5conv RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/for-install"
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  install(TARGETS big5conv_installed RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

set(GI_PUBLIC_HEADERS
  generic_iconv/generic_iconv.h generic_iconv/iconv_common.h generic_iconv/accelerator.h
  generic_iconv/gi_assert.h
  encodings/UCS-4.h encodings/BIG5.h encodings/BIG5-HKSCS.h encodings/CP950.h encodings/encoding_common.h
  encodings/big5/zh_TW.BIG5.h module/zh_TW.BIG5.h
  host/gi_host.h host/gi_host.hpp)
foreach(header IN LISTS GI_PUBLIC_HEADERS)
  get_filename_component(dir "${header}" DIRECTORY)
  install(FILES "${CMAKE_SOURCE_DIR}/${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/big5iconv/${dir}")
endforeach()

foreach(page big5conv.1 gi_host.3)
  if(EXISTS "${CMAKE_SOURCE_DIR}/man/${page}")
    string(REGEX REPLACE ".*\\." "" section "${page}")
    install(FILES "${CMAKE_SOURCE_DIR}/man/${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
  endif()
endforeach()

install(EXPORT big5iconvTargets NAMESPACE big5iconv:: DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/big5iconv")
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/templates/big5iconvConfig.cmake.in
  "${CMAKE_BINARY_DIR}/big5iconvConfig.cmake"
  INSTALL_DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/big5iconv"
  PATH_VARS GI_MODULE_INSTALL_DIR)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/big5iconvConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/big5iconvConfig.cmake" "${CMAKE_BINARY_DIR}/big5iconvConfigVersion.cmake"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/big5iconv")

# The pkg-config files find the installation from their own directory
# (LIBDIR/pkgconfig), however many levels LIBDIR has, so that they stay right
# under any prefix and where the tree is moved; a LIBDIR or include directory
# configured as an absolute path stays absolute.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(GI_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(GI_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(GI_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(GI_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/templates/big5iconv.pc.in "${CMAKE_BINARY_DIR}/big5iconv.pc" @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/templates/generic-iconv-engine.pc.in
  "${CMAKE_BINARY_DIR}/generic-iconv-engine.pc" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/big5iconv.pc" "${CMAKE_BINARY_DIR}/generic-iconv-engine.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# cmake --build BUILD --target uninstall: removes what the last install of
# this build wrote (cmake/uninstall.cmake).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the files of the last install"
  VERBATIM)
