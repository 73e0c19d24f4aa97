#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "controls/BandStripControl.h"
#include "controls/BeefSelectControl.h"
#include "controls/CornerScaleControl.h"
#include "controls/DotSliderControl.h"
#include "controls/LevelMeterControl.h"
#include "controls/PillToggleControl.h"
#include "controls/PresetBarControl.h"
#include "controls/ReductionMeterControl.h"
#include "controls/RideMeterControl.h"
#include "controls/RightClickable.h"
#include "controls/RingKnobControl.h"
#include "controls/ScrimControl.h"
#include "controls/UpdatePillControl.h"
#include "controls/VoiceFloorHandle.h"
#include "editor/ControlTags.h"
#include "editor/EditorSize.h"
#include "editor/EditorStyles.h"
#include "editor/KebabMenuControl.h"
#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IStockControls.h"
#include "params/EParams.h"
#include "updates/UpdateCheck.h"

namespace brackmoore::editor {

using namespace iplug::igraphics;
using namespace brackmoore::controls;

namespace {

constexpr IColor kBackground{255, 10, 10, 10};
constexpr IColor kBody{255, 20, 20, 20};
constexpr IColor kHairline{41, 250, 250, 250};
constexpr IColor kTickMark = kTextFaint;
constexpr IRECT kTitle{25, 44, 365, 74};
constexpr IRECT kLogoText{25, 442, 517, 460};
constexpr float kLogoTop = 442, kLogoBottom = 460, kLogoCentre = 271;

// Column i's centre: INPUT, DE-BLEED, DE-FEEDBACK, ADD AIR, RIDE, OUTPUT.
constexpr float columnCentre(int i) { return 66.f + 82.f * static_cast<float>(i); }
constexpr const char* kColumnHeads[6] = {"INPUT", "DE-BLEED", "DE-FEEDBACK", "ADD AIR", "RIDE", "OUTPUT"};
constexpr int kColumnValueParams[4] = {-1, kBleedReduction, kFeedbackReduction, kAir};
// The meter scale's levels, on the meters' -54..+6 dB tracks at y 144..304.
constexpr int kScaleLevels[5] = {0, -12, -24, -36, -48};

using SlopeHook = std::function<void(const IRECT&)>;

// Canvas rectangles placed on the context's bounds at layout scale s.
struct Placement {
    float L, T, s;
    IRECT operator()(float x0, float y0, float x1, float y1) const {
        return IRECT(L + x0 * s, T + y0 * s, L + x1 * s, T + y1 * s);
    }
    IRECT operator()(const IRECT& r) const { return (*this)(r.L, r.T, r.R, r.B); }
};

// The settings menu holds the pill through these two hooks.
void connectUpdates(KebabMenuControl& menu, UpdatePillControl* pill, updates::UpdateCheck* check) {
    menu.setUpdates([pill](IPopupMenu& m) { pill->addMenuItems(m); },
                    [pill, check](int i) {
                        if (i != 0 || !check)
                            return;
                        check->setEnabled(!check->snapshot().enabled);
                        pill->SetDirty(false);
                    });
}

// The title-clipping hook: the title makes room for the pill's new rectangle.
UpdatePillControl::RelayoutHook titleClipping(IGEditorDelegate* delegate, const IRECT* titleRect) {
    return [delegate, titleRect](const IRECT& pill) {
        IGraphics* ui = delegate ? delegate->GetUI() : nullptr;
        IControl* title = ui ? ui->GetControlWithTag(kCtrlTagTitle) : nullptr;
        if (!title || !titleRect)
            return;
        const IRECT r = titleBesidePill(*titleRect, pill);
        title->SetTargetAndDrawRECTs(r);
        title->SetMouseIsOver(false);
        title->OnResize();
        ui->SetAllControlsDirty();
    };
}

} // namespace

std::optional<IRECT> logoRect(float w, float h) {
    if (!(std::isfinite(w) && w > 0.f && std::isfinite(h) && h > 0.f))
        return std::nullopt;
    const float width = (kLogoBottom - kLogoTop) * (w / h);
    if (!std::isfinite(width))
        return std::nullopt;
    return IRECT(kLogoCentre - 0.5f * width, kLogoTop, kLogoCentre + 0.5f * width, kLogoBottom);
}

IRECT titleBesidePill(const IRECT& title, const IRECT& pill) {
    IRECT r = title;
    if (!pill.Empty())
        r.R = std::min(pill.L - (pill.B - pill.T) * 8.f / 28.f, title.R);
    return r;
}

void layoutEditor(IGraphics& g, EditorBindings b) {
    // Prologue: the window size in pixels as the delegate keeps it.
    const float W = static_cast<float>(g.Width()), H = static_cast<float>(g.Height());
    const float d = g.GetDrawScale(), ps = g.GetPlatformWindowScale();
    if (IGEditorDelegate* dlg = g.GetDelegate())
        dlg->SetEditorSize(static_cast<int>(std::lroundf(std::trunc(W * d) * ps)),
                           static_cast<int>(std::lroundf(std::trunc(H * d) * ps)));
    const float s = std::min(W / kCanvasWidth, H / kCanvasHeight);
    const IRECT bounds = g.GetBounds();
    const Placement at{bounds.L, bounds.T, s};
    if (b.titleRect)
        *b.titleRect = at(kTitle);
    g.EnableMouseOver(true);
    const IColor accent = b.accent.WithAlpha(255);
    const ISVG logo = g.LoadSVG(kLogoFile, "px", 72.f);
    const std::optional<IRECT> logoArea = logo ? logoRect(logo.W(), logo.H()) : std::nullopt;
    const EditorStyles st = editorStyles(s, accent);

    g.LoadFont(kRegularFont, kRegularFontFile);
    g.LoadFont(kCondensedBoldFont, kCondensedBoldFontFile);
    g.AttachPanelBackground(IPattern(kBackground));
    g.SetLayoutOnResize(false);

    g.AttachControl(new CornerScaleControl(at(529, 463, 541, 475)));
    g.AttachControl(new IPanelControl(at(13, 86, 529, 410), kBody), kCtrlTagMainPanel);
    g.AttachControl(new ITextControl(at(kTitle), b.trackLabel.empty() ? kProductTitle : b.trackLabel.c_str(), st.title),
                    kCtrlTagTitle);
    if (logoArea)
        g.AttachControl(new ISVGControl(at(*logoArea), logo, false), kCtrlTagLogo);
    else
        g.AttachControl(new ITextControl(at(kLogoText), kProductTitle, st.logoText), kCtrlTagLogo);
    g.AttachControl(new IPanelControl(at(25, 304, 517, 305), kHairline), kCtrlTagDivider);
    g.AttachControl(new IPanelControl(at(58, 144, 74, 304), kTrackTint));
    g.AttachControl(new IPanelControl(at(468, 144, 484, 304), kTrackTint));

    g.AttachControl(new LevelMeterControl(at(25, 122, 107, 304), st.meter, kVocalTarget, -20.f, 4.f, true, 22.f * s,
                                          false, 16.f * s, st.value, st.caption),
                    kCtrlTagInputMeter);
    g.AttachControl(new LevelMeterControl(at(435, 122, 517, 304), st.meter, -1, -12.f, 3.f, false, 22.f * s, false,
                                          16.f * s, st.value),
                    kCtrlTagOutputMeter);
    g.AttachControl(new VoiceFloorHandle(at(25, 122, 107, 304), kVoiceFloor, at(58, 144, 74, 304),
                                         LevelMeterControl::kLowDb, LevelMeterControl::kHighDb, st.caption, accent, s,
                                         IColor(90, 250, 250, 250), kBody, false, st.value),
                    kCtrlTagVoiceFloor);
    auto* ride = new RideMeterControl(at(353, 122, 435, 304), st.value, 12.f, 20.f * s, 16.f * s, kTrackTint, accent,
                                      IColor(255, 240, 240, 240), kTextDim);
    ride->SetIgnoreMouse(true);
    ride->SetValue(0.5);
    g.AttachControl(ride, kCtrlTagRideMeter);

    const struct {
        float x0;
        int tag, param;
    } sliders[] = {{139, kCtrlTagBleedSlider, kBleedReduction},
                   {221, kCtrlTagFeedbackSlider, kFeedbackReduction},
                   {303, kCtrlTagAirSlider, kAir}};
    for (const auto& sl : sliders)
        g.AttachControl(new DotSliderControl(at(sl.x0, 126, sl.x0 + 18, 322), sl.param, st.slider, 18.f * s, 3.f * s),
                        sl.tag);

    auto reduction = [&](float x0, float bottomDb) {
        return new ReductionMeterControl(at(x0, 305, x0 + 82, 406), 0.f, bottomDb, s, st.caption, st.caption, "",
                                         16.f * s, 0.f, kTrackTint, IColor(209, 250, 250, 250), kTextFaint);
    };
    g.AttachControl(reduction(107, -24.f), kCtrlTagBleedReduction);
    g.AttachControl(reduction(189, -18.f), kCtrlTagFeedbackReduction);

    auto caption = [&](const IRECT& r, int param) {
        return new ICaptionControl(r, param, st.caption, COLOR_TRANSPARENT, true);
    };
    g.AttachControl(new RingKnobControl(at(36, 314, 96, 374), kInput, st.knob), kCtrlTagInputKnob);
    g.AttachControl(new RingKnobControl(at(282, 314, 342, 374), kAirFreq, st.knob), kCtrlTagAirFreqKnob);
    g.AttachControl(caption(at(271, 390, 353, 402), kAirFreq), kCtrlTagAirFreqValue);
    g.AttachControl(new RingKnobControl(at(364, 314, 424, 374), kRideStrength, st.knob), kCtrlTagRideStrengthKnob);
    g.AttachControl(new RingKnobControl(at(446, 314, 506, 374), kSaturation, st.knob), kCtrlTagSaturationKnob);
    g.AttachControl(
        new PillToggleControl(at(429, 45, 517, 73), kSoftBypass, "ACTIVE", "BYPASSED", st.pill, s, accent, true),
        kCtrlTagBypassPill);

    auto* menu = new KebabMenuControl(std::move(b.logGet), std::move(b.logSet), std::move(b.scaleGet),
                                      std::move(b.scaleSet), std::move(b.accentGet), std::move(b.accentSet), b.version);
    menu->setInput(std::move(b.inputGet), std::move(b.inputSet));
    auto* pill = new UpdatePillControl(at(281, 45, 421, 73), st.pill, b.updateCheck,
                                       titleClipping(g.GetDelegate(), b.titleRect));
    connectUpdates(*menu, pill, b.updateCheck);
    g.AttachControl(menu);
    g.AttachControl(pill, kCtrlTagUpdatePill);

    PresetBarControl::Style bar;
    bar.fill = kBody;
    bar.outline = kTextFaint;
    bar.text = kTextBright;
    bar.dimText = kTextDim;
    bar.hoverFill = kTrackTint;
    bar.warning = IColor(255, 255, 157, 46);
    bar.textStyle = IText(11.f * s, kTextDim, kRegularFont, EAlign::Center, EVAlign::Middle, 0.f);
    bar.scale = s;
    bar.label = "";
    bar.barFill = IColor(255, 17, 17, 17);
    bar.bottomLine = IColor(26, 250, 250, 250);
    bar.insetLeft = 25.f * s;
    bar.insetRight = 25.f * s;
    g.AttachControl(new PresetBarControl(IRECT(bounds.L, bounds.T, bounds.R, bounds.T + 32.f * s), std::move(bar),
                                         std::move(b.presets), [menu](const IRECT& button) {
                                             menu->buildMenu();
                                             if (IGraphics* ui = menu->GetUI())
                                                 ui->CreatePopupMenu(*menu, menu->menu, button, 0);
                                         }));

    auto* strip = new BandStripControl(at(85, 404, 457, 440), kHighPass, kLowPass, kHighPassOn, kLowPassOn,
                                       kHighPassSlope, kLowPassSlope, s, accent, st.captionBright, 21.f);
    auto slopeHook = [strip](int band) -> SlopeHook {
        return [strip, band](const IRECT& r) { strip->openSlopeMenu(band, r); };
    };
    g.AttachControl(new RightClickable<PillToggleControl>(slopeHook(0), at(25, 422, 71, 442), kHighPassOn, "HP", "HP",
                                                          st.pill, s, accent, false),
                    kCtrlTagHighPassSwitch);
    g.AttachControl(new RightClickable<PillToggleControl>(slopeHook(1), at(471, 422, 517, 442), kLowPassOn, "LP", "LP",
                                                          st.pill, s, accent, false),
                    kCtrlTagLowPassSwitch);
    g.AttachControl(new RightClickable<ICaptionControl>(slopeHook(0), at(8, 444, 88, 458), kHighPass, st.caption,
                                                        COLOR_TRANSPARENT, true),
                    kCtrlTagHighPassValue);
    g.AttachControl(new RightClickable<ICaptionControl>(slopeHook(1), at(454, 444, 534, 458), kLowPass, st.caption,
                                                        COLOR_TRANSPARENT, true),
                    kCtrlTagLowPassValue);
    g.AttachControl(strip, kCtrlTagBandStrip);

    for (int i = 0; i < 6; ++i) {
        const float cx = columnCentre(i);
        g.AttachControl(new ITextControl(at(cx - 41, 106, cx + 41, 122), kColumnHeads[i], st.head),
                        kCtrlTagColumnHead + i);
    }
    for (int i = 1; i <= 3; ++i) {
        const float cx = columnCentre(i);
        g.AttachControl(new ICaptionControl(at(cx - 41, 122, cx + 41, 140), kColumnValueParams[i], st.value,
                                            COLOR_TRANSPARENT, true),
                        kCtrlTagColumnValue + i);
    }
    g.AttachControl(caption(at(25, 390, 107, 402), kInput), kCtrlTagInputValue);
    g.AttachControl(caption(at(353, 390, 435, 402), kRideStrength), kCtrlTagRideStrengthValue);
    g.AttachControl(caption(at(435, 390, 517, 402), kSaturation), kCtrlTagSaturationValue);
    g.AttachControl(new ITextControl(at(25, 376, 107, 390), "GAIN", st.value), kCtrlTagGainCaption);
    g.AttachControl(new ITextControl(at(271, 376, 353, 390), "FREQ", st.value), kCtrlTagFreqCaption);
    g.AttachControl(new ITextControl(at(353, 376, 435, 390), "RANGE", st.value), kCtrlTagRangeCaption);
    g.AttachControl(new BeefSelectControl(at(435, 376, 517, 390), kBeefKnob, accent, st.value,
                                          IText(10.f * s, COLOR_WHITE, kRegularFont),
                                          IText(10.f * s, COLOR_BLACK, kRegularFont), 12.f * s, 2.f * s),
                    kCtrlTagBeefSelect);
    if (b.bindBeefKnob)
        b.bindBeefKnob();

    for (int v : kScaleLevels) {
        const float y = 144.f + static_cast<float>(6 - v) * 160.f / 60.f;
        const std::string label = std::to_string(v);
        g.AttachControl(new ITextControl(at(23, y - 6, 51, y + 6), label.c_str(), st.tickFar));
        g.AttachControl(new ITextControl(at(491, y - 6, 519, y + 6), label.c_str(), st.tickNear));
        g.AttachControl(new IPanelControl(at(53, y, 56, y + 1), kTickMark));
        g.AttachControl(new IPanelControl(at(486, y, 489, y + 1), kTickMark));
    }
    for (int i = 0; i < 6; ++i)
        g.AttachControl(new IPanelControl(at(columnCentre(i) - 0.5f, 301, columnCentre(i) + 0.5f, 308), kHairline));
    for (int k = 0; k < 5; ++k)
        g.AttachControl(new ITextControl(at(99.f + 82.f * k, 297, 111.f + 82.f * k, 309), "\xE2\x80\xBA", st.arrow));

    g.AttachControl(new ITextControl(at(25, 460, 517, 472), b.modelStatus.c_str(), st.status), kCtrlTagStatusLine);
    g.AttachControl(new ScrimControl(at(0, 76, 542, 476), kSoftBypass, IColor(179, 10, 10, 10)), kCtrlTagScrim);
}

} // namespace brackmoore::editor
