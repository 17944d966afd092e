# The MCS-48 assembler: encoding, directives, errors, listing, the command
# line, and a cross-check against Debian's d48 disassembler.
if(TARGET asm48lib)
  add_executable(asm48_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/asm48_encode_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/asm48_errors_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/asm48_output_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/asm48_hostile_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/asm48_d48_test.cpp
  )
  target_link_libraries(asm48_tests PRIVATE asm48lib GTest::gtest_main)
  target_compile_definitions(asm48_tests PRIVATE
    ASM48_EXE="$<TARGET_FILE:asm48>"
    ASM48_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_dependencies(asm48_tests asm48)
  gtest_discover_tests(asm48_tests)
endif()
