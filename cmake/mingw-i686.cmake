# Cross toolchain: mingw-w64 for 32-bit Windows (x86).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZAR_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
