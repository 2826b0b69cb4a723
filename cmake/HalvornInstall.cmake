# The installed layout (bin/, lib/halvorn-device/, share/halvorn-device/,
# share/man/) and one-line joining for every target that ships:
#
#   halvorn_install_program(<target> MAN <page.1>)   an executable on the PATH
#                                                    with its man page
#   halvorn_install_library(<target>)                a library the programs load
#                                                    from lib/halvorn-device/
#
# The Debian package is made from the same install (packaging/), so a target
# joined here is in the package too; add its files to
# packaging/expected-files.txt, which the package tier compares with.

set(HALVORN_INSTALL_DATA_DIR share/halvorn-device)
set(HALVORN_INSTALL_LIBRARY_DIR lib/halvorn-device)
set(HALVORN_INSTALL_MAN_DIR share/man)

find_program(HALVORN_GZIP gzip REQUIRED)

# Everything the install takes from the build: scripts/package builds this
# and no more.
add_custom_target(halvorn_package_contents)

# Man pages go in compressed, as Debian wants them; -n keeps the file the
# same from build to build.
function(halvorn_install_man page)
  get_filename_component(_name ${page} NAME)
  string(REGEX MATCH "[0-9]$" _section ${_name})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${_name}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${HALVORN_GZIP} -9n -c ${page} > ${_out}
    DEPENDS ${page} VERBATIM)
  add_custom_target(man_${_name} ALL DEPENDS ${_out})
  add_dependencies(halvorn_package_contents man_${_name})
  install(FILES ${_out} DESTINATION ${HALVORN_INSTALL_MAN_DIR}/man${_section})
endfunction()

function(halvorn_install_program target)
  cmake_parse_arguments(P "" "MAN" "" ${ARGN})
  if(NOT P_MAN)
    message(FATAL_ERROR "halvorn_install_program(${target}): an installed program needs a MAN page")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  add_dependencies(halvorn_package_contents ${target})
  halvorn_install_man(${P_MAN})
endfunction()

function(halvorn_install_library target)
  install(TARGETS ${target} LIBRARY DESTINATION ${HALVORN_INSTALL_LIBRARY_DIR})
  add_dependencies(halvorn_package_contents ${target})
endfunction()

# A bash completion, where bash-completion looks for it on demand.
function(halvorn_install_completion file command)
  install(FILES ${file} DESTINATION share/bash-completion/completions RENAME ${command})
endfunction()
