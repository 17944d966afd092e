# A tiny firmware and print file for trying the program before the real
# firmware exists: `cmake --build <build> --target run-plotter8050` starts the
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
