# The opcode map: the CPU's handlers, the disassembler's tables and the
# assembler's forms against one list of undefined opcodes.
add_executable(opcode_map_test ${CMAKE_CURRENT_LIST_DIR}/opcode_map_test.cpp ${CMAKE_CURRENT_LIST_DIR}/opcodes.h)
target_link_libraries(opcode_map_test PRIVATE i8050 dasm48 asm48lib debug_engine GTest::gtest_main)
gtest_discover_tests(opcode_map_test)
