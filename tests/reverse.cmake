# Running backwards and asking who wrote a value: on byte fixtures with an
# interrupt, and on the demo firmware printing a sample through the debugger.
if(TARGET firmware)
  get_target_property(firmware_image firmware IMAGE_FILE)
  get_filename_component(firmware_dir ${firmware_image} DIRECTORY)
  add_executable(reverse_test ${CMAKE_CURRENT_LIST_DIR}/debug_reverse_test.cpp)
  target_link_libraries(reverse_test PRIVATE debug_engine GTest::gtest_main)
  target_compile_definitions(reverse_test PRIVATE
    P8050_FIRMWARE="${firmware_image}"
    P8050_SYMBOLS="${firmware_dir}/demo.sym"
    P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  add_dependencies(reverse_test firmware)
  gtest_discover_tests(reverse_test)
endif()
