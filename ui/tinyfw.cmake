# A tiny firmware (a square, then plotted print bytes) and a print file to try
# the program with: `cmake --build <build> --target run-plotter8050` starts the
# program in <build>/run, which holds pltrom.bin and demo.prn.
set(P8050_RUN_DIR ${CMAKE_BINARY_DIR}/run)

if(COMMAND asm48_image)
  asm48_image(TARGET tinyfw SOURCE tinyfw.asm OUTPUT ${P8050_RUN_DIR}/pltrom.bin
              LISTING ${P8050_RUN_DIR}/tinyfw.lst)
else()
  add_custom_target(tinyfw)
endif()

add_executable(tinyprint tinyprint.cpp)
add_custom_command(
  OUTPUT ${P8050_RUN_DIR}/demo.prn
  COMMAND tinyprint ${P8050_RUN_DIR}/demo.prn
  DEPENDS tinyprint
  COMMENT "Writing the demo print file"
  VERBATIM)
add_custom_target(tinyprint_file ALL DEPENDS ${P8050_RUN_DIR}/demo.prn)

add_custom_target(run-plotter8050
  COMMAND $<TARGET_FILE:plotter8050>
  DEPENDS plotter8050 tinyfw tinyprint_file
  WORKING_DIRECTORY ${P8050_RUN_DIR}
  USES_TERMINAL)

# The demo firmware with its sample print files, once it is part of the tree:
# `cmake --build <build> --target run-plotter8050-demo` starts the program in
# <build>/run-demo with the demo firmware as pltrom.bin and the samples beside it.
if(EXISTS ${PROJECT_SOURCE_DIR}/firmware/CMakeLists.txt)
  set(P8050_DEMO_DIR ${CMAKE_BINARY_DIR}/run-demo)
  file(MAKE_DIRECTORY ${P8050_DEMO_DIR})
  file(GLOB P8050_SAMPLES ${PROJECT_SOURCE_DIR}/samples/*.plt)
  set(copy_samples)
  if(P8050_SAMPLES)
    set(copy_samples COMMAND ${CMAKE_COMMAND} -E copy_if_different ${P8050_SAMPLES} ${P8050_DEMO_DIR})
  endif()
  add_custom_target(run-plotter8050-demo
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_PROPERTY:firmware,IMAGE_FILE> ${P8050_DEMO_DIR}/pltrom.bin
    ${copy_samples}
    COMMAND $<TARGET_FILE:plotter8050>
    DEPENDS plotter8050 firmware
    WORKING_DIRECTORY ${P8050_DEMO_DIR}
    USES_TERMINAL
    VERBATIM)
endif()
