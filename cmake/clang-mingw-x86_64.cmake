# Cross toolchain: clang and lld for 64-bit Windows (x64), the mingw-w64 ABI,
# with PDB files (cmake/clang-mingw.cmake).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZAR_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
