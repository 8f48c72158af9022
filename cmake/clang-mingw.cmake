# The part of the two clang + lld cross toolchains that does not depend on
# the architecture: the including file sets CMAKE_SYSTEM_PROCESSOR and
# ZAR_MINGW_TRIPLET. clang targets <arch>-w64-windows-gnu, the mingw-w64
# ABI, with mingw-w64's headers and libraries and the C++ library of its
# GCC (posix threads variant, as the gcc toolchain); lld links, so every
# DLL gets its debug information as CodeView in a PDB file beside it
# (ZAR_PDB), which Visual C++'s debugger, WinDbg and the other Windows
# debuggers read. Packages: clang, lld (scripts/setup).
# The mingw-w64 toolchain's settings (its windres, its root, wine), with
# clang for its compilers.
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
string(REPLACE "-w64-mingw32" "-w64-windows-gnu" zar_clang_target ${ZAR_MINGW_TRIPLET})
set(CMAKE_C_COMPILER_TARGET ${zar_clang_target})
set(CMAKE_CXX_COMPILER_TARGET ${zar_clang_target})

# Debian's GCC folder is named "<version>-posix", which clang does not take
# for a version: its C++ headers and libraries are named here.
file(GLOB zar_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${ZAR_MINGW_TRIPLET}/*-posix)
list(SORT zar_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET zar_gcc_dirs 0 zar_gcc_dir)
if(NOT zar_gcc_dir)
  message(FATAL_ERROR "no /usr/lib/gcc/${ZAR_MINGW_TRIPLET}/*-posix: install g++-mingw-w64 (scripts/setup)")
endif()
set(zar_cxx_headers "-nostdinc++ -isystem ${zar_gcc_dir}/include/c++ -isystem ${zar_gcc_dir}/include/c++/${ZAR_MINGW_TRIPLET} -isystem ${zar_gcc_dir}/include/c++/backward")
# (The link lines repeat the compile flags: the headers' flags are unused there.)
set(CMAKE_CXX_FLAGS_INIT "${zar_cxx_headers} -Wno-unused-command-line-argument")
# -B: GCC's crtbegin.o and crtend.o, which register the x86 DWARF unwind
# tables that its exceptions need (mingw-w64's own pair does not). The
# posix-threads C++ library needs winpthreads, which the gcc driver adds of
# its own (lld takes the libraries in any order).
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${zar_gcc_dir} -L${zar_gcc_dir} -lpthread")
endforeach()
set(ZAR_PDB ON CACHE BOOL "Debug information as PDB files beside the DLLs (clang and lld)")
