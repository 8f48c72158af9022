# Install layout of the host developer's kit, under one prefix P:
#   P/bin/Zar*.dll                  the five DLLs a host ships beside its program
#   P/include/*.h                   every public header, flat: one -I serves
#   P/lib/libZar*.dll.a             mingw import libraries
#   P/lib/Zar*.lib                  Visual C++ import libraries (short import format)
#   P/lib/cmake/Zarpaint/           find_package(Zarpaint): Zarpaint::Zarpaint and
#                                   Zarpaint::Zarcore/Zarview/Zartone/Zarglow
include(CMakePackageConfigHelpers)
get_property(zar_dlls GLOBAL PROPERTY ZAR_DLLS)
get_property(zar_headers GLOBAL PROPERTY ZAR_PUBLIC_HEADERS)

install(TARGETS ${zar_dlls} EXPORT ZarpaintTargets
        RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${zar_headers} DESTINATION include)
get_property(zar_msvc_implibs GLOBAL PROPERTY ZAR_MSVC_IMPLIBS)
install(FILES ${zar_msvc_implibs} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION share/doc/Zarpaint OPTIONAL)

set(zar_package_dir lib/cmake/Zarpaint)
install(EXPORT ZarpaintTargets NAMESPACE Zarpaint:: DESTINATION ${zar_package_dir})
set(ZAR_PACKAGE_DLLS ${zar_dlls})
configure_package_config_file(${ZAR_CMAKE_DIR}/ZarpaintConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZarpaintConfig.cmake INSTALL_DESTINATION ${zar_package_dir})
# Same major version; the version file also refuses a 64-bit consumer.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZarpaintConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZarpaintConfig.cmake ${PROJECT_BINARY_DIR}/ZarpaintConfigVersion.cmake
        DESTINATION ${zar_package_dir})
