# The runner's serial line and network port with real clients: gnuplot's hpgl
# terminal, pyserial (Debian's python3-serial, hence Debian's own python3) and
# plain sockets; and CUPS printing to both through its own cupsd.
if(TARGET plotter8050-run AND TARGET firmware)
  get_target_property(hostline_firmware firmware IMAGE_FILE)
  find_program(P8050_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  add_test(NAME HostLine.RealClients
    COMMAND ${P8050_DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/hostline_clients_test.py
            $<TARGET_FILE:plotter8050-run> ${hostline_firmware} ${PROJECT_SOURCE_DIR}/samples)
endif()
if(TARGET plotter8050-run AND TARGET firmware)
  add_test(NAME HostLine.Cups
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hostline_cups_test.sh
            $<TARGET_FILE:plotter8050-run> ${hostline_firmware} ${PROJECT_SOURCE_DIR}/samples)
endif()
