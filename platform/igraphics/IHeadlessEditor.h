#pragma once
// Drives the plug-in's editor without a window: obtained by queryInterface on
// the plug-in's IPlugView (IHeadlessEditor::iid). Coordinates are canvas
// units of the design canvas; flags combine the EHeadlessFlags.

#include "vst3/base.h"

namespace iplug::igraphics {

enum EHeadlessFlags : Steinberg::int32 {
    kHeadlessLeft = 1,  // left button (the default when no button is given)
    kHeadlessRight = 2, // right button
    kHeadlessShift = 4,
    kHeadlessControl = 8,
    kHeadlessAlt = 16,
    kHeadlessDouble = 32, // click: a double click (two presses, the second as a double click)
};

class IHeadlessEditor : public Steinberg::FUnknown {
public:
    // Builds the editor at a draw scale (0.5..4), without a window. The view
    // must not be attached to a window. kResultOk when the editor is open.
    virtual Steinberg::tresult openHeadless(float scale) = 0;
    // Draws what the editor shows now and writes it as a PNG file.
    virtual Steinberg::tresult renderPNG(const char* path) = 0;
    // A press and release at (x, y), after the pointer moved there.
    virtual Steinberg::tresult click(float x, float y, Steinberg::int32 flags) = 0;
    // A press at (x1, y1), movement in small steps to (x2, y2), a release there.
    virtual Steinberg::tresult drag(float x1, float y1, float x2, float y2, Steinberg::int32 flags) = 0;
    // Pointer movement to (x, y) without a button (hovering).
    virtual Steinberg::tresult moveTo(float x, float y) = 0;
    // Replaces the open text entry's text with utf8 and commits it;
    // kResultFalse when no text entry is open.
    virtual Steinberg::tresult typeText(const char* utf8) = 0;
    // One redraw tick (controls polled as on a window's timer).
    virtual Steinberg::tresult tick() = 0;
    // Closes the headless editor; the editor size of before is restored.
    virtual Steinberg::tresult closeHeadless() = 0;

    VST3_IID(0x6BD25FD3, 0x0819CAC7, 0xB878115C, 0xB09BA6AC)
};

} // namespace iplug::igraphics
