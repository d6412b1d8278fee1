# Man pages and bash completion of the tools, generated at build time from the
# built tool's own --help (packaging/cli-docs), so they cannot drift from it.
find_program(Q6_HELP2MAN help2man)
find_package(Python3 QUIET COMPONENTS Interpreter)
if(Q6_HELP2MAN AND Python3_Interpreter_FOUND AND NOT Q6_SANITIZE AND NOT Q6_FUZZ)
  set(q6_manpages_default ON)
else()
  set(q6_manpages_default OFF)
endif()
option(Q6_MANPAGES "Man pages and bash completion of the tools (needs help2man and python3; ON when both are there)"
  ${q6_manpages_default})
if(Q6_PACKAGE AND NOT Q6_MANPAGES)
  message(FATAL_ERROR "Q6_PACKAGE needs Q6_MANPAGES (the tools package carries the man pages)")
endif()
if(Q6_MANPAGES)
  if(NOT Q6_HELP2MAN)
    message(FATAL_ERROR "Q6_MANPAGES needs help2man (scripts/deps package installs it)")
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

# q6_cli_docs(tool COMPONENT c): <tool>.1 into share/man/man1 and the
# completion into share/bash-completion/completions, both in component c.
function(q6_cli_docs tool)
  cmake_parse_arguments(D "" "COMPONENT" "" ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/cli-docs)
  set(gen ${PROJECT_SOURCE_DIR}/packaging/cli-docs)
  add_custom_command(OUTPUT ${out}/${tool}.1.gz ${out}/${tool}.bash
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${Python3_EXECUTABLE} ${gen} $<TARGET_FILE:${tool}> --name ${tool} --version ${PROJECT_VERSION}
      --help2man ${Q6_HELP2MAN} --man ${out}/${tool}.1.gz --completion ${out}/${tool}.bash
    DEPENDS ${tool} ${gen}
    COMMENT "Man page and completion of ${tool}")
  add_custom_target(${tool}_cli_docs ALL DEPENDS ${out}/${tool}.1.gz ${out}/${tool}.bash)
  install(FILES ${out}/${tool}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${D_COMPONENT})
  install(FILES ${out}/${tool}.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME ${tool} COMPONENT ${D_COMPONENT})
endfunction()
