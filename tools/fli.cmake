# `fli`: info, decode and encode of FLI files. decode runs the player's own
# code on the headless host, so what it writes is what the demo shows.
find_package(PNG REQUIRED)
add_executable(fli
  ${CMAKE_CURRENT_LIST_DIR}/fli_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fli_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flic_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_out.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fli_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fli_encode.cpp)
target_link_libraries(fli PRIVATE mode13_core mode13_headless mode13_capture mode13_fliwrite PNG::PNG)
# `fli play` is a window of its own on SDL2, with the window host's
# scaling; without the window host the command says it was not built.
if(TARGET mode13_sdl_logic)
  target_sources(fli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fli_play.cpp)
  target_link_libraries(fli PRIVATE mode13_sdl_logic)
  target_compile_definitions(fli PRIVATE MODE13_FLI_PLAY=1)
endif()
