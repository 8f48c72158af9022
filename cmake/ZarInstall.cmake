# Install layout of the host developer's kit, under one prefix P that holds
# both architectures: the x86 build and the x64 build each install into it.
#   P/include/*.h                   every public header, flat: one -I serves,
#                                   and the same headers serve both (they
#                                   state the record sizes of each)
#   P/<arch>/bin/Zar*.dll           the five DLLs a host ships beside its
#                                   program, <arch> x86 or x64
#   P/<arch>/bin/Zar*.dll.debug     their debug information (DWARF), named by
#                                   each DLL's .gnu_debuglink; or, built with
#                                   ZAR_PDB (clang and lld), Zar*.pdb, named
#                                   by each DLL's debug directory
#   P/<arch>/lib/libZar*.dll.a      mingw import libraries
#   P/<arch>/lib/Zar*.lib           Visual C++ import libraries (short import format)
#   P/lib/cmake/Zarpaint/           find_package(Zarpaint): Zarpaint::Zarpaint and
#                                   Zarpaint::Zarcore/Zarview/Zartone/Zarglow;
#                                   one ZarpaintConfig.cmake, the same from
#                                   either build, includes the consumer's
#                                   architecture's ZarpaintTargets-<arch>.cmake
include(CMakePackageConfigHelpers)
get_property(zar_dlls GLOBAL PROPERTY ZAR_DLLS)
get_property(zar_headers GLOBAL PROPERTY ZAR_PUBLIC_HEADERS)

install(TARGETS ${zar_dlls} EXPORT ZarpaintTargets
        RUNTIME DESTINATION ${ZAR_ARCH}/bin ARCHIVE DESTINATION ${ZAR_ARCH}/lib)
install(FILES ${zar_headers} DESTINATION include)
get_property(zar_msvc_implibs GLOBAL PROPERTY ZAR_MSVC_IMPLIBS)
install(FILES ${zar_msvc_implibs} DESTINATION ${ZAR_ARCH}/lib)
# The debug files beside the DLLs. The static libraries a DLL is made of
# are compiled with debug information too, so that the file covers them.
get_property(zar_debug_files GLOBAL PROPERTY ZAR_DEBUG_FILES)
install(FILES ${zar_debug_files} DESTINATION ${ZAR_ARCH}/bin)
foreach(dll ${zar_dlls})
  get_target_property(parts ${dll} LINK_LIBRARIES)
  foreach(part ${parts})
    if(TARGET ${part})
      get_target_property(kind ${part} TYPE)
      if(kind STREQUAL STATIC_LIBRARY AND zar_debug_files)
        target_compile_options(${part} PRIVATE ${ZAR_DEBUG_OPTIONS})
      endif()
    endif()
  endforeach()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION share/doc/Zarpaint OPTIONAL)

set(zar_package_dir lib/cmake/Zarpaint)
install(EXPORT ZarpaintTargets NAMESPACE Zarpaint:: DESTINATION ${zar_package_dir}
        FILE ZarpaintTargets-${ZAR_ARCH}.cmake)
# Nothing of the building architecture goes into the config and version
# files, so that the second build's install leaves the first one's intact.
set(ZAR_PACKAGE_DLLS ${zar_dlls})
configure_package_config_file(${ZAR_CMAKE_DIR}/ZarpaintConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZarpaintConfig.cmake INSTALL_DESTINATION ${zar_package_dir})
# Same major version, for either pointer size: the config file chooses.
# The helper writes the building pointer size into the file even when it is
# told not to check it; without one the file is the same from both builds.
function(zar_write_version_file)
  set(CMAKE_SIZEOF_VOID_P "")
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZarpaintConfigVersion.cmake
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
endfunction()
zar_write_version_file()
install(FILES ${PROJECT_BINARY_DIR}/ZarpaintConfig.cmake ${PROJECT_BINARY_DIR}/ZarpaintConfigVersion.cmake
        DESTINATION ${zar_package_dir})
