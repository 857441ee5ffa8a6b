# The sprite builder and the three plane images it draws at the data step.
add_executable(make_planes ${CMAKE_CURRENT_SOURCE_DIR}/make_planes.cpp)
target_include_directories(make_planes PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(make_planes PRIVATE mode13_capture)

set(plane_files ${MODE13_DATA_DIR}/plane0.cel ${MODE13_DATA_DIR}/plane1.cel ${MODE13_DATA_DIR}/plane2.cel)
add_custom_command(OUTPUT ${plane_files}
  COMMAND make_planes ${MODE13_DATA_DIR}
  DEPENDS make_planes
  COMMENT "Drawing the plane sprites")
set_property(GLOBAL APPEND PROPERTY MODE13_DATA_FILES ${plane_files})
