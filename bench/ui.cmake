# The window's costs on Qt's offscreen platform: one RefreshAll, and Run's
# throughput with its refresh every 2048 instructions.
if(TARGET plotter_ui)
  add_executable(ui_bench ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
  target_link_libraries(ui_bench PRIVATE plotter_ui benchmark::benchmark)
endif()
