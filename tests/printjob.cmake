# The print job, in process, against the Open+Print feed on small fixtures
# and on the demo firmware's samples.
if(TARGET print_job AND TARGET firmware)
  get_target_property(firmware_image firmware IMAGE_FILE)
  add_executable(printjob_test ${CMAKE_CURRENT_LIST_DIR}/printjob_test.cpp)
  target_link_libraries(printjob_test PRIVATE print_job plotter_model i8050 GTest::gtest_main)
  target_compile_definitions(printjob_test PRIVATE
    P8050_FIRMWARE="${firmware_image}"
    P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  add_dependencies(printjob_test firmware)
  gtest_discover_tests(printjob_test)
endif()
