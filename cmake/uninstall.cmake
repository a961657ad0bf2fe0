# Removes what the last `cmake --install` of this build wrote: every file
# that install_manifest.txt names (under DESTDIR if set), then the
# directories of ours (those with a component named big5iconv) that are left
# empty. Shared directories (bin/, lib/pkgconfig/, share/man/...) stay.
# Run by the `uninstall` target: cmake --build BUILD --target uninstall.
if(NOT DEFINED MANIFEST)
  message(FATAL_ERROR "uninstall.cmake needs -DMANIFEST=<build>/install_manifest.txt")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} does not exist (no install from this build)")
endif()
file(STRINGS "${MANIFEST}" files)
set(dirs)
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  while(dir MATCHES "/big5iconv(/|$)")
    list(APPEND dirs "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
list(LENGTH files count)
message(STATUS "removed the ${count} files of ${MANIFEST}")
# The deepest first, so that a parent is empty once its children are gone.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(dir IN LISTS dirs)
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    file(REMOVE_RECURSE "${dir}") # empty: only the directory itself goes
  endif()
endforeach()
