# Installation: `cmake --install build --prefix PREFIX` (or `make install
# PREFIX=...`) puts the programs in PREFIX/bin, the manual pages in
# PREFIX/share/man, the six data files in PREFIX/share/mode13, and a desktop
# entry with its icon for mode13.
#
# The installed mode13 and mode13-record find their data wherever they are
# started: they are built a second time knowing the way from their own folder
# to the data folder (bin -> ../share/mode13), which holds for any prefix.
# The build-tree programs keep the current folder.
include(GNUInstallDirs)
set(MODE13_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/mode13)
file(RELATIVE_PATH MODE13_BIN_TO_DATA /${CMAKE_INSTALL_BINDIR} /${MODE13_INSTALL_DATA})
set(installed_dir ${CMAKE_BINARY_DIR}/installed)

add_executable(mode13-record-installed tools/record/mode13_record.cpp tools/record/record_options.cpp run/args.cpp)
target_link_libraries(mode13-record-installed PRIVATE mode13_core mode13_headless mode13_media mode13_toolsupport)
add_executable(mode13-term-installed tools/mode13_term.cpp run/args.cpp)
target_link_libraries(mode13-term-installed PRIVATE mode13_core mode13_term)
set(installed_programs mode13-record-installed mode13-term-installed)
if(MODE13_WINDOW)
  add_executable(mode13-installed run/main.cpp run/args.cpp)
  target_link_libraries(mode13-installed PRIVATE mode13_core mode13_sdl)
  list(APPEND installed_programs mode13-installed)
endif()
foreach(program ${installed_programs})
  string(REPLACE "-installed" "" name ${program})
  set_target_properties(${program} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${installed_dir})
  target_compile_definitions(${program} PRIVATE MODE13_DATA_FROM_BIN="${MODE13_BIN_TO_DATA}")
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(TARGETS fli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# fli runs fli-play from its own folder for `fli play`.
if(TARGET fli-play)
  install(TARGETS fli-play RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${MODE13_DATA_DIR}/terra.dat ${MODE13_DATA_DIR}/plane0.cel ${MODE13_DATA_DIR}/plane1.cel
              ${MODE13_DATA_DIR}/plane2.cel ${MODE13_DATA_DIR}/orbit.fli ${MODE13_DATA_DIR}/earth.fli
        DESTINATION ${MODE13_INSTALL_DATA})
# Which licences the data files carry from their sources, beside them.
install(FILES docs/DATA-LICENSES DESTINATION ${MODE13_INSTALL_DATA})
install(FILES docs/man/mode13-record.1 docs/man/fli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(MODE13_WINDOW)
  install(FILES docs/man/mode13.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  # The icon: a square of pass 100 as the demo presents it (make_icon is
  # built with the other data makers in tools/data).
  add_custom_command(OUTPUT ${installed_dir}/mode13.png
    COMMAND make_icon ${MODE13_DATA_DIR} ${installed_dir}/mode13.png
    DEPENDS make_icon data
    COMMENT "Drawing the desktop icon"
    VERBATIM)
  add_custom_target(icon ALL DEPENDS ${installed_dir}/mode13.png)
  install(FILES ${installed_dir}/mode13.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/192x192/apps)
  install(FILES docs/mode13.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
