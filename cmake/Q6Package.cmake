# Debian packages, one per install component (cmake/Q6Install.cmake):
#   cmake -B build-package -G Ninja -DQ6_PACKAGE=ON && cmake --build build-package
#   cd build-package && cpack -G DEB        (scripts/package does all of it)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME q6aft)
set(CPACK_PACKAGE_VENDOR "The Q6Aft developers")
set(Q6_MAINTAINER "The Q6Aft developers <q6aft@example.org>" CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${Q6_MAINTAINER}")
# Native version: exactly what the tools print with --version.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_SET_DESTDIR ON)  # install rules see the prefix /usr, not the staging folder
set(CPACK_COMPONENTS_ALL runtime tools dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The tools link libraries of q6aft-runtime: dpkg-shlibdeps finds them in the
# build tree (the dependency itself comes from the component's DEPENDS).
get_property(q6_shipped GLOBAL PROPERTY Q6_SHIPPED_LIBRARIES)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "")
foreach(t ${q6_shipped})
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    get_target_property(dir ${t} BINARY_DIR)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${dir})
  endif()
endforeach()

set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "order processing for window manufacturers: shared libraries
The order-processing module of a business suite for window manufacturers
(libQ6Aft32U, 99 operations: order management, document records, delivery
dates and capacity, plane geometry and area calculation, per-user settings,
document currency), the runtime library beneath it (libPevra32U), the record
manager on SQLite files or a PostgreSQL server (librecman) and the reference
host (libQ6Host).")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME q6aft-runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The ldconfig trigger; cpack adds postinst/postrm calling ldconfig besides
# (lintian: maintscript-calls-ldconfig), which it offers no way to leave out.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/runtime/triggers)

set(CPACK_COMPONENT_TOOLS_DESCRIPTION "order processing for window manufacturers: command-line tools
q6aft runs the order-processing module on an installation from the command
line: installations on folders or a server, documents, capture into the order
management, lists, adoption, partial invoices, dunning, delivery dates and the
booking run, the capacity transfer, settings, currencies and the area of
shaped elements, with a demo installation. rmutil inspects, dumps, saves,
loads, checks and migrates record-manager files.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME q6aft-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)

set(CPACK_COMPONENT_DEV_DESCRIPTION "order processing for window manufacturers: development files
Headers, the unversioned library links, the CMake package (find_package(Q6Aft))
and the pkg-config file (q6aft) for building a host application against the
order-processing module, its runtime library, record manager and reference
host.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME q6aft-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)

# Each package carries the copyright file and the changelog.
set(q6_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog OUTPUT_FILE ${q6_changelog}
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/changelog)
foreach(c runtime tools dev)
  string(TOUPPER ${c} C)
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${C}_PACKAGE_NAME})
  install(FILES packaging/copyright ${q6_changelog} DESTINATION ${doc} COMPONENT ${c})
endforeach()

# The changelog's newest entry is this version.
file(STRINGS packaging/changelog q6_changelog_head LIMIT_COUNT 1)
if(NOT q6_changelog_head MATCHES "^q6aft \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}: ${q6_changelog_head}")
  if(Q6_PACKAGE)
    message(FATAL_ERROR "add an entry for ${PROJECT_VERSION} to packaging/changelog")
  endif()
endif()

# cpack in a build configured for another prefix would package wrong paths.
set(Q6_PACKAGE_FLAG ${Q6_PACKAGE})
if(Q6_PACKAGE_FLAG)
  set(Q6_PACKAGE_FLAG ON)
endif()
configure_file(packaging/cpack-options.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
include(CPack)
