# Runs `big5bench --quick` and checks that it succeeded and printed its
# tables, the -j table and the targets; the numbers themselves are not judged.
execute_process(COMMAND ${BENCH} --quick RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "big5bench --quick failed: ${rc}")
endif()
foreach(want "converter +calls +Mchar/s" "chinese +cache +kernel chosen +one call" "chinese +cache +kernel scalar +one call"
             "unmappable 1/50 hex +cache +ICU +4 KiB calls" "ascii +cache +floor pack +floor"
             "chinese +memory +kernel chosen +one call" "-j +threads +GB/s" "floor pack, all cores"
             "target +bound +measured +met")
  if(NOT out MATCHES "${want}")
    message(FATAL_ERROR "big5bench --quick printed no line matching \"${want}\"")
  endif()
endforeach()
