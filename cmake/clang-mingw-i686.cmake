# Cross toolchain: clang and lld for 32-bit Windows (x86), the mingw-w64 ABI,
# with PDB files (cmake/clang-mingw.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZAR_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
