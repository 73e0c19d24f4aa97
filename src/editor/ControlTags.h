#pragma once
#include "controls/ControlMessages.h"

// Tags by which the editor's controls are found again, and the program's own
// delegate message (declared with the controls). Untagged controls carry the toolkit's -1. The gaps follow
// the column numbering of the layout (column i: 200 + i heads, 210 + i values,
// 220 + i input/ride/output captions, 230 + i captions).

enum EControlTags {
    kCtrlTagInputMeter = 100,
    kCtrlTagOutputMeter = 101,
    kCtrlTagTitle = 103,
    kCtrlTagInputKnob = 104,
    kCtrlTagBypassPill = 105,
    kCtrlTagBleedSlider = 106,
    kCtrlTagFeedbackSlider = 107,
    kCtrlTagBleedReduction = 108,
    kCtrlTagFeedbackReduction = 109,
    kCtrlTagHighPassValue = 110,
    kCtrlTagHighPassSwitch = 111,
    kCtrlTagLowPassValue = 112,
    kCtrlTagLowPassSwitch = 113,
    kCtrlTagStatusLine = 114,
    kCtrlTagMainPanel = 115,
    kCtrlTagLogo = 116,
    kCtrlTagDivider = 117,
    kCtrlTagBandStrip = 118,
    kCtrlTagAirSlider = 119,
    kCtrlTagAirFreqKnob = 120,
    kCtrlTagAirFreqValue = 121,
    kCtrlTagRideMeter = 122,
    kCtrlTagVoiceFloor = 123,
    kCtrlTagRideStrengthKnob = 124,
    kCtrlTagSaturationKnob = 125,
    kCtrlTagBeefSelect = 126,
    kCtrlTagUpdatePill = 127,
    kCtrlTagColumnHead = 200,  // + column 0..5
    kCtrlTagColumnValue = 210, // + column 1..3
    kCtrlTagInputValue = 220,
    kCtrlTagRideStrengthValue = 224,
    kCtrlTagSaturationValue = 225,
    kCtrlTagGainCaption = 230,
    kCtrlTagFreqCaption = 233,
    kCtrlTagRangeCaption = 234,
    kCtrlTagScrim = 240,
};
