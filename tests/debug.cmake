# The debugger engine in process: symbols, expressions, machine time,
# breakpoints and watchpoints, over and out, history, saved states; and the
# runner's command options as scripts use them.
add_executable(debug_tests
  ${CMAKE_CURRENT_LIST_DIR}/debug_engine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_fields_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_history_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debuginfo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_source_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_profile_test.cpp)
target_link_libraries(debug_tests PRIVATE debug_engine asm48lib GTest::gtest_main)
target_compile_definitions(debug_tests PRIVATE
  P8050_FIRMWARE="$<TARGET_PROPERTY:firmware,IMAGE_FILE>"
  P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
add_dependencies(debug_tests firmware)
gtest_discover_tests(debug_tests)

if(TARGET plotter8050-run)
  add_executable(debug_runner_test ${CMAKE_CURRENT_LIST_DIR}/debug_runner_test.cpp)
  target_link_libraries(debug_runner_test PRIVATE GTest::gtest_main)
  target_include_directories(debug_runner_test PRIVATE ${PROJECT_SOURCE_DIR}/cpu)
  target_compile_definitions(debug_runner_test PRIVATE
    P8050_RUNNER="$<TARGET_FILE:plotter8050-run>"
    P8050_FIRMWARE="$<TARGET_PROPERTY:firmware,IMAGE_FILE>"
    P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  add_dependencies(debug_runner_test plotter8050-run firmware)
  gtest_discover_tests(debug_runner_test)
endif()
