#pragma once
// The program's own delegate messages to its controls.

// Idle poll -> input meter: one 32-bit float, the vocal level in dB
// (-96 when nothing is detected).
inline constexpr int kMsgVocalLevel = 8001;
