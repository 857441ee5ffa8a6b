# The scene builder and the data step that makes the two animations.
set(scene_dir ${CMAKE_CURRENT_LIST_DIR}/scenes)
add_executable(make_scenes
  ${scene_dir}/make_scenes.cpp ${scene_dir}/scene.cpp ${scene_dir}/orbit.cpp
  ${scene_dir}/orbit_bodies.cpp ${scene_dir}/earth.cpp ${scene_dir}/earth_map.cpp)
target_include_directories(make_scenes PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(make_scenes PRIVATE mode13_fliwrite mode13_capture)
# The same bytes on every machine: no fused multiply-add on one and not on
# another, and full optimisation whatever the build type, for a quick step.
target_compile_options(make_scenes PRIVATE -ffp-contract=off -fno-fast-math -O2)
set_source_files_properties(${scene_dir}/earth_map.cpp PROPERTIES COMPILE_OPTIONS "-w")

set(MODE13_EARTH_DAY /usr/share/xplanet/images/earth.jpg)
set(MODE13_EARTH_NIGHT /usr/share/xplanet/images/night.jpg)
add_custom_command(
  OUTPUT ${MODE13_DATA_DIR}/orbit.fli ${MODE13_DATA_DIR}/earth.fli
  COMMAND make_scenes --day ${MODE13_EARTH_DAY} --night ${MODE13_EARTH_NIGHT} -o ${MODE13_DATA_DIR}
  DEPENDS make_scenes ${MODE13_EARTH_DAY} ${MODE13_EARTH_NIGHT}
  COMMENT "Rendering orbit.fli and earth.fli"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY MODE13_DATA_FILES ${MODE13_DATA_DIR}/orbit.fli ${MODE13_DATA_DIR}/earth.fli)

# The contact sheets in docs/, made from the player's own pictures; run by
# hand after changing a scene: cmake --build build --target contact_sheets
add_custom_target(contact_sheets
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/contact_sheets.sh $<TARGET_FILE:fli> ${MODE13_DATA_DIR}
          ${CMAKE_SOURCE_DIR}/docs
  DEPENDS fli data
  VERBATIM)
