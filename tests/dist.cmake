# What the package ships beside the programs: each program's --version, and
# a man page that names every option its --help names.
add_executable(dist_test ${CMAKE_CURRENT_LIST_DIR}/dist_test.cpp)
target_link_libraries(dist_test PRIVATE GTest::gtest_main)
set(dist_programs "{\"plotter8050-run\", \"$<TARGET_FILE:plotter8050-run>\"}, {\"asm48\", \"$<TARGET_FILE:asm48>\"}")
string(APPEND dist_programs ", {\"plotter8050-dap\", \"$<TARGET_FILE:plotter8050-dap>\"}")
add_dependencies(dist_test plotter8050-run asm48 plotter8050-dap)
if(TARGET plotter8050)
  string(APPEND dist_programs ", {\"plotter8050\", \"$<TARGET_FILE:plotter8050>\"}")
  add_dependencies(dist_test plotter8050)
endif()
target_compile_definitions(dist_test PRIVATE
  P8050_DIST_PROGRAMS=${dist_programs}
  P8050_PROJECT_VERSION="${PROJECT_VERSION}"
  P8050_MAN_DIR="${PROJECT_SOURCE_DIR}/dist/man")
gtest_discover_tests(dist_test)
