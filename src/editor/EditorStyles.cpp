#include "editor/EditorStyles.h"

namespace brackmoore::editor {

using namespace iplug::igraphics;

namespace {

IText text(float size, const IColor& colour, const char* font = kRegularFont, EAlign align = EAlign::Center) {
    return IText(size, colour, font, align, EVAlign::Middle, 0.f);
}

// The toolkit's default style without label, value, frame or shadows.
IVStyle vectorStyle(const IText& label, const IText& value) {
    return DEFAULT_STYLE.WithShowLabel(false)
        .WithShowValue(false)
        .WithDrawFrame(false)
        .WithDrawShadows(false)
        .WithLabelText(label)
        .WithValueText(value);
}

} // namespace

EditorStyles editorStyles(float s, const IColor& accent) {
    EditorStyles st;
    st.title = text(23.f * s, kTextBright, kCondensedBoldFont, EAlign::Near);
    st.logoText = text(15.f * s, kTextDim, kCondensedBoldFont);
    st.head = text(12.f * s, kTextDim);
    st.pill = text(11.5f * s, kTextDim);
    st.value = text(14.f * s, kTextBright);
    st.caption = text(12.5f * s, kTextDim);
    st.captionBright = text(12.5f * s, kTextBright);
    st.status = text(12.f * s, kTextFaint);
    st.tickFar = text(10.f * s, kTextFaint, kRegularFont, EAlign::Far);
    st.tickNear = text(10.f * s, kTextFaint, kRegularFont, EAlign::Near);
    st.arrow = text(11.f * s, IColor(51, 250, 250, 250));

    st.meter = vectorStyle(st.head, st.value)
                   .WithColor(kBG, COLOR_TRANSPARENT)
                   .WithColor(kFG, accent)
                   .WithColor(kFR, kTextBright)
                   .WithColor(kHL, kTrackTint);
    st.slider = vectorStyle(st.head, st.value)
                    .WithColor(kBG, COLOR_TRANSPARENT)
                    .WithColor(kFG, kTextBright)
                    .WithColor(kPR, IColor(255, 210, 210, 210))
                    .WithColor(kFR, kTextBright)
                    .WithColor(kSH, kTrackTint)
                    .WithColor(kX1, accent);
    st.knob = vectorStyle(st.head, st.value)
                  .WithColor(kBG, COLOR_TRANSPARENT)
                  .WithColor(kFG, IColor(255, 30, 30, 30))
                  .WithColor(kPR, IColor(255, 34, 34, 34))
                  .WithColor(kFR, kTextBright)
                  .WithColor(kX1, accent);
    return st;
}

} // namespace brackmoore::editor
