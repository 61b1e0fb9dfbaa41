#pragma once
// The vector instruction sets the processor has and the system saves across thread switches, for
// the engine's kernels that are built for them. Asked once, at the first call: asking the
// processor is slow in a virtual machine, and a process that never blends never asks.

namespace velorin::platform {

struct ProcessorFeatures {
    bool avx2 = false;
    bool avx512f = false;
    bool avx512bw = false;
};

const ProcessorFeatures& processorFeatures();

}  // namespace velorin::platform
