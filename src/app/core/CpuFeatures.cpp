#include "app/core/CpuFeatures.h"

// __builtin_cpu_supports needs the runtime's processor model filled in, which before main (a
// static initialiser asking) may not have happened yet: hence the explicit init. The argument
// must be a string literal, so this is a macro.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SW_CPU_ASK(feature)                      \
  ([] {                                          \
    __builtin_cpu_init();                        \
    return __builtin_cpu_supports(feature) != 0; \
  }())
#else
#define SW_CPU_ASK(feature) false
#endif

bool CpuHasSsse3() {
  static const bool has = SW_CPU_ASK("ssse3");
  return has;
}

bool CpuHasAvx2() {
  static const bool has = SW_CPU_ASK("avx2");
  return has;
}

bool CpuHasAvx512bw() {
  static const bool has = SW_CPU_ASK("avx512bw");
  return has;
}

bool CpuHasAvx512vbmi() {
  static const bool has = SW_CPU_ASK("avx512vbmi");
  return has;
}
