# The print job, in process: against the Open+Print feed on small fixtures
# and on the demo firmware's samples; and in the debugger, through the
# command language.
if(TARGET firmware)
  get_target_property(firmware_image firmware IMAGE_FILE)
  get_filename_component(firmware_dir ${firmware_image} DIRECTORY)
  add_executable(printjob_test
    ${CMAKE_CURRENT_LIST_DIR}/printjob_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debug_printjob_test.cpp)
  target_link_libraries(printjob_test PRIVATE debug_engine GTest::gtest_main)
  target_compile_definitions(printjob_test PRIVATE
    P8050_FIRMWARE="${firmware_image}"
    P8050_SYMBOLS="${firmware_dir}/demo.sym"
    P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  add_dependencies(printjob_test firmware)
  gtest_discover_tests(printjob_test)
endif()
