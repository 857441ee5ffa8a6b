# A terminal screen read back from its bytes (for the terminal host's tests),
# and term_png, which turns such a screen (a tmux capture, or the terminal
# host's drawing of a recorded picture) into a PNG.
add_library(mode13_termscreen STATIC ${CMAKE_CURRENT_LIST_DIR}/termshot/screen.cpp)
target_include_directories(mode13_termscreen PUBLIC ${CMAKE_SOURCE_DIR})

if(TARGET mode13_term_logic)
  find_package(PNG REQUIRED)
  add_executable(term_png ${CMAKE_CURRENT_LIST_DIR}/termshot/term_png.cpp)
  target_link_libraries(term_png PRIVATE mode13_termscreen mode13_term_logic mode13_headless PNG::PNG)
endif()
