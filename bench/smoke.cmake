# Runs `big5bench --quick` and checks that it succeeded and printed both
# tables; the numbers themselves are not judged.
execute_process(COMMAND ${BENCH} --quick RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "big5bench --quick failed: ${rc}")
endif()
foreach(want "converter +calls +Mchar/s" "chinese +module +one call" "unmappable 1/50 hex +ICU +4 KiB calls"
             "ascii +memcpy +floor" "^.*target +measured")
  if(NOT out MATCHES "${want}")
    message(FATAL_ERROR "big5bench --quick printed no line matching \"${want}\"")
  endif()
endforeach()
