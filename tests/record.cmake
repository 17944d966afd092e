# The record of what the pen did, in process and through the runner's files.
if(TARGET firmware AND TARGET plotter8050-run)
  get_target_property(record_firmware firmware IMAGE_FILE)
  add_executable(record_test ${CMAKE_CURRENT_LIST_DIR}/record_test.cpp)
  target_link_libraries(record_test PRIVATE i8050 plotter_model GTest::gtest_main)
  target_compile_definitions(record_test PRIVATE
    P8050_RUNNER="$<TARGET_FILE:plotter8050-run>"
    P8050_FIRMWARE="${record_firmware}"
    P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  add_dependencies(record_test firmware plotter8050-run)
  gtest_discover_tests(record_test)
endif()
