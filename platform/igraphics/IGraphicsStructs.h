#pragma once
// Plain value types of the editor toolkit: geometry, colours, text styles,
// mouse modifiers, cursors, vector styles and SVG handles. All geometry is in
// canvas units (points of the design canvas); the graphics context maps them
// to pixels with its draw scale.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace iplug::igraphics {

inline constexpr int kNoParameter = -1;
inline constexpr int kNoValIdx = -1;
inline constexpr int kNoTag = -1;

// ---------------------------------------------------------------- IRECT

struct IRECT {
    float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
    static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

    constexpr float W() const { return R - L; }
    constexpr float H() const { return B - T; }
    constexpr float MW() const { return 0.5f * (L + R); }
    constexpr float MH() const { return 0.5f * (T + B); }

    // The all-zero rectangle; it contains nothing.
    constexpr bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
    constexpr bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
    constexpr bool operator!=(const IRECT& o) const { return !(*this == o); }

    // Half-open: L <= x < R and T <= y < B.
    constexpr bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
    // Whole containment of another rectangle (edges may coincide).
    constexpr bool Contains(const IRECT& o) const {
        return !Empty() && !o.Empty() && o.L >= L && o.R <= R && o.T >= T && o.B <= B;
    }
    constexpr bool Intersects(const IRECT& o) const {
        return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
    }
    IRECT Intersect(const IRECT& o) const {
        if (!Intersects(o))
            return {};
        return {std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
    }
    IRECT Union(const IRECT& o) const {
        if (Empty())
            return o;
        if (o.Empty())
            return *this;
        return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
    }

    // Grown by pad on every side (a negative pad shrinks).
    constexpr IRECT GetPadded(float pad) const { return {L - pad, T - pad, R + pad, B + pad}; }
    constexpr IRECT GetPadded(float l, float t, float r, float b) const { return {L + l, T + t, R + r, B + b}; }
    // Shrunk left and right (top and bottom) by pad.
    constexpr IRECT GetHShrunk(float pad) const { return {L + pad, T, R - pad, B}; }
    constexpr IRECT GetVShrunk(float pad) const { return {L, T + pad, R, B - pad}; }
    // Shrunk by a fraction of the height at top and bottom (0.1 trims 10 % from each).
    constexpr IRECT GetVTrimmedFrac(float frac) const { return {L, T + frac * H(), R, B - frac * H()}; }

    // Strips cut from one side, and what remains without them.
    constexpr IRECT GetFromTop(float h) const { return {L, T, R, T + h}; }
    constexpr IRECT GetFromBottom(float h) const { return {L, B - h, R, B}; }
    constexpr IRECT GetFromLeft(float w) const { return {L, T, L + w, B}; }
    constexpr IRECT GetFromRight(float w) const { return {R - w, T, R, B}; }
    constexpr IRECT GetReducedFromTop(float h) const { return {L, T + h, R, B}; }
    constexpr IRECT GetReducedFromBottom(float h) const { return {L, T, R, B - h}; }
    constexpr IRECT GetReducedFromLeft(float w) const { return {L + w, T, R, B}; }
    constexpr IRECT GetReducedFromRight(float w) const { return {L, T, R - w, B}; }

    // A column of width w (row of height h) centred in this rectangle.
    constexpr IRECT GetCentredColumn(float w) const { return {MW() - 0.5f * w, T, MW() + 0.5f * w, B}; }
    constexpr IRECT GetCentredRow(float h) const { return {L, MH() - 0.5f * h, R, MH() + 0.5f * h}; }
    // A w x h rectangle centred on this one's centre.
    constexpr IRECT GetCentredInside(float w, float h) const {
        return {MW() - 0.5f * w, MH() - 0.5f * h, MW() + 0.5f * w, MH() + 0.5f * h};
    }
    // Grown by pad left and right (top and bottom) only.
    constexpr IRECT GetHPadded(float pad) const { return {L - pad, T, R + pad, B}; }
    constexpr IRECT GetVPadded(float pad) const { return {L, T - pad, R, B + pad}; }
    // A column (row) reaching pad either side of the centre.
    constexpr IRECT GetMidHPadded(float pad) const { return GetCentredColumn(2.f * pad); }
    constexpr IRECT GetMidVPadded(float pad) const { return GetCentredRow(2.f * pad); }
    constexpr IRECT GetHShifted(float dx) const { return GetTranslated(dx, 0.f); }
    constexpr IRECT GetVShifted(float dy) const { return GetTranslated(0.f, dy); }
    constexpr IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
    // Cuts a strip off this rectangle and returns it.
    IRECT ReduceFromTop(float h) {
        const IRECT s = GetFromTop(h);
        T += h;
        return s;
    }
    IRECT ReduceFromBottom(float h) {
        const IRECT s = GetFromBottom(h);
        B -= h;
        return s;
    }
    IRECT ReduceFromLeft(float w) {
        const IRECT s = GetFromLeft(w);
        L += w;
        return s;
    }
    IRECT ReduceFromRight(float w) {
        const IRECT s = GetFromRight(w);
        R -= w;
        return s;
    }
    // Part i of n equal parts, side by side (vertical strips) or stacked.
    constexpr IRECT SubRectHorizontal(int n, int i) const { return {L + W() * i / n, T, L + W() * (i + 1) / n, B}; }
    constexpr IRECT SubRectVertical(int n, int i) const { return {L, T + H() * i / n, R, T + H() * (i + 1) / n}; }
    constexpr IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }
    // A canvas rectangle placed at origin (x0, y0) with scale s.
    constexpr IRECT GetPlaced(float x0, float y0, float s) const {
        return {x0 + L * s, y0 + T * s, x0 + R * s, y0 + B * s};
    }
    constexpr IRECT WithRight(float r) const { return {L, T, r, B}; }
};

// ---------------------------------------------------------------- IColor

struct IColor {
    int A = 255, R = 0, G = 0, B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

    constexpr bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
    constexpr bool operator!=(const IColor& o) const { return !(*this == o); }

    constexpr IColor WithAlpha(int a) const { return {a, R, G, B}; }
    // Alpha as a fraction 0..1 of full opacity.
    IColor WithOpacity(float o) const {
        return {static_cast<int>(std::lround(std::clamp(o, 0.f, 1.f) * 255.f)), R, G, B};
    }
    constexpr bool IsTransparent() const { return A <= 0; }
};

inline constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline constexpr IColor COLOR_TRANSLUCENT(10, 0, 0, 0);
inline constexpr IColor COLOR_BLACK(255, 0, 0, 0);
inline constexpr IColor COLOR_WHITE(255, 255, 255, 255);
inline constexpr IColor COLOR_GRAY(255, 127, 127, 127);
inline constexpr IColor COLOR_LIGHT_GRAY(255, 240, 240, 240);
inline constexpr IColor COLOR_MID_GRAY(255, 200, 200, 200);
inline constexpr IColor COLOR_DARK_GRAY(255, 70, 70, 70);
inline constexpr IColor COLOR_RED(255, 255, 0, 0);
inline constexpr IColor COLOR_GREEN(255, 0, 255, 0);
inline constexpr IColor COLOR_BLUE(255, 0, 0, 255);
inline constexpr IColor COLOR_YELLOW(255, 255, 255, 0);
inline constexpr IColor COLOR_ORANGE(255, 255, 127, 0);

// A solid fill pattern (the only kind the toolkit needs).
struct IPattern {
    IColor color;
    constexpr IPattern() = default;
    constexpr IPattern(const IColor& c) : color(c) {}
};

// Optional blending of one drawing operation; null means plain source-over.
enum class EBlend { Default, Clobber, Add };
struct IBlend {
    EBlend method = EBlend::Default;
    float weight = 1.f;
    constexpr IBlend() = default;
    constexpr IBlend(EBlend m, float w = 1.f) : method(m), weight(w) {}
};

// ---------------------------------------------------------------- text

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

struct IText {
    float mSize = 14.f;
    IColor mFGColor = COLOR_BLACK;
    std::string mFont = "Roboto-Regular";
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;
    float mAngle = 0.f;
    IColor mTextEntryBGColor; // set by the constructor from the toolkit defaults
    IColor mTextEntryFGColor;

    IText();
    IText(float size, const IColor& color = COLOR_BLACK, const char* font = nullptr, EAlign align = EAlign::Center,
          EVAlign valign = EVAlign::Middle, float angle = 0.f);
    IText(float size, const IColor& color, const char* font, EAlign align, EVAlign valign, float angle,
          const IColor& entryBG, const IColor& entryFG);

    IText WithFGColor(const IColor& c) const {
        IText t = *this;
        t.mFGColor = c;
        return t;
    }
    IText WithAlign(EAlign a) const {
        IText t = *this;
        t.mAlign = a;
        return t;
    }
    IText WithVAlign(EVAlign a) const {
        IText t = *this;
        t.mVAlign = a;
        return t;
    }
    IText WithSize(float s) const {
        IText t = *this;
        t.mSize = s;
        return t;
    }
    IText WithFont(const char* f) const {
        IText t = *this;
        t.mFont = f ? f : "";
        return t;
    }
    IText WithTEColors(const IColor& bg, const IColor& fg) const {
        IText t = *this;
        t.mTextEntryBGColor = bg;
        t.mTextEntryFGColor = fg;
        return t;
    }
    bool operator==(const IText& o) const {
        return mSize == o.mSize && mFGColor == o.mFGColor && mFont == o.mFont && mAlign == o.mAlign &&
               mVAlign == o.mVAlign && mAngle == o.mAngle && mTextEntryBGColor == o.mTextEntryBGColor &&
               mTextEntryFGColor == o.mTextEntryFGColor;
    }
};

// ---------------------------------------------------------------- mouse, cursors

struct IMouseMod {
    bool L = false, R = false, S = false, C = false, A = false;
    constexpr IMouseMod() = default;
    constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
        : L(l), R(r), S(s), C(c), A(a) {}
    // The right button, or the left button while Control is held.
    constexpr bool IsRightClick() const { return R || (L && C); }
};

enum class ECursor {
    ARROW,
    IBEAM,
    WAIT,
    CROSS,
    UPARROW,
    SIZENWSE,
    SIZENESW,
    SIZEWE,
    SIZENS,
    SIZEALL,
    INO,
    HAND,
    APPSTARTING,
    HELP
};

enum class EDirection { Vertical, Horizontal };

// ---------------------------------------------------------------- SVG

// A loaded SVG drawing; copies share the document. Invalid when loading failed.
class ISVG {
public:
    struct Document; // owns the parsed drawing (defined with the drawing back end)

    ISVG() = default;
    explicit ISVG(std::shared_ptr<Document> doc, float w, float h) : mDoc(std::move(doc)), mW(w), mH(h) {}

    bool IsValid() const { return mDoc != nullptr; }
    explicit operator bool() const { return IsValid(); }
    float W() const { return mW; }
    float H() const { return mH; }
    const std::shared_ptr<Document>& GetDocument() const { return mDoc; }

private:
    std::shared_ptr<Document> mDoc;
    float mW = 0.f, mH = 0.f;
};

// ---------------------------------------------------------------- vector styles

enum EVColor { kBG = 0, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3, kNumVColors };
inline constexpr EVColor kOFF = kFG;
inline constexpr EVColor kON = kPR;

struct IVColorSpec {
    IColor mColors[kNumVColors];
    IVColorSpec(); // the toolkit's default colours
    const IColor& GetColor(EVColor c) const { return mColors[c]; }
    void SetColor(EVColor c, const IColor& col) { mColors[c] = col; }
};

struct IVStyle {
    bool showLabel = true;
    bool showValue = true;
    IVColorSpec colorSpec;
    IText labelText;
    IText valueText;
    bool hideCursor = false;
    bool drawFrame = true;
    bool drawShadows = true;
    bool emboss = false;
    float roundness = 0.f;
    float frameThickness = 1.f;
    float shadowOffset = 3.f;
    float widgetFrac = 1.f;
    float angle = 0.f;

    IVStyle(); // the toolkit's default style

    const IColor& GetColor(EVColor c) const { return colorSpec.GetColor(c); }
    IVStyle WithShowLabel(bool v = true) const {
        IVStyle s = *this;
        s.showLabel = v;
        return s;
    }
    IVStyle WithShowValue(bool v = true) const {
        IVStyle s = *this;
        s.showValue = v;
        return s;
    }
    IVStyle WithDrawFrame(bool v = true) const {
        IVStyle s = *this;
        s.drawFrame = v;
        return s;
    }
    IVStyle WithDrawShadows(bool v = true) const {
        IVStyle s = *this;
        s.drawShadows = v;
        return s;
    }
    IVStyle WithEmboss(bool v = true) const {
        IVStyle s = *this;
        s.emboss = v;
        return s;
    }
    IVStyle WithRoundness(float v) const {
        IVStyle s = *this;
        s.roundness = v;
        return s;
    }
    IVStyle WithFrameThickness(float v) const {
        IVStyle s = *this;
        s.frameThickness = v;
        return s;
    }
    IVStyle WithWidgetFrac(float v) const {
        IVStyle s = *this;
        s.widgetFrac = v;
        return s;
    }
    IVStyle WithLabelText(const IText& t) const {
        IVStyle s = *this;
        s.labelText = t;
        return s;
    }
    IVStyle WithValueText(const IText& t) const {
        IVStyle s = *this;
        s.valueText = t;
        return s;
    }
    IVStyle WithColor(EVColor c, const IColor& col) const {
        IVStyle s = *this;
        s.colorSpec.SetColor(c, col);
        return s;
    }
    IVStyle WithColors(const IVColorSpec& spec) const {
        IVStyle s = *this;
        s.colorSpec = spec;
        return s;
    }
};

extern const IVStyle DEFAULT_STYLE;

} // namespace iplug::igraphics
