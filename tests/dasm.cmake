add_executable(dasm48_test ${CMAKE_CURRENT_LIST_DIR}/dasm48_test.cpp)
target_link_libraries(dasm48_test PRIVATE dasm48 GTest::gtest_main)
gtest_discover_tests(dasm48_test)
