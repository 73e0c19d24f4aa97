#include "editor/EditorSize.h"

#include <algorithm>
#include <cmath>

namespace brackmoore::editor {

int maxWidth(float ps) { return ps > 1.f ? static_cast<int>(std::lroundf(kMaxWidth * ps)) : kMaxWidth; }

int maxHeight(float ps) { return ps > 1.f ? static_cast<int>(std::lroundf(kMaxHeight * ps)) : kMaxHeight; }

WindowSize fitSize(int width, int height, float ps) {
    int w = width < kMinWidth ? kMinWidth : std::min(width, maxWidth(ps));
    int h = height < kMinHeight ? kMinHeight : std::min(height, maxHeight(ps));
    if (static_cast<float>(w) / static_cast<float>(h) > kAspect)
        w = static_cast<int>(std::lroundf(static_cast<float>(h) * kAspect));
    else
        h = static_cast<int>(std::lroundf(static_cast<float>(w) / kAspect));
    return {w, h};
}

bool constrainSize(int& width, int& height, float ps) {
    const bool inRange = width >= kMinWidth && width <= maxWidth(ps) && height >= kMinHeight && height <= maxHeight(ps);
    const int clampedW = width < kMinWidth ? kMinWidth : std::min(width, maxWidth(ps));
    const int clampedH = height < kMinHeight ? kMinHeight : std::min(height, maxHeight(ps));
    const WindowSize fitted = fitSize(width, height, ps);
    width = fitted.width;
    height = fitted.height;
    return inRange && fitted.width == clampedW && fitted.height == clampedH;
}

float scaleForWindow(const WindowSize& window, float ps) {
    return std::min(static_cast<float>(window.width) / (kCanvasWidth * ps),
                    static_cast<float>(window.height) / (kCanvasHeight * ps));
}

WindowSize pendingSizeForStored(int width, int height, float ps) {
    if (std::fabs(static_cast<float>(width) / static_cast<float>(height) - kAspect) > kStoredAspectTolerance) {
        width = kCanvasWidth;
        height = kCanvasHeight;
    }
    return fitSize(static_cast<int>(std::lroundf(static_cast<float>(width) * ps)),
                   static_cast<int>(std::lroundf(static_cast<float>(height) * ps)), ps);
}

float quantisedScale(float drawScale) {
    return std::trunc(static_cast<float>(kCanvasWidth) * drawScale) / static_cast<float>(kCanvasWidth);
}

} // namespace brackmoore::editor
