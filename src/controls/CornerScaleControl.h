#pragma once
// The triangle in the editor's bottom-right corner that the user drags to
// scale the editor (double-click: back to 100 %). Only the draw scale and
// the window change; the canvas stays. The toolkit passes each resize
// through the plug-in's editor-size constraint.

#include <cstdint>

#include "igraphics/IControl.h"

class CornerScaleControl : public iplug::igraphics::IControl {
public:
    explicit CornerScaleControl(const iplug::igraphics::IRECT& bounds);
    ~CornerScaleControl() override = default;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    // Of each movement the component of larger magnitude counts, with its
    // sign: right or down enlarges, left or up shrinks.
    void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    // Sets the diagonal resize cursor while over the triangle, restoring the
    // one it replaced on mouse out.
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;

private:
    float baseWidth = 542.f;
    float minScale = 406.f / 542.f;
    float maxScale = 2.f;
    iplug::igraphics::IColor idleColour{80, 250, 250, 250};
    iplug::igraphics::IColor hoverColour{180, 250, 250, 250};
    float startWidth = 0.f;
    float dragged = 0.f;
    bool cursorSet = false;
    int32_t savedCursor = 0;
};
