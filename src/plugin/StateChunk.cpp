// Writing and reading the plug-in state chunk, with the repairs older
// chunks need.

#include "plugin/StateChunk.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorSize.h"
#include "igraphics/IGraphics.h"
#include "plugin/BrackmooreDeFeedback.h"

using namespace brackmoore::plugin;
using iplug::IByteChunk;

namespace {

int32_t readInt(const IByteChunk& chunk, int pos) {
    int32_t v = 0;
    chunk.Get(&v, pos);
    return v;
}

int32_t validAccent(int32_t index) { return (index >= 0 && index < kAccentCount) ? index : 0; }

void exchangeAccent(BrackmooreDeFeedback& plug, int32_t index) {
    if (plug.accent.exchange(index) != index)
        plug.accentChanged = true;
}

} // namespace

bool BrackmooreDeFeedback::SerializeState(IByteChunk& chunk) const {
    using namespace brackmoore::editor;
    const int32_t magic = kStateMagic, version = kStateVersion;
    const int32_t accentIndex = accent.load();
    int32_t width = 0, height = 0;
    if (const auto* ui = GetUI()) {
        width = static_cast<int32_t>(std::trunc(ui->Width() * ui->GetDrawScale()));
        height = static_cast<int32_t>(std::trunc(ui->Height() * ui->GetDrawScale()));
    } else {
        width = static_cast<int32_t>(std::lroundf(GetEditorWidth() / cachedPlatformScale));
        height = static_cast<int32_t>(std::lroundf(GetEditorHeight() / cachedPlatformScale));
    }
    const int32_t mode = inputMode.load(std::memory_order_relaxed);
    chunk.Put(&magic);
    chunk.Put(&version);
    chunk.Put(&accentIndex);
    chunk.Put(&width);
    chunk.Put(&height);
    chunk.Put(&mode);
    return SerializeParams(chunk);
}

int BrackmooreDeFeedback::UnserializeState(const IByteChunk& chunk, int start) {
    const int size = chunk.Size();
    // A width from an earlier read must never resize the editor later.
    storedEditorWidth = 0;

    if (start >= 0 && start + 4 <= size && readInt(chunk, start) == kStateMagic) {
        const int32_t version = start + 8 <= size ? readInt(chunk, start + 4) : 0;
        if (start + 8 > size || version < 1 || version > kStateVersion || start + 12 > size) {
            exchangeAccent(*this, 0);
            return std::max(start, size - 4);
        }
        if (!applyingFactoryPreset)
            exchangeAccent(*this, validAccent(readInt(chunk, start + 8)));
        int p = start + 12;
        int32_t mode = 0;
        if (version >= 2 && start + 20 <= size) {
            p = start + 20;
            if (!applyingFactoryPreset) {
                const int32_t w = readInt(chunk, start + 12);
                const int32_t h = readInt(chunk, start + 16);
                storedEditorWidth = w;
                if (w > 0 && h > 0 && !GetUI())
                    applyStoredEditorSize(w, h);
            }
        }
        if (version >= 5 && p + 4 <= size) {
            mode = readInt(chunk, p) == 1 ? 1 : 0;
            p += 4;
        }
        inputMode.store(mode, std::memory_order_relaxed);
        return unserializeParameters(chunk, p, size);
    }

    // Older chunks without a header: bare values, perhaps with the accent trailer.
    int trailer = -1;
    if (start + 12 <= size) {
        for (int i = start;; i += 4) {
            if (i >= 0 && i + 8 <= size && readInt(chunk, i) == kLegacyAccentTag && readInt(chunk, i + 4) == 1)
                trailer = i;
            if (i + 16 > size)
                break;
        }
    }
    inputMode.store(0, std::memory_order_relaxed);
    if (trailer >= 0) {
        exchangeAccent(*this, validAccent(readInt(chunk, trailer + 8)));
        unserializeParameters(chunk, start, trailer);
        return trailer + 12;
    }
    exchangeAccent(*this, 0);
    return unserializeParameters(chunk, start, std::max(start, size - 4));
}

int BrackmooreDeFeedback::unserializeParameters(const IByteChunk& chunk, int start, int end) {
    const int n = end > start ? std::min((end - start) / 8, static_cast<int>(kNumParams)) : 0;
    if (n > 0 && start >= 0 && start + 8 * n <= chunk.Size()) {
        double values[kNumParams] = {};
        chunk.GetBytes(values, 8 * n, start);
        if (applyingFactoryPreset)
            values[kInput] = GetParam(kInput)->Value();
        if (n > kAirFreq && values[kAirFreq] < 1000.)
            values[kAirFreq] = 9000.;
        IByteChunk repaired;
        repaired.PutBytes(values, 8 * n);
        UnserializeParams(repaired, 0);
    }
    if (n <= kHighPassSlope) {
        GetParam(kHighPassSlope)->SetToDefault();
        GetParam(kLowPassSlope)->SetToDefault();
    } else if (n == kLowPassSlope) {
        GetParam(kLowPassSlope)->SetToDefault();
    }
    return start + 8 * n;
}
