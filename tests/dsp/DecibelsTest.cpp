#include "dsp/Decibels.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace brackmoore::dsp;

// A double must never reach a float conversion and be rounded on the way.
template <typename T>
constexpr bool dbToGainTakes = requires(T v) {
    dbToGain(v);
};
template <typename T>
constexpr bool powerToDbTakes = requires(T v) {
    powerToDb(v);
};
static_assert(dbToGainTakes<float> && !dbToGainTakes<double>);
static_assert(powerToDbTakes<float> && !powerToDbTakes<double>);

struct Level {
    float db;
    double gain;
};

const Level kLevels[] = {
    {0.0f, 1.0},
    {20.0f, 10.0},
    {-20.0f, 0.1},
    {-40.0f, 0.01},
    {6.0206f, 2.0},
    {-6.0206f, 0.5},
    {-96.0f, 1.58489319246e-5},
    {24.0f, 15.8489319246},
};

TEST(Decibels, LevelsMatchTheirGainPowerAndRootGain) {
    for (const Level& l : kLevels) {
        SCOPED_TRACE(l.db);
        EXPECT_NEAR(dbToGain(l.db), l.gain, 2e-6 * l.gain);
        EXPECT_NEAR(dbToPower(l.db), l.gain * l.gain, 4e-6 * l.gain * l.gain);
        EXPECT_NEAR(dbToRootGain(l.db), std::sqrt(l.gain), 2e-6 * std::sqrt(l.gain));
        EXPECT_NEAR(gainToDb(static_cast<float>(l.gain)), l.db, 2e-5);
        EXPECT_NEAR(powerToDb(static_cast<float>(l.gain * l.gain)), l.db, 2e-5);
    }
}

// The exp/log forms carry their own constants: a slip in one shows here.
TEST(Decibels, FastAndDoubleFormsAgreeWithThePowerForms) {
    for (float db = -120.0f; db <= 40.0f; db += 0.25f) {
        SCOPED_TRACE(db);
        const float gain = dbToGain(db);
        EXPECT_NEAR(dbToGainFast(db), gain, 2e-6f * gain);
        EXPECT_NEAR(dbToGainDouble(db), gain, 2e-6f * gain);
        EXPECT_NEAR(gainToDbFast(gain), db, 4e-5f);
        EXPECT_NEAR(powerToDbFast(dbToPower(db)), db, 4e-5f);
        EXPECT_NEAR(gainToDb(gain), db, 4e-5f);
    }
}

} // namespace
