# Installed package: find_package(Q6Aft) gives Q6Aft::Q6Aft32U and friends.
include(CMakePackageConfigHelpers)
set(Q6AFT_INSTALLED_TARGETS Pevra32U recman Q6Host Q6Aft32U Q6AftInterface)
install(TARGETS ${Q6AFT_INSTALLED_TARGETS} EXPORT Q6AftTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(layer platform/pevra platform/recman host)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${layer}/include)
    install(DIRECTORY ${layer}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
endforeach()
foreach(part frame records exports)
  install(DIRECTORY Q6Aft/${part}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Q6Aft/${part} FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES Q6Aft/Q6Aft32U.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Q6Aft)
install(EXPORT Q6AftTargets NAMESPACE Q6Aft:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft)

# The package config looks for exactly the outside packages that the installed
# targets' link interfaces name (private links of shared libraries do not count).
set(q6_link_interface "")
foreach(t ${Q6AFT_INSTALLED_TARGETS})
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
if(q6_link_interface MATCHES "fmt::")
  string(APPEND Q6AFT_FIND_DEPENDENCIES "find_dependency(fmt)\n")
endif()

configure_package_config_file(cmake/Q6AftConfig.cmake.in ${CMAKE_BINARY_DIR}/Q6AftConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/Q6AftConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/Q6AftConfig.cmake ${CMAKE_BINARY_DIR}/Q6AftConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft)
