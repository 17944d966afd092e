# The runner's profile and coverage files, read back by callgrind_annotate
# and genhtml (Debian's valgrind and lcov, installed by scripts/deps.sh).
if(TARGET plotter8050-run AND TARGET asm48)
  add_test(NAME ProfileTools.FilesReadBackByTheirTools
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/profile_tools_test.sh
            $<TARGET_FILE:plotter8050-run> $<TARGET_FILE:asm48> ${CMAKE_BINARY_DIR}/run
            ${PROJECT_SOURCE_DIR}/samples)
endif()
