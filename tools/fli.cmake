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
