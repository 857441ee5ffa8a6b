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
target_compile_definitions(mode13-term-installed PRIVATE MODE13_HOST_TERMINAL)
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

# The manual pages are made at build time by help2man from each program's
# own --help and --version, with the sections help does not hold (files,
# exit status, see also) from docs/man/PROGRAM.h2m, so that a page cannot
# say other than its program; build/man holds them.
find_program(MODE13_HELP2MAN help2man)
set(MODE13_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(man_pages)
# help2man reads the synopsis from lines that begin "Usage:" and "or:"; the
# programs say "usage:" and align their further forms, as many tools do, so
# help2man runs each through a script of the program's name that passes its
# --help through cmake/help_usage.awk. A command whose own --help says more
# (fli encode) is given as COMMAND: its help, less its usage lines, follows
# the program's under a heading of its name.
function(mode13_man_page program section)
  set(more "")
  if(ARGN)
    list(GET ARGN 0 command)
    set(more "; printf '\\n%s\\n' '${program} ${command} --help:'; \"$<TARGET_FILE:${program}>\" ${command} --help | sed '1,/^$/d'")
  endif()
  set(page ${MODE13_MAN_DIR}/${program}.${section})
  set(extra ${CMAKE_SOURCE_DIR}/docs/man/${program}.h2m)
  set(awk ${CMAKE_SOURCE_DIR}/cmake/help_usage.awk)
  file(GENERATE OUTPUT ${MODE13_MAN_DIR}/run/${program}
    CONTENT "#!/bin/sh\nif [ \"$1\" = --help ]; then { \"$<TARGET_FILE:${program}>\" --help | awk -f '${awk}'${more}; }; else exec \"$<TARGET_FILE:${program}>\" \"$@\"; fi\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MODE13_MAN_DIR}
    COMMAND ${MODE13_HELP2MAN} --no-info --section=${section} --source=mode13
            --manual=$<IF:$<EQUAL:${section},6>,Games,User\ Commands> --include=${extra}
            --output=${page} ${MODE13_MAN_DIR}/run/${program}
    DEPENDS ${program} ${extra} ${awk} ${MODE13_MAN_DIR}/run/${program}
    COMMENT "Making the manual page ${program}(${section})"
    VERBATIM)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  set(man_pages ${man_pages} ${page} PARENT_SCOPE)
endfunction()
if(MODE13_HELP2MAN)
  mode13_man_page(mode13-record 1)
  mode13_man_page(fli 1 encode)
  mode13_man_page(mode13-term 6)
  if(TARGET fli-play)
    mode13_man_page(fli-play 1)
  endif()
  if(TARGET mode13)
    mode13_man_page(mode13 6)
  endif()
  add_custom_target(man ALL DEPENDS ${man_pages})
else()
  message(WARNING "help2man not found (scripts/install-deps.sh installs it): no manual pages")
  add_custom_target(man)
endif()

# `make uninstall` (or `cmake --build build --target uninstall`): every file
# the last install wrote, as cmake listed them in install_manifest.txt.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake ${CMAKE_BINARY_DIR}/install_manifest.txt
  COMMENT "Removing the installed files"
  VERBATIM)

if(MODE13_WINDOW)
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
