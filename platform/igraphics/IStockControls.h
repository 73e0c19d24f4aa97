#pragma once
// The toolkit's stock controls: panel, text, caption, SVG, and the vector
// slider, knob and meters that the editor's own controls build on.

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IGraphicsDefaults.h"
#include "iplug/IPeakAvgSender.h"

namespace iplug::igraphics {

// The default text style: Roboto-Regular at 14 in black, centred.
IText DefaultText();
#define DEFAULT_TEXT ::iplug::igraphics::DefaultText()
inline constexpr IColor DEFAULT_BGCOLOR = defaults::kDefaultTextBGColor;
inline constexpr double DEFAULT_GEARING = defaults::kDefaultGearing;

// ---------------------------------------------------------------- IPanelControl

class IPanelControl : public IControl {
public:
    IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame = false);
    IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false)
        : IPanelControl(bounds, pattern.color, drawFrame) {}
    void Draw(IGraphics& g) override;
    const IColor& GetColor() const { return mColor; }
    void SetColor(const IColor& c) {
        mColor = c;
        SetDirty(false);
    }

private:
    IColor mColor;
    bool mDrawFrame;
};

// ---------------------------------------------------------------- ITextControl

// A text in a rectangle over an optional fill; takes no mouse input.
class ITextControl : public IControl {
public:
    ITextControl(const IRECT& bounds, const char* str = "", const IText& text = DEFAULT_TEXT,
                 const IColor& bgColor = DEFAULT_BGCOLOR, bool setBoundsBasedOnStr = false);
    void Draw(IGraphics& g) override;
    void OnAttached() override;
    virtual void SetStr(const char* str);
    const char* GetStr() const { return mStr.c_str(); }
    void SetBoundsBasedOnStr();
    const IColor& GetBGColor() const { return mBGColor; }
    void SetBGColor(const IColor& c) {
        mBGColor = c;
        SetDirty(false);
    }

protected:
    std::string mStr;
    IColor mBGColor;
    bool mSetBoundsBasedOnStr;
};

// ---------------------------------------------------------------- ICaptionControl

// Shows the bound parameter's display text (with its label when asked) and
// follows the parameter. A click edits it: a menu of the parameter's display
// texts when it has them, else a text entry holding the value.
class ICaptionControl : public ITextControl {
public:
    ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = DEFAULT_TEXT,
                    const IColor& bgColor = DEFAULT_BGCOLOR, bool showParamLabel = true);
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnTextEntryCompletion(const char* text, int valIdx) override;
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
    // The text drawn for the current value.
    std::string GetCaption() const;

protected:
    // One complete host gesture setting slot valIdx to a normalised value.
    void CommitValue(double normalized, int valIdx);

    bool mShowParamLabel;
    IPopupMenu mMenu;
};

// ---------------------------------------------------------------- ISVGControl

class ISVGControl : public IControl {
public:
    ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer = false);
    void Draw(IGraphics& g) override;
    void SetSVG(const ISVG& svg) {
        mSVG = svg;
        SetDirty(false);
    }
    const ISVG& GetSVG() const { return mSVG; }

private:
    ISVG mSVG;
};

// ---------------------------------------------------------------- vector base

// Style, label and value of a vector control, and the split of its rectangle
// into label row, widget and value row.
class IVectorBase {
public:
    explicit IVectorBase(const IVStyle& style, bool labelInWidget = false, bool valueInWidget = false)
        : mStyle(style), mLabelInWidget(labelInWidget), mValueInWidget(valueInWidget) {}
    virtual ~IVectorBase() = default;

    const IColor& GetColor(EVColor c) const { return mStyle.GetColor(c); }
    void SetColor(EVColor c, const IColor& col) { mStyle.colorSpec.SetColor(c, col); }
    const IVStyle& GetStyle() const { return mStyle; }
    virtual void SetStyle(const IVStyle& style) { mStyle = style; }
    const IRECT& GetWidgetBounds() const { return mWidgetBounds; }

protected:
    // Splits parent into the label row (top), value row (bottom) and widget.
    IRECT MakeRects(const IRECT& parent);
    void DrawBackground(IGraphics& g, const IRECT& r) const;
    void DrawLabel(IGraphics& g) const;
    void DrawValue(IGraphics& g, bool mouseOver) const;
    void DrawFrame(IGraphics& g, const IRECT& r) const;

    IVStyle mStyle;
    bool mLabelInWidget;
    bool mValueInWidget;
    std::string mLabelStr;
    std::string mValueStr;
    IRECT mWidgetBounds, mLabelBounds, mValueBounds;
};

// ---------------------------------------------------------------- IVSliderControl

// A slider: a click on the track moves the value there, dragging follows the
// mouse, Shift-dragging moves 1/gearing as fast. The handle's centre travels
// the whole track.
class IVSliderControl : public IControl, public IVectorBase {
public:
    IVSliderControl(const IRECT& bounds, int paramIdx = kNoParameter, const char* label = "",
                    const IVStyle& style = DEFAULT_STYLE, bool valueIsEditable = false,
                    EDirection dir = EDirection::Vertical, double gearing = DEFAULT_GEARING, float handleSize = 8.f,
                    float trackSize = 2.f, bool handleInsideTrack = false, float handleXOffset = 0.f,
                    float handleYOffset = 0.f);

    void Draw(IGraphics& g) override;
    void OnResize() override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    bool HandlesMouseWheel() const override { return true; }
    void OnTextEntryCompletion(const char* text, int valIdx) override;

    // The part of the track from its start (bottom or left) up to the value.
    virtual void DrawTrack(IGraphics& g, const IRECT& filledArea);
    // The handle, centred on the value's position.
    virtual void DrawHandle(IGraphics& g, const IRECT& bounds);

    const IRECT& GetTrackBounds() const { return mTrackBounds; }
    IRECT GetHandleBounds(double value) const;
    IRECT GetFilledTrack(double value) const;
    EDirection GetDirection() const { return mDirection; }
    float GetHandleSize() const { return mHandleSize; }
    float GetTrackSize() const { return mTrackSize; }

protected:
    double ValueAt(float x, float y) const;
    void SetValueSnapped(double v);

    EDirection mDirection;
    double mGearing;
    float mHandleSize, mTrackSize;
    bool mHandleInsideTrack;
    float mHandleXOffset, mHandleYOffset;
    bool mValueIsEditable;
    IRECT mTrackBounds;
};

// ---------------------------------------------------------------- IVKnobControl

// A rotary knob: dragging along the direction turns it, a full turn taking
// gearing times the knob's size; Shift turns it ten times finer.
class IVKnobControl : public IControl, public IVectorBase {
public:
    IVKnobControl(const IRECT& bounds, int paramIdx, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                  bool valueIsEditable = false, bool valueInWidget = false, float a1 = -135.f, float a2 = 135.f,
                  float aAnchor = -135.f, EDirection direction = EDirection::Vertical, double gearing = DEFAULT_GEARING,
                  float trackSize = 2.f);

    void Draw(IGraphics& g) override;
    void OnResize() override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    bool HandlesMouseWheel() const override { return true; }
    void OnTextEntryCompletion(const char* text, int valIdx) override;

    // The value arc from the anchor to angle, in the extra-1 colour.
    virtual void DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius);
    virtual void DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius);

    float GetAngle1() const { return mAngle1; }
    float GetAngle2() const { return mAngle2; }
    float GetAnchorAngle() const { return mAnchorAngle; }
    float GetTrackSize() const { return mTrackSize; }
    // Indicator radius and centre of the current widget rectangle.
    float GetIndicatorRadius() const;

protected:
    float mAngle1, mAngle2, mAnchorAngle;
    EDirection mDirection;
    double mGearing;
    float mTrackSize;
    bool mValueIsEditable;
};

// ---------------------------------------------------------------- tracks and meters

// Several tracks side by side (one per value slot), each drawn from its start
// up to its value.
class IVTrackControlBase : public IControl, public IVectorBase {
public:
    IVTrackControlBase(const IRECT& bounds, const char* label, const IVStyle& style, int maxNTracks, EDirection dir,
                       std::initializer_list<const char*> trackNames);

    void Draw(IGraphics& g) override;
    void OnResize() override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;

    // Splits bounds into one track per slot, no gap between them.
    virtual void MakeTrackRects(const IRECT& bounds);
    virtual void DrawWidget(IGraphics& g);
    virtual void DrawTrack(IGraphics& g, const IRECT& r, int chIdx);
    virtual void DrawTrackBackground(IGraphics& g, const IRECT& r, int chIdx);
    virtual void DrawTrackHandle(IGraphics& g, const IRECT& r, int chIdx, bool aboveBaseValue);
    virtual void DrawPeak(IGraphics& g, const IRECT& r, int chIdx, bool aboveBaseValue) {}

    // The track containing the point, or -1.
    int HitTestTracks(float x, float y) const;
    int NTracks() const { return static_cast<int>(mTrackBounds.size()); }
    const IRECT& GetTrackBounds(int ch) const { return mTrackBounds[static_cast<size_t>(ch)]; }
    int GetMouseOverTrack() const { return mMouseOverTrack; }
    void SetMouseOverTrack(int t) { mMouseOverTrack = t; }
    // The part of track ch from its start up to value v (0..1).
    IRECT GetTrackFill(int ch, double v) const;

protected:
    int mMaxNTracks;
    EDirection mDirection;
    std::vector<std::string> mTrackNames;
    std::vector<IRECT> mTrackBounds;
    int mMouseOverTrack = -1;
};

template <int MAXNC = 1>
class IVMeterControl : public IVTrackControlBase {
public:
    enum class EResponse { Linear, Log };

    IVMeterControl(const IRECT& bounds, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                   EDirection dir = EDirection::Vertical, std::initializer_list<const char*> trackNames = {},
                   int totalNSegs = 0, EResponse response = EResponse::Linear, float lowRangeDB = -72.f,
                   float highRangeDB = 12.f, std::initializer_list<int> markers = {0, -6, -12, -24, -48})
        : IVTrackControlBase(bounds, label, style, MAXNC, dir, trackNames), mResponse(response),
          mLowRangeDB(lowRangeDB), mHighRangeDB(highRangeDB), mNSegs(totalNSegs), mMarkers(markers) {}

    EResponse GetResponse() const { return mResponse; }
    float GetLowRangeDB() const { return mLowRangeDB; }
    float GetHighRangeDB() const { return mHighRangeDB; }

    // dB to 0..1 over the range (not clamped).
    double DBToNormalized(double db) const {
        const double range = mHighRangeDB - mLowRangeDB;
        return range != 0.0 ? (db - mLowRangeDB) / range : 0.0;
    }
    // An amplitude as the meter shows it (not clamped; -inf for silence in dB).
    double AmpToNormalized(double amp) const {
        if (mResponse == EResponse::Log)
            return DBToNormalized(amp > 0.0 ? 20.0 * std::log10(amp) : -INFINITY);
        return amp;
    }

    void DrawWidget(IGraphics& g) override {
        IVTrackControlBase::DrawWidget(g);
        DrawMarkers(g);
    }

protected:
    void DrawMarkers(IGraphics& g) {
        if (mResponse != EResponse::Log || mTrackBounds.empty())
            return;
        const IRECT& w = mWidgetBounds;
        for (int m : mMarkers) {
            const double f = DBToNormalized(m);
            if (f < 0.0 || f > 1.0)
                continue;
            if (mDirection == EDirection::Vertical) {
                const float y = w.B - static_cast<float>(f) * w.H();
                g.DrawLine(GetColor(kFR), w.L, y, w.L + 3.f, y);
            } else {
                const float x = w.L + static_cast<float>(f) * w.W();
                g.DrawLine(GetColor(kFR), x, w.B, x, w.B - 3.f);
            }
        }
    }

    EResponse mResponse;
    float mLowRangeDB, mHighRangeDB;
    int mNSegs;
    std::vector<int> mMarkers;
};

// A meter fed by the plug-in's peak/average sender: per channel the average
// becomes the control value (clamped 0..1) and the peak the peak value (not
// clamped).
template <int MAXNC = 1>
class IVPeakAvgMeterControl : public IVMeterControl<MAXNC> {
public:
    using Base = IVMeterControl<MAXNC>;
    using EResponse = typename Base::EResponse;
    using SenderData = iplug::ISenderData<MAXNC>;

    IVPeakAvgMeterControl(const IRECT& bounds, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                          EDirection dir = EDirection::Vertical, std::initializer_list<const char*> trackNames = {},
                          int totalNSegs = 0, EResponse response = EResponse::Log, float lowRangeDB = -60.f,
                          float highRangeDB = 12.f, std::initializer_list<int> markers = {0, -6, -12, -24, -48})
        : Base(bounds, label, style, dir, trackNames, totalNSegs, response, lowRangeDB, highRangeDB, markers) {
        mPeakValues.fill(0.0);
    }

    static constexpr int kUpdateMessage = 0;

    void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData) override {
        if (msgTag != kUpdateMessage || dataSize != static_cast<int>(sizeof(SenderData)) || !pData)
            return;
        SenderData d;
        std::memcpy(&d, pData, sizeof d);
        for (int c = 0; c < d.nChans && c < MAXNC; ++c) {
            const int idx = d.chanOffset + c;
            if (idx < 0 || idx >= MAXNC)
                continue;
            const double peak = this->AmpToNormalized(d.vals[c * 2]);
            double avg = this->AmpToNormalized(d.vals[c * 2 + 1]);
            avg = std::isfinite(avg) ? std::clamp(avg, 0.0, 1.0) : 0.0;
            this->SetValue(avg, idx);
            mPeakValues[static_cast<size_t>(idx)] = peak;
        }
        this->SetDirty(false);
    }

    double GetPeakValue(int ch) const { return ch >= 0 && ch < MAXNC ? mPeakValues[static_cast<size_t>(ch)] : 0.0; }
    void SetPeakValue(int ch, double v) {
        if (ch >= 0 && ch < MAXNC)
            mPeakValues[static_cast<size_t>(ch)] = v;
    }

    void DrawTrack(IGraphics& g, const IRECT& r, int chIdx) override {
        this->DrawTrackBackground(g, r, chIdx);
        this->DrawTrackHandle(g, r, chIdx, false);
        const double p = mPeakValues[static_cast<size_t>(chIdx)];
        IRECT peakRect;
        if (std::isfinite(p) && p > 0.0) {
            const float f = static_cast<float>(std::min(1.0, p));
            peakRect = this->mDirection == EDirection::Vertical
                           ? IRECT(r.L, r.B - f * r.H() - 0.5f, r.R, r.B - f * r.H() + 0.5f)
                           : IRECT(r.L + f * r.W() - 0.5f, r.T, r.L + f * r.W() + 0.5f, r.B);
        }
        DrawPeak(g, peakRect, chIdx, false);
    }

    // Default: a thin line at the peak in the frame colour.
    void DrawPeak(IGraphics& g, const IRECT& r, int chIdx, bool aboveBaseValue) override {
        if (!r.Empty())
            g.FillRect(this->GetColor(kFR), r);
    }

protected:
    std::array<double, MAXNC> mPeakValues;
};

} // namespace iplug::igraphics
