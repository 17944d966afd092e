if(TARGET plotter8050-run)
  add_executable(runner_test ${CMAKE_CURRENT_LIST_DIR}/runner_test.cpp)
  target_link_libraries(runner_test PRIVATE GTest::gtest_main)
  target_include_directories(runner_test PRIVATE ${PROJECT_SOURCE_DIR}/cpu)
  target_compile_definitions(runner_test PRIVATE P8050_RUNNER="$<TARGET_FILE:plotter8050-run>")
  add_dependencies(runner_test plotter8050-run)
  # The PNG check reads the image back with QImage when Qt is at hand.
  find_package(Qt6 QUIET COMPONENTS Gui)
  if(Qt6Gui_FOUND)
    target_link_libraries(runner_test PRIVATE Qt6::Gui)
    target_compile_definitions(runner_test PRIVATE P8050_TEST_QIMAGE)
  endif()
  gtest_discover_tests(runner_test)

  add_executable(runner_trace_test ${CMAKE_CURRENT_LIST_DIR}/runner_trace_test.cpp
                                   ${PROJECT_SOURCE_DIR}/tools/runner/trace.cpp)
  target_link_libraries(runner_trace_test PRIVATE i8050 plotter_model GTest::gtest_main)
  gtest_discover_tests(runner_trace_test)
endif()
