add_executable(cpu_bench ${CMAKE_CURRENT_LIST_DIR}/cpu_bench.cpp)
target_link_libraries(cpu_bench PRIVATE i8050 plotter_model benchmark::benchmark)
if(TARGET firmware)
  get_target_property(cpu_bench_firmware firmware IMAGE_FILE)
  target_compile_definitions(cpu_bench PRIVATE
    P8050_FIRMWARE="${cpu_bench_firmware}"
    P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  add_dependencies(cpu_bench firmware)
endif()
