#pragma once
// The voice-floor handle beside the input meter: a dashed floor line across
// the meter's track, a pointer right of the track that the user drags, and a
// label over the meter's readout while hovered or dragged. The parameter's
// minimum is shown as "off" (the lowest 2 % of the track, or the typed word
// off). It takes the mouse only right of the track, so the meter beneath
// keeps the track and its left side. Main thread only.

#include <string>
#include <string_view>

#include "igraphics/IControl.h"

namespace brackmoore::controls {

class VoiceFloorHandle : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IGraphics = iplug::igraphics::IGraphics;
    using IMouseMod = iplug::igraphics::IMouseMod;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;

    // trackRect: the meter track the handle refers to; lowDb..highDb its
    // levels at bottom and top; scale the layout scale.
    VoiceFloorHandle(const IRECT& bounds, int paramIdx, const IRECT& trackRect, float lowDb, float highDb,
                     const IText& labelText, const IColor& accentColour, float scale, const IColor& offColour,
                     const IColor& labelBackground, bool labelBelow, const IText& entryText);
    ~VoiceFloorHandle() override = default;

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnTextEntryCompletion(const char* text, int valIdx) override;
    void Draw(IGraphics& g) override;
    // Only right of the track, within the control's rectangle.
    bool IsHit(float x, float y) const override;

    // Sets the floor for pointer height y.
    void setFromY(float y);
    // The word off, ignoring case and surrounding blanks.
    static bool isOff(std::string_view text);

    // What the label shows ("floor off", "floor -50 dB").
    std::string labelString() const;
    bool isDragging() const { return dragging; }

private:
    double floorDb() const;
    bool floorIsOff() const;
    // The pointer's height for floor level v.
    float pointerY(double v) const;
    IRECT labelRect() const;

    IRECT trackRect;
    float lowDb;
    float highDb;
    IText labelText;
    IColor accentColour;
    float scale;
    IColor offColour;
    IColor labelBackground;
    bool labelBelow;
    IText entryText;
    bool dragging = false;
    float grabOffset = 0.f;
};

} // namespace brackmoore::controls
