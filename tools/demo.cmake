# Converts the sample INPUT (UTF-8) to Big5 in OUTPUT with CONVERTER, and
# shows what came out: the first bytes in hexadecimal and, where the C
# library's iconv command is at hand, the text read back from Big5.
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

find_program(ICONV_COMMAND iconv)
if(ICONV_COMMAND)
  execute_process(COMMAND "${ICONV_COMMAND}" -f BIG5 -t UTF-8 "${OUTPUT}"
                  OUTPUT_VARIABLE back RESULT_VARIABLE status)
  if(status EQUAL 0)
    message(STATUS "Read back from Big5 by the C library's iconv:\n${back}")
  endif()
endif()
