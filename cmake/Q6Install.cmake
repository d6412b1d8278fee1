# Installed package: find_package(Q6Aft) gives Q6Aft::Q6Aft32U and friends.
include(CMakePackageConfigHelpers)
install(TARGETS Pevra32U recman Q6Host Q6Aft32U Q6AftInterface EXPORT Q6AftTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY platform/pevra/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY platform/recman/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY platform/host/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(part frame records exports)
  install(DIRECTORY Q6Aft/${part}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Q6Aft/${part} FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES Q6Aft/Q6Aft32U.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Q6Aft)
install(EXPORT Q6AftTargets NAMESPACE Q6Aft:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft)
configure_package_config_file(cmake/Q6AftConfig.cmake.in ${CMAKE_BINARY_DIR}/Q6AftConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/Q6AftConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/Q6AftConfig.cmake ${CMAKE_BINARY_DIR}/Q6AftConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Q6Aft)
