#pragma once
// The editor's window-size arithmetic: the editor is always the 542 x 476
// design canvas drawn at some scale, so every window size is fitted to that
// aspect within the limits. All in single precision; lroundf rounds halves
// away from zero.

namespace brackmoore::editor {

inline constexpr int kCanvasWidth = 542;
inline constexpr int kCanvasHeight = 476;
inline constexpr float kAspect = static_cast<float>(kCanvasWidth) / static_cast<float>(kCanvasHeight);
inline constexpr int kMinWidth = 406;
inline constexpr int kMinHeight = 357;
inline constexpr int kMaxWidth = 1084;
inline constexpr int kMaxHeight = 952;
inline constexpr int kFrameRate = 60;
// A host size whose scale is this close to the current draw scale changes nothing.
inline constexpr float kResizeTolerance = 0.001f;
// A stored size further than this from the aspect is replaced by the design size.
inline constexpr float kStoredAspectTolerance = 0.01f;

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The largest window; scaled up only for a platform scale above 1.
int maxWidth(float platformScale);
int maxHeight(float platformScale);

// Clamps to the limits, then fits the longer side to the aspect.
WindowSize fitSize(int width, int height, float platformScale);

// The host's size-constraint check: writes the fitted size back and tells
// whether the request was acceptable as it came (in range and in aspect).
bool constrainSize(int& width, int& height, float platformScale);

// The draw scale at which the canvas fills a fitted window.
float scaleForWindow(const WindowSize& window, float platformScale);

// The pending window size for a size stored in points.
WindowSize pendingSizeForStored(int width, int height, float platformScale);

// The draw scale as whole canvas points: trunc(542 * s) / 542.
float quantisedScale(float drawScale);

} // namespace brackmoore::editor
