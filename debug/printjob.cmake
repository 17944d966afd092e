# The print job that advances with the debugger's run loop: plain C++, no Qt.
add_library(print_job STATIC
  ${CMAKE_CURRENT_LIST_DIR}/printjob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printjob.h
)
target_include_directories(print_job PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(print_job PUBLIC plotter_model i8050)
