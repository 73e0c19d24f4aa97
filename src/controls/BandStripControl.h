#pragma once
// The filter strip: a high-pass handle on a logarithmic axis over the left
// half and a low-pass handle over the right half, the pass band between
// them in the accent colour, and a chip with the band's slope above a
// hovered or dragged handle. A click in the chip, or a right click anywhere,
// opens the slope menu. The two cutoffs are the control's own values (slots
// 0 and 1); the slopes are written through the delegate; the two switches
// are only drawn. Main thread only.

#include <chrono>

#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IPopupMenu.h"

namespace brackmoore::controls {

class BandStripControl : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IRECT = iplug::igraphics::IRECT;
    using IMouseMod = iplug::igraphics::IMouseMod;

    // topRow is the height of the row above the track, in units of scale.
    BandStripControl(const IRECT& rect, int highPassParam, int lowPassParam, int highPassOnParam, int lowPassOnParam,
                     int highPassSlopeParam, int lowPassSlopeParam, float scale, const IColor& accent,
                     const iplug::igraphics::IText& text, float topRow);

    // The slope menu of band 0 (high-pass) or 1 (low-pass), anchored at rect.
    void openSlopeMenu(int band, const IRECT& rect);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnResize() override;
    void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    // Always the slot without a parameter: a right click reaches the strip,
    // never the host's parameter menu.
    int GetValIdxForPos(float x, float y) const override { return 2; }
    bool IsDirty() override;

    // The band whose handle is nearer to x (a tie goes to the high-pass).
    int nearestHandle(float x) const;
    // The slope chip's rectangle above a band's handle.
    IRECT chipRect(int band) const;
    // Shows, keeps or starts fading the chip for the mouse at (x, y).
    void updateChip(float x, float y);

    // A band's position 0..1 along the axis.
    float position(int band) const;
    // The band whose chip is shown, -1 when none.
    int shownChip() const { return chipHandle; }

private:
    using Clock = std::chrono::steady_clock;

    struct Geometry {
        float axisL, axisR, W, mid, yTop, cy;
    };
    Geometry geometry() const;
    float handleX(int band) const;
    bool switchOn(int paramIdx) const;
    void dragTo(float x);
    void startFading();
    void markDirty() { SetDirty(false); }

    IColor trackColour{18, 250, 250, 250};
    IColor bandColour;
    IColor handleOnColour{255, 250, 250, 250};
    IColor handleOffColour{56, 250, 250, 250};
    int hpOnParam, lpOnParam;
    float scale;
    float refScale;
    float refHeight;
    int dragHandle = -1;
    bool hpOnDrawn = false, lpOnDrawn = false;
    int slopeParams[2];
    float topRow;
    IColor chipColour{250, 24, 24, 24};
    int chipHandle = -1;
    bool chipFading = false;
    Clock::time_point chipDeadline{};
    iplug::igraphics::IPopupMenu slopeMenu{"", 0, false};
    int menuBand = -1;
};

} // namespace brackmoore::controls
