if(TARGET plotter8050-run)
  add_executable(runner_bench ${CMAKE_CURRENT_LIST_DIR}/runner_bench.cpp)
  # The core only for the loop image's size (bench_images.h).
  target_link_libraries(runner_bench PRIVATE i8050 benchmark::benchmark_main)
  target_compile_definitions(runner_bench PRIVATE P8050_RUNNER="$<TARGET_FILE:plotter8050-run>")
  add_dependencies(runner_bench plotter8050-run)
endif()
