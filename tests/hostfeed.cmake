add_executable(hostfeed_test ${CMAKE_CURRENT_LIST_DIR}/hostfeed_test.cpp)
target_link_libraries(hostfeed_test PRIVATE plotter_model i8050 GTest::gtest_main)
gtest_discover_tests(hostfeed_test)
