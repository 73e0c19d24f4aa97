#include "igraphics/IGraphicsStructs.h"

#include "igraphics/IGraphicsDefaults.h"

namespace iplug::igraphics {

IText::IText()
    : mSize(defaults::kDefaultTextSize), mFGColor(defaults::kDefaultTextColor),
      mTextEntryBGColor(defaults::kTextEntryBGColor), mTextEntryFGColor(defaults::kTextEntryFGColor) {}

IText::IText(float size, const IColor& color, const char* font, EAlign align, EVAlign valign, float angle)
    : IText(size, color, font, align, valign, angle, defaults::kTextEntryBGColor, defaults::kTextEntryFGColor) {}

IText::IText(float size, const IColor& color, const char* font, EAlign align, EVAlign valign, float angle,
             const IColor& entryBG, const IColor& entryFG)
    : mSize(size), mFGColor(color), mFont(font && *font ? font : "Roboto-Regular"), mAlign(align), mVAlign(valign),
      mAngle(angle), mTextEntryBGColor(entryBG), mTextEntryFGColor(entryFG) {}

IVColorSpec::IVColorSpec() {
    for (int i = 0; i < kNumVColors; ++i) mColors[i] = defaults::kStyleColors[i];
}

IVStyle::IVStyle()
    : labelText(defaults::kStyleLabelSize, defaults::kDefaultTextColor),
      valueText(defaults::kStyleValueSize, defaults::kDefaultTextColor) {}

const IVStyle DEFAULT_STYLE{};

} // namespace iplug::igraphics
