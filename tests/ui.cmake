# The windows on Qt's offscreen platform.
if(TARGET plotter_window)
  # The paper and host-link windows link without the main window.
  add_executable(ui_windows_alone_test ${CMAKE_CURRENT_LIST_DIR}/ui_windows_alone_test.cpp)
  target_link_libraries(ui_windows_alone_test PRIVATE plotter_window GTest::gtest)
  gtest_discover_tests(ui_windows_alone_test
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 30)
endif()
if(TARGET plotter_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(ui_tests
    ${CMAKE_CURRENT_LIST_DIR}/ui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_debugger_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_hostlink_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_paper_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_printjob_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_profile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_source_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_tools_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_userfolder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_fixture.h
  )
  target_link_libraries(ui_tests PRIVATE plotter_ui asm48lib Qt6::Test GTest::gtest)
  target_compile_definitions(ui_tests PRIVATE P8050_PROGRAM="$<TARGET_FILE:plotter8050>"
    P8050_FIRMWARE="$<TARGET_PROPERTY:firmware,IMAGE_FILE>")
  add_dependencies(ui_tests plotter8050 firmware)
  gtest_discover_tests(ui_tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 30)
endif()
