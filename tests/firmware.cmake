# The demo firmware, plotted through the headless runner and compared with the
# reference pictures in reference/; two checks run the core in process.
if(TARGET firmware AND TARGET plotter8050-run)
  find_package(Qt6 QUIET COMPONENTS Gui)
  if(Qt6Gui_FOUND)
    get_target_property(firmware_image firmware IMAGE_FILE)
    get_target_property(firmware_symbols firmware SYMBOL_FILE)
    add_executable(firmware_test ${CMAKE_CURRENT_LIST_DIR}/firmware_test.cpp)
    target_link_libraries(firmware_test PRIVATE i8050 plotter_model dasm48 Qt6::Gui GTest::gtest_main)
    target_compile_definitions(firmware_test PRIVATE
      P8050_RUNNER="$<TARGET_FILE:plotter8050-run>"
      P8050_FIRMWARE="${firmware_image}"
      P8050_FIRMWARE_SYMBOLS="${firmware_symbols}"
      P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples"
      P8050_REFERENCE="${CMAKE_CURRENT_LIST_DIR}/reference")
    add_dependencies(firmware_test firmware plotter8050-run)
    gtest_discover_tests(firmware_test)
  endif()
endif()
