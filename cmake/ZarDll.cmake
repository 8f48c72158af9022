# zar_add_dll(<name> [DEF <def-file>] HEADER <public header> DESCRIPTION <text> SOURCES <files...>)
#
# A WINAPI DLL whose exports carry undecorated names (--kill-at). On x86 the
# import library is then rebuilt with dlltool -k from the decorated export
# list, so that hosts compiled against the header (which reference _Name@N)
# link; x64 has one calling convention and no decoration, and its .def is
# the x86 one with the decorations taken off. llvm-dlltool makes the Visual
# C++ import library, <name>.lib, from the same list.
# The DLL, its header and its import library are recorded for the install
# rules (cmake/ZarInstall.cmake); the header's folder is the include folder
# in the build, and the installed include/ afterwards. Each DLL carries a
# version resource (cmake/version.rc.in) with the project's version and the
# description, and its debug information beside it: DWARF in
# <name>.dll.debug, or with ZAR_PDB (clang and lld, cmake/clang-mingw-*.cmake)
# CodeView in <name>.pdb.
set(ZAR_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZAR_ARCH x64 CACHE INTERNAL "the architecture built: x86 or x64")
else()
  set(ZAR_ARCH x86 CACHE INTERNAL "the architecture built: x86 or x64")
endif()
# Visual C++ import libraries (<name>.lib beside each DLL) need llvm-dlltool.
find_program(ZAR_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
if(NOT ZAR_LLVM_DLLTOOL)
  message(WARNING "llvm-dlltool not found (Debian package llvm): no Visual C++ import libraries")
endif()

option(ZAR_PDB "Debug information as PDB files beside the DLLs (clang and lld: cmake/clang-mingw-*.cmake)" OFF)
if(ZAR_PDB AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZAR_PDB needs clang and lld: configure with cmake/clang-mingw-i686.cmake or clang-mingw-x86_64.cmake")
endif()
# The compile options of the debug information, for the DLLs and the static
# libraries they are made of (cmake/ZarInstall.cmake).
if(ZAR_PDB)
  set(ZAR_DEBUG_OPTIONS -g -gcodeview)
  find_program(ZAR_LLVM_NM NAMES llvm-nm llvm-nm-14 llvm-nm-15 llvm-nm-16 REQUIRED)
  find_program(ZAR_LLVM_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 llvm-objcopy-15 llvm-objcopy-16 REQUIRED)
else()
  set(ZAR_DEBUG_OPTIONS -g)
endif()

function(zar_add_dll name)
  cmake_parse_arguments(Z "" "DEF;HEADER;DESCRIPTION" "SOURCES" ${ARGN})
  set(ZAR_DLL ${name})
  set(ZAR_DLL_DESCRIPTION ${Z_DESCRIPTION})
  configure_file(${ZAR_CMAKE_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.version.rc @ONLY)
  add_library(${name} SHARED ${Z_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/${name}.version.rc)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
                        IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
  get_filename_component(header_dir ${Z_HEADER} DIRECTORY)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${header_dir}> $<INSTALL_INTERFACE:include>)
  set(gen_def ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.def)
  if(Z_DEF AND ZAR_ARCH STREQUAL x64)
    file(READ ${Z_DEF} def_text)
    string(REGEX REPLACE "@[0-9]+ @" " @" def_text "${def_text}")
    set(x64_def ${CMAKE_CURRENT_BINARY_DIR}/${name}.x64.def)
    file(GENERATE OUTPUT ${x64_def} CONTENT "${def_text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Z_DEF})
    target_sources(${name} PRIVATE ${x64_def})
  elseif(Z_DEF)
    target_sources(${name} PRIVATE ${Z_DEF})
  endif()
  target_link_options(${name} PRIVATE -Wl,--kill-at -Wl,--output-def,${gen_def})
  set(msvc_implib)
  if(ZAR_LLVM_DLLTOOL)
    set(msvc_implib ${ZAR_LLVM_DLLTOOL} $<TARGET_FILE_DIR:${name}>/${name}.lib)
    set_property(GLOBAL APPEND PROPERTY ZAR_MSVC_IMPLIBS $<TARGET_FILE_DIR:${name}>/${name}.lib)
  endif()
  if(ZAR_PDB AND ZAR_ARCH STREQUAL x86)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND sh ${ZAR_CMAKE_DIR}/lld-exports.sh ${gen_def} ${ZAR_LLVM_NM} $<TARGET_OBJECTS:${name}>
      COMMAND_EXPAND_LISTS VERBATIM)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND sh ${ZAR_CMAKE_DIR}/implib.sh ${ZAR_ARCH} ${gen_def} ${name}.dll
            $<TARGET_LINKER_FILE:${name}> ${msvc_implib}
    VERBATIM)
  if(Z_DEF)
    # ld always writes "<name>.dll" as the export directory's module name;
    # the interface wants the bare name, so the string is cut in place.
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND perl -0777 -pi -e "s/${name}\\.dll\\0/${name}\\0\\0\\0\\0\\0/" $<TARGET_FILE:${name}>
      VERBATIM)
  endif()
  # Debug information (-g: the code is the same with it). With ZAR_PDB lld
  # writes it as <name>.pdb beside the DLL, whose debug directory names the
  # file alone (no build path), so that a debugger finds it beside the DLL
  # or on its symbol path; the DWARF that lld keeps from GCC's static C++
  # library is stripped (the debug directory stays). Otherwise DWARF goes into <name>.dll.debug beside
  # the DLL, which keeps only a .gnu_debuglink that names it; gdb and the
  # debuggers that read DWARF find it there. After the module-name patch,
  # so that the link's checksum is of the final file.
  if(ZAR_PDB)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${ZAR_LLVM_OBJCOPY} --strip-debug $<TARGET_FILE:${name}>
      COMMAND perl ${ZAR_CMAKE_DIR}/export-base.pl $<TARGET_FILE:${name}> VERBATIM)
    target_compile_options(${name} PRIVATE ${ZAR_DEBUG_OPTIONS})
    target_link_options(${name} PRIVATE -Wl,--pdb=$<TARGET_FILE_DIR:${name}>/${name}.pdb
                        -Wl,--Xlink=-pdbaltpath:%_PDB%)
    set_property(GLOBAL APPEND PROPERTY ZAR_DEBUG_FILES $<TARGET_FILE_DIR:${name}>/${name}.pdb)
  elseif(CMAKE_OBJCOPY)
    target_compile_options(${name} PRIVATE ${ZAR_DEBUG_OPTIONS})
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${name}> $<TARGET_FILE:${name}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${name}>.debug $<TARGET_FILE:${name}>
      VERBATIM)
    set_property(GLOBAL APPEND PROPERTY ZAR_DEBUG_FILES $<TARGET_FILE:${name}>.debug)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZAR_DLLS ${name})
  set_property(GLOBAL APPEND PROPERTY ZAR_PUBLIC_HEADERS ${Z_HEADER})
endfunction()
