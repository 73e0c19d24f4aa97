// How "--param NAME=VALUE" is read, against the built bundle loaded in
// process: each value form a user may type, and each near miss that must be
// refused rather than taken as something else.

#include "lib/HostError.h"
#include "lib/ParamValues.h"
#include "lib/Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using tamberly::host::HostError;
using tamberly::host::Session;

struct ValueCase {
    const char* name;
    const char* item;
    double plain;        // the plain value set, when accepted
    const char* refusal; // a piece of the message, when refused (nullptr: accepted)
};

class ParamValue : public ::testing::TestWithParam<ValueCase> {
protected:
    static void SetUpTestSuite() { session = std::make_unique<Session>(TAMBERLY_BUNDLE_DIR); }
    static void TearDownTestSuite() { session.reset(); }
    static std::unique_ptr<Session> session;
};

std::unique_ptr<Session> ParamValue::session;

TEST_P(ParamValue, IsReadExactlyOrRefusedWithWhatTheParameterTakes) {
    const ValueCase& c = GetParam();
    auto& plugin = *session->plugin;
    const auto params = plugin.parameters();
    if (!c.refusal) {
        const auto setting = tamberly::host::resolveSetting(plugin, params, c.item);
        const double plain = plugin.controller()->normalizedParamToPlain(setting.param.id, setting.normalized);
        EXPECT_NEAR(plain, c.plain, 1e-6 * std::max(1.0, std::abs(c.plain))) << c.item;
        return;
    }
    try {
        tamberly::host::resolveSetting(plugin, params, c.item);
        ADD_FAILURE() << c.item << " was accepted";
    } catch (const HostError& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParamValue,
    ::testing::Values(
        // Good forms.
        ValueCase{"plain_number", "Input=-6.5", -6.5, nullptr}, ValueCase{"own_unit", "Input=-6 dB", -6.0, nullptr},
        ValueCase{"own_unit_no_blank", "Input=3dB", 3.0, nullptr}, ValueCase{"exponent", "Input=1.5e1", 15.0, nullptr},
        ValueCase{"hertz", "High-Pass=120 Hz", 120.0, nullptr},
        ValueCase{"kilohertz", "High-Pass=0.12 kHz", 120.0, nullptr},
        ValueCase{"kilohertz_at_the_top", "High-Pass=1 kHz", 1000.0, nullptr},
        ValueCase{"kilohertz_any_case", "Air Freq=6.5khz", 6500.0, nullptr},
        ValueCase{"percent", "Feedback Reduction=50 %", 50.0, nullptr},
        ValueCase{"name_any_case", "feedback reduction=50%", 50.0, nullptr},
        ValueCase{"list_text", "Low-Pass Slope=48 dB/oct", 5.0, nullptr},
        ValueCase{"list_index", "Low-Pass Slope=2", 2.0, nullptr},
        ValueCase{"toggle_text", "High-Pass On=off", 0.0, nullptr},
        ValueCase{"toggle_word", "Soft Bypass=yes", 1.0, nullptr}, ValueCase{"host_bypass", "Bypass=on", 1.0, nullptr},
        // Units that scale past the range, or a range missed after conversion.
        ValueCase{"kilohertz_past_the_top", "High-Pass=2 kHz", 0, "out of range 20 to 1000 Hz ('2 kHz' is 2000 Hz)"},
        ValueCase{"kilohertz_far_past", "High-Pass=120 kHz", 0, "out of range 20 to 1000 Hz"},
        ValueCase{"below_the_range", "High-Pass=5 Hz", 0, "out of range 20 to 1000 Hz"},
        // Numbers with something more in them.
        ValueCase{"decimal_comma", "Input=6,5", 0, "expected a number from -24 to 24 dB"},
        ValueCase{"two_points", "Input=6.5.5", 0, "expected a number from -24 to 24 dB"},
        ValueCase{"hexadecimal", "Input=0x10", 0, "expected a number from -24 to 24 dB"},
        ValueCase{"infinity", "Input=inf", 0, "expected a number from -24 to 24 dB"},
        ValueCase{"trailing_word", "Input=6 dB please", 0, "not a unit of it; expected a number from -24 to 24 dB"},
        ValueCase{"empty", "Input=", 0, "expected a number from -24 to 24 dB"},
        // Units of another parameter.
        ValueCase{"hertz_for_decibels", "Input=6 Hz", 0,
                  "'Hz' is not a unit of it; expected a number from -24 to 24 dB"},
        ValueCase{"decibels_for_percent", "Feedback Reduction=50 dB", 0,
                  "'dB' is not a unit of it; expected a number from 0 to 100 %"},
        ValueCase{"units_on_a_list", "BEEF Knob=1 dB", 0, "it takes no units; expected one of \"Low\", \"High\""},
        // Stepped values that are no step.
        ValueCase{"list_index_past_the_end", "Low-Pass Slope=6", 0, "\"48 dB/oct\" (or 0 to 5)"},
        ValueCase{"list_index_between_steps", "Low-Pass Slope=1.5", 0, "one of \"6 dB/oct\""},
        ValueCase{"list_unknown_text", "Low-Pass Slope=30 dB/oct", 0, "\"24 dB/oct\""},
        // A parameter the plug-in does not let a host set.
        ValueCase{"not_automatable", "(unused)=on", 0, "cannot be set"},
        ValueCase{"unknown_name", "Loudness=3", 0, "unknown parameter 'Loudness'"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
