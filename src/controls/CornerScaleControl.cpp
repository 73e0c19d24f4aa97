#include "controls/CornerScaleControl.h"

#include <algorithm>
#include <cmath>

#include "igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace {
// The larger of two movements by magnitude, with its sign; equal
// magnitudes give the larger value.
float dominant(float dx, float dy) {
    if (std::fabs(dx) > std::fabs(dy))
        return dx;
    if (std::fabs(dy) > std::fabs(dx))
        return dy;
    return std::max(dx, dy);
}
} // namespace

CornerScaleControl::CornerScaleControl(const IRECT& bounds) : IControl(bounds) {}

void CornerScaleControl::OnMouseDown(float, float, const IMouseMod&) {
    const IGraphics* ui = GetUI();
    startWidth = ui ? std::trunc(ui->Width() * ui->GetDrawScale()) : 0.f;
    dragged = 0.f;
}

void CornerScaleControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) {
    IGraphics* ui = GetUI();
    if (!ui)
        return;
    // The movement comes in canvas units; the width is counted in points.
    const float drawScale = ui->GetDrawScale();
    dragged += dominant(dX, dY) * drawScale;
    const float scale = std::clamp((startWidth + dragged) / baseWidth, minScale, maxScale);
    if (scale != drawScale)
        ui->Resize(ui->Width(), ui->Height(), scale, true);
}

void CornerScaleControl::OnMouseDblClick(float, float, const IMouseMod&) {
    if (IGraphics* ui = GetUI())
        ui->Resize(ui->Width(), ui->Height(), 1.f, true);
}

void CornerScaleControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    if (!cursorSet) {
        if (IGraphics* ui = GetUI()) {
            savedCursor = static_cast<int32_t>(ui->SetMouseCursor(ECursor::SIZENWSE));
            cursorSet = true;
        }
    }
    IControl::OnMouseOver(x, y, mod);
}

void CornerScaleControl::OnMouseOut() {
    if (cursorSet) {
        if (IGraphics* ui = GetUI())
            ui->SetMouseCursor(static_cast<ECursor>(savedCursor));
        cursorSet = false;
    }
    IControl::OnMouseOut();
}

void CornerScaleControl::Draw(IGraphics& g) {
    g.FillTriangle(GetMouseIsOver() ? hoverColour : idleColour, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B,
                   nullptr);
}
