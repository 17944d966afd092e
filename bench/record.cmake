if(TARGET firmware)
  get_target_property(record_bench_firmware firmware IMAGE_FILE)
  add_executable(record_bench ${CMAKE_CURRENT_LIST_DIR}/record_bench.cpp)
  target_link_libraries(record_bench PRIVATE i8050 plotter_model benchmark::benchmark)
  target_compile_definitions(record_bench PRIVATE
    P8050_FIRMWARE="${record_bench_firmware}"
    P8050_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
  add_dependencies(record_bench firmware)
endif()
