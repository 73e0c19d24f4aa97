// Editor size and scale: the plug-in's side of host resizes, menu scales and
// sizes stored in the project.

#include <cmath>

#include "editor/EditorSize.h"
#include "igraphics/IGraphics.h"
#include "plugin/BrackmooreDeFeedback.h"

using namespace brackmoore::editor;
using iplug::igraphics::IGraphics;

float BrackmooreDeFeedback::platformScale() const {
    const IGraphics* ui = GetUI();
    return ui ? ui->GetPlatformWindowScale() : cachedPlatformScale;
}

void BrackmooreDeFeedback::OnParentWindowResize(int width, int height) {
    IGraphics* ui = GetUI();
    if (!ui)
        return;
    const float ps = ui->GetPlatformWindowScale();
    cachedPlatformScale = ps;
    const WindowSize fitted = fitSize(width, height, ps);
    const float scale = scaleForWindow(fitted, ps);
    if (std::fabs(scale - ui->GetDrawScale()) > kResizeTolerance)
        ui->Resize(kCanvasWidth, kCanvasHeight, scale, false);
    SetEditorSize(fitted.width, fitted.height);
}

bool BrackmooreDeFeedback::ConstrainEditorResize(int& width, int& height) const {
    return constrainSize(width, height, platformScale());
}

float BrackmooreDeFeedback::editorScale() const {
    if (const IGraphics* ui = GetUI())
        return quantisedScale(ui->GetDrawScale());
    if (GetEditorWidth() > 0)
        return static_cast<float>(GetEditorWidth()) / (kCanvasWidth * cachedPlatformScale);
    return 1.0f;
}

void BrackmooreDeFeedback::applyEditorScale(float scale) {
    const int w = static_cast<int>(std::lround(kCanvasWidth * static_cast<double>(scale)));
    const int h = static_cast<int>(std::lround(kCanvasHeight * static_cast<double>(scale)));
    IGraphics* ui = GetUI();
    if (!ui)
        return;
    const WindowSize fitted = fitSize(w, h, ui->GetPlatformWindowScale());
    const float drawScale =
        std::min(static_cast<float>(fitted.width) / kCanvasWidth, static_cast<float>(fitted.height) / kCanvasHeight);
    ui->Resize(kCanvasWidth, kCanvasHeight, drawScale, true);
}

void BrackmooreDeFeedback::applyStoredEditorSize(int width, int height) {
    if (width <= 0 || height <= 0 || GetUI())
        return;
    const WindowSize pending = pendingSizeForStored(width, height, cachedPlatformScale);
    SetEditorSize(pending.width, pending.height);
}

IGraphics* BrackmooreDeFeedback::makeEditorGraphics() {
    const float ps = cachedPlatformScale;
    float s0 = std::min(static_cast<float>(GetEditorWidth()) / (kCanvasWidth * ps),
                        static_cast<float>(GetEditorHeight()) / (kCanvasHeight * ps));
    if (!(s0 > 0.f))
        s0 = 1.f;
    return iplug::igraphics::MakeGraphics(*this, kCanvasWidth, kCanvasHeight, kFrameRate, s0);
}
