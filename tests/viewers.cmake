# The runner's PNG, SVG and CSV files as other programs read them: ImageMagick
# and librsvg (skipped where they are missing).
if(TARGET firmware AND TARGET plotter8050-run)
  find_package(Qt6 QUIET COMPONENTS Gui)
  if(Qt6Gui_FOUND)
    get_target_property(viewers_firmware firmware IMAGE_FILE)
    add_executable(viewers_test ${CMAKE_CURRENT_LIST_DIR}/viewers_test.cpp)
    target_link_libraries(viewers_test PRIVATE Qt6::Gui GTest::gtest_main)
    target_compile_definitions(viewers_test PRIVATE
      P8050_RUNNER="$<TARGET_FILE:plotter8050-run>"
      P8050_FIRMWARE="${viewers_firmware}"
      P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
    add_dependencies(viewers_test firmware plotter8050-run)
    gtest_discover_tests(viewers_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endif()
