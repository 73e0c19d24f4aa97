#pragma once
// One plug-in parameter: its range, shape, step and texts, and its current
// value. The value is atomic: the audio thread reads it while the main thread
// writes it. Everything else is set once at declaration (main thread).

#include <atomic>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "iplug/WDL_String.h"

namespace iplug {

class IParam {
public:
    enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };
    enum EParamUnit {
        kUnitPercentage,
        kUnitSeconds,
        kUnitMilliseconds,
        kUnitSamples,
        kUnitDB,
        kUnitLinearGain,
        kUnitPan,
        kUnitPhase,
        kUnitDegrees,
        kUnitMeters,
        kUnitRate,
        kUnitRatio,
        kUnitFrequency,
        kUnitOctaves,
        kUnitCents,
        kUnitAbsCents,
        kUnitSemitones,
        kUnitMIDINote,
        kUnitMIDICtrlNum,
        kUnitBPM,
        kUnitBeats,
        kUnitCustom,
    };
    enum EFlags {
        kFlagsNone = 0,
        kFlagCannotAutomate = 1 << 0,
        kFlagStepped = 1 << 1,
        kFlagNegateDisplay = 1 << 2,
        kFlagSignDisplay = 1 << 3,
        kFlagMeta = 1 << 4,
    };

    // How the normalised position 0..1 maps onto min..max.
    struct Shape {
        enum Kind { kLinear, kPowCurve, kExp };
        Kind kind = kLinear;
        double power = 1.0;
    };
    struct ShapeLinear : Shape {
        ShapeLinear() : Shape{kLinear, 1.0} {}
    };
    // min + (max - min) * x^power
    struct ShapePowCurve : Shape {
        explicit ShapePowCurve(double p) : Shape{kPowCurve, p} {}
    };
    // min * (max / min)^x; needs min > 0
    struct ShapeExp : Shape {
        ShapeExp() : Shape{kExp, 1.0} {}
    };

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0, const char* group = "",
                  const char* offText = "off", const char* onText = "on");
    void InitEnum(const char* name, int defaultValue, std::initializer_list<const char*> texts, const char* label = "",
                  int flags = 0, const char* group = "");
    void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "", int flags = 0,
                  const char* group = "");
    void InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label = "", int flags = 0,
                 const char* group = "");
    void InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                    const char* label = "", int flags = 0, const char* group = "", const Shape& shape = ShapeLinear(),
                    EParamUnit unit = kUnitCustom);
    void InitGain(const char* name, double defaultValue = 0., double minValue = -70., double maxValue = 24.,
                  double step = 0.5, int flags = 0, const char* group = "");
    void InitPercentage(const char* name, double defaultValue = 0., double minValue = 0., double maxValue = 100.,
                        int flags = 0, const char* group = "");
    void InitFrequency(const char* name, double defaultValue = 1000., double minValue = 0.1, double maxValue = 10000.,
                       double step = 0.1, int flags = 0, const char* group = "");

    // A text shown in place of the number for one value (enum and bool entries).
    void SetDisplayText(double value, const char* text);

    // Values.
    double Value() const { return mValue.load(std::memory_order_relaxed); }
    bool Bool() const { return Value() >= 0.5; }
    int Int() const { return static_cast<int>(Value()); }
    // Stores the value snapped (stepped kinds) and clamped.
    void Set(double value) { mValue.store(Constrain(value), std::memory_order_relaxed); }
    void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
    void SetToDefault() { Set(mDefault); }
    double GetNormalized() const { return ToNormalized(Value()); }

    // Snapped to the step for stepped kinds, clamped to min..max.
    double Constrain(double value) const;
    // Constrained, mapped through the shape, limited to 0..1.
    double ToNormalized(double value) const;
    // Mapped through the shape, then constrained.
    double FromNormalized(double normalized) const;

    // Description.
    const char* GetName() const { return mName.c_str(); }
    const char* GetLabel() const { return mLabel.c_str(); }
    const char* GetGroup() const { return mGroup.c_str(); }
    EParamType Type() const { return mType; }
    EParamUnit Unit() const { return mUnit; }
    const Shape& GetShape() const { return mShape; }
    double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetRange() const { return mMax - mMin; }
    double GetStep() const { return mStep; }
    int GetFlags() const { return mFlags; }
    bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
    bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
    int GetDisplayPrecision() const { return mDisplayPrecision; }
    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    const char* GetDisplayText(double value) const; // null when the value has none
    const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;

    // The value as shown: its display text, or the number with the step's
    // decimals ("20.0", "-50.5", "9000"). No label.
    void GetDisplay(WDL_String& out, bool withDisplayText = true) const {
        GetDisplay(Value(), false, out, withDisplayText);
    }
    void GetDisplay(double value, bool normalized, WDL_String& out, bool withDisplayText = true) const;
    // As GetDisplay, then a blank and the label when there is one and no
    // display text was used ("1000.0 Hz").
    void GetDisplayWithLabel(WDL_String& out, bool withDisplayText = true) const;

    // Reads a typed text back: a display text, else a number (a trailing
    // label is ignored). Returns false when nothing could be read.
    bool StringToValue(const char* text, double& value) const;

private:
    void init(EParamType type, const char* name, double defaultValue, double minValue, double maxValue, double step,
              const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit);

    EParamType mType = kTypeNone;
    EParamUnit mUnit = kUnitCustom;
    std::string mName, mLabel, mGroup;
    double mMin = 0., mMax = 1., mDefault = 0., mStep = 1.;
    int mFlags = 0;
    int mDisplayPrecision = 0;
    Shape mShape;
    std::vector<std::pair<double, std::string>> mDisplayTexts;
    std::atomic<double> mValue{0.};

    static_assert(std::atomic<double>::is_always_lock_free);
};

} // namespace iplug
