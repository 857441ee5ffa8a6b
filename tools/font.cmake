# terra.dat: the caption's font, learnt from Unifont's glyphs (Debian package
# unifont). The builder shares the demo's own syllable rules, so it links the
# core and the headless host beneath it.
set(MODE13_UNIFONT_HEX /usr/share/unifont/unifont.hex CACHE FILEPATH "Unifont's glyphs in hex form")
add_executable(make_font ${CMAKE_CURRENT_SOURCE_DIR}/make_font.cpp)
target_link_libraries(make_font PRIVATE mode13_core mode13_headless)
add_custom_command(OUTPUT ${MODE13_DATA_DIR}/terra.dat
  COMMAND make_font ${MODE13_UNIFONT_HEX} ${MODE13_DATA_DIR}/terra.dat
  DEPENDS make_font ${MODE13_UNIFONT_HEX}
  COMMENT "Learning terra.dat from Unifont"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY MODE13_DATA_FILES ${MODE13_DATA_DIR}/terra.dat)

# The picture of the font in docs/, drawn by the demo's own code. It is made
# on request: cmake --build build --target font_specimen_png
add_executable(font_specimen ${CMAKE_CURRENT_SOURCE_DIR}/font_specimen.cpp)
target_link_libraries(font_specimen PRIVATE mode13_core mode13_headless mode13_capture)
add_custom_target(font_specimen_png
  COMMAND font_specimen ${MODE13_UNIFONT_HEX} ${MODE13_DATA_DIR}/terra.dat ${CMAKE_SOURCE_DIR}/docs/font-specimen.png
  DEPENDS data
  COMMENT "Drawing docs/font-specimen.png"
  VERBATIM)
