#pragma once
// The vertical level meter of the INPUT and OUTPUT columns: level bar, peak
// marker and numeric readout fed by the idle poll; on the input meter also
// the vocal-target band around a target parameter, whose edges the user
// drags (or whose value the user types), the detected vocal level's marker
// and the readout coloured by where that level lies against the band.
// Main thread only.

#include <optional>
#include <string>

#include "igraphics/IStockControls.h"

namespace brackmoore::controls {

class LevelMeterControl : public iplug::igraphics::IVPeakAvgMeterControl<1> {
public:
    using Base = iplug::igraphics::IVPeakAvgMeterControl<1>;
    using IColor = iplug::igraphics::IColor;
    using IGraphics = iplug::igraphics::IGraphics;
    using IMouseMod = iplug::igraphics::IMouseMod;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;
    using IVStyle = iplug::igraphics::IVStyle;

    static constexpr float kLowDb = -54.f;
    static constexpr float kHighDb = 6.f;

    // targetParam -1: no band, no mouse handling. The band colours derive
    // from the style's foreground colour.
    LevelMeterControl(const IRECT& bounds, const IVStyle& style, int targetParam, float targetDb, float toleranceDb,
                      bool showTarget, float readoutHeight, bool readoutAtBottom, float trackWidth,
                      const IText& readoutText, const std::optional<IText>& activeReadoutText = std::nullopt);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    // kMsgVocalLevel with exactly one float sets the vocal level; every other
    // message goes to the meter base.
    void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData) override;
    void OnTextEntryCompletion(const char* text, int valIdx) override;
    void Draw(IGraphics& g) override;
    void DrawPeak(IGraphics& g, const IRECT& r, int chIdx, bool aboveBaseValue) override;
    void MakeTrackRects(const IRECT& bounds) override;

    // Sends the target for height y (no step snapping) within the open gesture.
    void setTargetFromY(float y);
    void drawBandEdges(IGraphics& g);
    void drawLevelInBand(IGraphics& g, int channel);

    // The readout's text as of the last draw.
    std::string readoutString() const;
    bool isDragging() const { return dragging; }
    bool isHoveringTarget() const { return hoverTarget; }
    float vocalLevel() const { return vocalLevelDb; }

private:
    bool inGrabZone(float x) const;
    // y of level db on the track (clamped to the track).
    float yForDb(float db) const;
    const IColor& statusColour() const;
    IRECT readoutRect() const;
    bool active() const { return dragging || hoverTarget; }

    IColor peakColour{209, 250, 250, 250};
    IColor peakOverColour{255, 235, 64, 52};
    IColor targetBandColour;
    IColor onTargetColour;
    IColor belowTargetColour{255, 232, 176, 63};
    IColor aboveTargetColour{255, 235, 64, 52};
    IColor inBandShade{122, 0, 0, 0};
    IColor inBandShadeActive{158, 0, 0, 0};
    IColor edgeColour{204, 250, 250, 250};
    IColor edgeColourActive{255, 250, 250, 250};
    bool showTarget;
    float targetDb;
    float toleranceDb;
    int targetParam;
    bool dragging = false;
    bool hoverTarget = false;
    float vocalLevelDb = -96.f;
    float readoutHeight;
    bool readoutAtBottom;
    float trackWidth;
    IText readoutText;
    std::optional<IText> activeReadoutText;
};

} // namespace brackmoore::controls
