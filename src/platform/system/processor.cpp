#include "platform/system/processor.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace velorin::platform {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The register states the system saves: a vector set is usable only when its state is saved.
uint64_t savedStates() {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t(high) << 32 | low;
}

ProcessorFeatures detect() {
    ProcessorFeatures features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &a, &b, &c, &d)) return features;
    constexpr unsigned kOsSaves = 1u << 27, kAvx = 1u << 28;
    if ((c & kOsSaves) == 0 || (c & kAvx) == 0) return features;
    const uint64_t states = savedStates();
    // SSE and AVX registers; then the AVX-512 mask and upper registers.
    constexpr uint64_t kAvxStates = 0x6, kAvx512States = 0xE0;
    if ((states & kAvxStates) != kAvxStates) return features;
    __cpuid_count(7, 0, a, b, c, d);
    features.avx2 = (b & (1u << 5)) != 0;
    if ((states & kAvx512States) == kAvx512States) {
        features.avx512f = (b & (1u << 16)) != 0;
        features.avx512bw = (b & (1u << 30)) != 0;
    }
    return features;
}
#else
ProcessorFeatures detect() { return {}; }
#endif

}  // namespace

const ProcessorFeatures& processorFeatures() {
    static const ProcessorFeatures features = detect();
    return features;
}

}  // namespace velorin::platform
