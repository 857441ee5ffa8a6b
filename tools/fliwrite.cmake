# The FLI writer: chunk encoders and file assembly, for the tools that make
# animations and for the tests that make fixtures.
add_library(mode13_fliwrite STATIC ${CMAKE_CURRENT_LIST_DIR}/fliwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flicpack.cpp ${CMAKE_CURRENT_LIST_DIR}/flcwrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flcdelta.cpp)
target_include_directories(mode13_fliwrite PUBLIC ${CMAKE_SOURCE_DIR})
