# Checks whether MODULE holds what PATTERN names (the kernels of its pair,
# an encoding): some symbol matches when EXPECT is ON, none when OFF. The
# differential tests compare a module with its general path only; this keeps
# them from comparing two general paths.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
if(listing MATCHES "${PATTERN}")
  set(found ON)
else()
  set(found OFF)
endif()
if(NOT found STREQUAL EXPECT)
  message(FATAL_ERROR "${MODULE}: symbols matching ${PATTERN} present: ${found}, expected ${EXPECT}")
endif()
message(STATUS "symbols matching ${PATTERN} present: ${found} (${MODULE})")
