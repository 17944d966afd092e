# The layout by includes: no file reaches a layer above its own, and no Qt
# below the windows.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME Layout.NoIncludeReachesALayerAbove
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/layers_test.py ${PROJECT_SOURCE_DIR})
endif()
