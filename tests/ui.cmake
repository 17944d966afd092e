# The windows on Qt's offscreen platform. Qt and fontconfig keep caches for
# the life of the process, which LeakSanitizer would report as leaks.
if(TARGET plotter_ui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(ui_tests
    ${CMAKE_CURRENT_LIST_DIR}/ui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_debugger_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_hostlink_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_fixture.h
  )
  target_link_libraries(ui_tests PRIVATE plotter_ui Qt6::Test GTest::gtest)
  gtest_discover_tests(ui_tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    DISCOVERY_TIMEOUT 30)
endif()
