#include "iplug/IPlugProcessor.h"

#include <algorithm>

namespace iplug {

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames) noexcept {
    for (int c = 0; c < kMaxChannels; ++c)
        if (nFrames > 0 && inputs[c] != outputs[c])
            std::copy(inputs[c], inputs[c] + nFrames, outputs[c]);
}

} // namespace iplug
