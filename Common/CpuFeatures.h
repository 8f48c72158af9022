// CpuFeatures — what the processor offers beyond SSE2, asked once at run
// time, for the kernels that have a wider version beside their SSE2 one
// (which stays the path on every other processor).
#ifndef ZAR_CPUFEATURES_H
#define ZAR_CPUFEATURES_H

// AVX2 with the operating system saving its registers (GCC's check reads
// both).
inline bool CpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif
