# The platform layer: reading and writing files with the platform's texts.
add_executable(platform_tests ${CMAKE_CURRENT_LIST_DIR}/platform_test.cpp)
target_link_libraries(platform_tests PRIVATE base GTest::gtest_main)
gtest_discover_tests(platform_tests)
