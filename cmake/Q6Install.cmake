# What is installed, and into which package (component):
#   runtime  the versioned shared libraries         (q6aft-runtime)
#   tools    the tools, their man pages, completion  (q6aft-tools)
#   dev      headers, .so links, CMake package, .pc  (q6aft-dev)
# A new library or tool is one q6_ship_* line at the end of this file.
include(CMakePackageConfigHelpers)

# A shared library: versioned soname, C++20 for its users, exported as
# Q6Aft::<target>; its include/ folder, if it has one, goes to the headers.
function(q6_ship_library target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_compile_features(${target} INTERFACE cxx_std_20)
  else()
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    target_compile_features(${target} PUBLIC cxx_std_20)
  endif()
  set_property(GLOBAL APPEND PROPERTY Q6_SHIPPED_LIBRARIES ${target})
  install(TARGETS ${target} EXPORT Q6AftTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  get_target_property(dir ${target} SOURCE_DIR)
  if(IS_DIRECTORY ${dir}/include)
    install(DIRECTORY ${dir}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
  endif()
endfunction()

# A tool: prints the package's version with --version; man page and bash
# completion generated from its own --help.
function(q6_ship_tool target)
  target_compile_definitions(${target} PRIVATE Q6AFT_VERSION="${PROJECT_VERSION}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  if(Q6_MANPAGES)
    q6_cli_docs(${target} COMPONENT tools)
  endif()
endfunction()

q6_ship_library(Pevra32U)
q6_ship_library(recman)
q6_ship_library(Q6Host)
q6_ship_library(Q6Aft32U)
q6_ship_library(Q6AftInterface)
q6_ship_tool(q6aft)
q6_ship_tool(rmutil)

# The module's interface headers (the rest of Q6Aft/ is its sources).
foreach(part frame records exports)
  install(DIRECTORY Q6Aft/${part}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Q6Aft/${part} COMPONENT dev
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES Q6Aft/Q6Aft32U.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Q6Aft COMPONENT dev)
install(EXPORT Q6AftTargets NAMESPACE Q6Aft:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft COMPONENT dev)

# The package config looks for exactly the outside packages that the installed
# targets' link interfaces name (private links of shared libraries do not count).
get_property(q6_shipped GLOBAL PROPERTY Q6_SHIPPED_LIBRARIES)
set(q6_link_interface "")
foreach(t ${q6_shipped})
  get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
  if(libs)
    string(APPEND q6_link_interface ";${libs}")
  endif()
endforeach()
set(Q6AFT_FIND_DEPENDENCIES "")
if(q6_link_interface MATCHES "SQLite::")
  string(APPEND Q6AFT_FIND_DEPENDENCIES "find_dependency(SQLite3)\n")
endif()
if(q6_link_interface MATCHES "nlohmann_json::")
  string(APPEND Q6AFT_FIND_DEPENDENCIES "find_dependency(nlohmann_json 3)\n")
endif()

configure_package_config_file(cmake/Q6AftConfig.cmake.in ${CMAKE_BINARY_DIR}/Q6AftConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/Q6AftConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/Q6AftConfig.cmake ${CMAKE_BINARY_DIR}/Q6AftConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft COMPONENT dev)

# pkg-config for hosts without CMake, written at install time for the prefix
# installed into (the packages install with DESTDIR into /usr).
set(q6_pc_libs "")
foreach(t ${q6_shipped})
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    string(PREPEND q6_pc_libs " -l${t}")  # users first: -lQ6Aft32U ... -lPevra32U
  endif()
endforeach()
set(q6_pc ${CMAKE_BINARY_DIR}/packaging/q6aft.pc)
install(CODE "
  set(Q6_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(Q6_PC_LIBS \"${q6_pc_libs}\")
  set(CMAKE_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  set(PROJECT_VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/q6aft.pc.in ${q6_pc} @ONLY)" COMPONENT dev)
install(FILES ${q6_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
