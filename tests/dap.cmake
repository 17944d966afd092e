# plotter8050-dap driven by Microsoft's DAP test client (@vscode/debugadapter-
# testsupport, installed into tests/dap/node_modules by scripts/node-deps.sh,
# which the test command runs) on the demo firmware and a small fixture.
if(TARGET plotter8050-dap AND TARGET asm48)
  asm48_image(
    TARGET dap_fixture
    SOURCE dap/fixture.asm
    OUTPUT dap/fixture.bin
    SYMBOLS dap/fixture.sym
    DEBUG dap/fixture.dbg)
  find_program(P8050_NODE NAMES node nodejs)
  if(P8050_NODE)
    add_test(NAME dap_client
      COMMAND ${CMAKE_COMMAND} -E env
        P8050_DAP=$<TARGET_FILE:plotter8050-dap>
        P8050_DEMO_DIR=${CMAKE_BINARY_DIR}/run
        P8050_FIXTURE=${CMAKE_CURRENT_BINARY_DIR}/dap/fixture.bin
        ${CMAKE_CURRENT_SOURCE_DIR}/dap/run.sh ${P8050_NODE}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/dap)
    # Without the test client installed the test says so and is skipped.
    set_tests_properties(dap_client PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
  endif()
endif()
