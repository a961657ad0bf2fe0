# Runs `big5bench --quick` and checks that it succeeded and printed its
# header, tables, the -j table and the targets; the numbers themselves are
# not judged. Nor does it name the source tree (SOURCE_DIR) by its absolute
# path: a pasted run names no path of one machine.
execute_process(COMMAND ${BENCH} --quick RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "big5bench --quick failed: ${rc}")
endif()
foreach(want "commit: " "UCS-4LE%BIG5 +kernel chosen: [a-z0-9]+( path)? +static data [0-9.]+ KiB"
             "converter +calls +Mchar/s" "chinese +cache +kernel chosen +one call" "chinese +cache +kernel scalar +one call"
             "chinese +cache +kernel general +4 KiB calls"
             "unmappable 1/50 hex +cache +ICU +4 KiB calls" "ascii +cache +floor pack +floor"
             "chinese +memory +kernel chosen +one call"
             "chinese UTF-8>Big5 +cache +kernel chosen +one call" "catalogues UTF-8>Big5 +cache +ICU +one call"
             "ascii Big5>UTF-8 +cache +iconv +4 KiB calls" "chinese Big5>UCS-4LE +memory +kernel chosen +one call"
             "catalogues Big5>UTF-8 +cache +floor read lookups +floor" "chinese Big5>UCS-4LE +cache +floor stores +floor"
             "-j +threads +GB/s" "floor pack, all cores"
             "UTF-8 > BIG5//TRANSLIT +[0-9.]+ +[0-9.]+ +[0-9.]+" "BIG5 > UTF-8, whole process: iconv\\(1\\) time"
             "target +bound +measured +met" "the modules against the C library's iconv" "4 KiB calls against one call" "memory of each module"
             "UCS-4LE%BIG5: static data of the module, KiB")
  if(NOT out MATCHES "${want}")
    message(FATAL_ERROR "big5bench --quick printed no line matching \"${want}\"")
  endif()
endforeach()
string(FIND "${out}" "${SOURCE_DIR}/" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "big5bench --quick printed the source tree's absolute path ${SOURCE_DIR}")
endif()
