add_executable(cpu_tests
  ${CMAKE_CURRENT_LIST_DIR}/cpu_core_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu_ops_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plotter_test.cpp
)
target_link_libraries(cpu_tests PRIVATE i8050 plotter_model GTest::gtest_main)
gtest_discover_tests(cpu_tests)
