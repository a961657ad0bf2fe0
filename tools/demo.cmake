# Converts the sample INPUT (UTF-8) to Big5 in OUTPUT with CONVERTER, and
# shows what came out: the first bytes in hexadecimal, and the text read
# back from Big5 by the same converter.
foreach(var CONVERTER INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "demo.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(
  COMMAND "${CONVERTER}" --verbose -f UTF-8 -t BIG5 -o "${OUTPUT}" "${INPUT}"
  RESULT_VARIABLE status
  ERROR_VARIABLE summary)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the conversion failed (${status}): ${summary}")
endif()
string(STRIP "${summary}" summary)
message(STATUS "${summary}")
message(STATUS "Big5 text written to ${OUTPUT}")

file(READ "${OUTPUT}" head LIMIT 16 HEX)
string(REGEX REPLACE "(..)" "\\1 " head "${head}")
message(STATUS "Its first bytes: ${head}")

execute_process(COMMAND "${CONVERTER}" -f BIG5 -t UTF-8 "${OUTPUT}"
                OUTPUT_VARIABLE back ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "reading the Big5 text back failed (${status}): ${error}")
endif()
file(READ "${INPUT}" original)
if(NOT back STREQUAL original)
  message(FATAL_ERROR "the Big5 text read back differs from ${INPUT}")
endif()
message(STATUS "Read back from Big5 by big5conv -f BIG5 -t UTF-8, the same as ${INPUT}:\n${back}")
