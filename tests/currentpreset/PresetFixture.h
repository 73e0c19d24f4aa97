#pragma once
// A plug-in instance whose per-user folder is a fresh temporary folder, with
// a component handler that records the host notifications in one log.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../presets/TestFolder.h"
#include "plugin/BrackmooreDeFeedback.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFormat.h"
#include "vst3/vst3.h"

namespace tamberly::test {

namespace fs = std::filesystem;

// One shared log: the host's edits and the editor pass land in it in order.
using Log = std::vector<std::string>;

class RecordingHandler final : public Steinberg::Vst::IComponentHandler {
public:
    explicit RecordingHandler(Log& log) : log_(log) {}
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (Steinberg::iidEqual(iid, Steinberg::FUnknown::iid) ||
            Steinberg::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid)) {
            addRef();
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 addRef() override { return ++refs_; }
    Steinberg::uint32 release() override { return --refs_; }
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override { return add("begin " + std::to_string(id)); }
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
        performed.push_back(v);
        return add("perform " + std::to_string(id));
    }
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override { return add("end " + std::to_string(id)); }
    Steinberg::tresult restartComponent(Steinberg::int32 flags) override {
        return add("restart " + std::to_string(flags));
    }
    std::vector<double> performed;

private:
    Steinberg::tresult add(std::string entry) {
        log_.push_back(std::move(entry));
        return Steinberg::kResultOk;
    }
    Log& log_;
    std::atomic<Steinberg::uint32> refs_{1};
};

class PresetTest : public ::testing::Test {
protected:
    PresetTest() { plug.setComponentHandler(&handler); }

    double value(int i) const { return plug.GetParam(i)->Value(); }
    void set(int i, double v) { plug.GetParam(i)->Set(v); }

    // A value other than the default for every parameter.
    std::vector<double> setAllAwayFromDefaults() {
        std::vector<double> values;
        for (int i = 0; i < plug.NParams(); ++i) {
            iplug::IParam& p = *plug.GetParam(i);
            double v = p.FromNormalized(0.37);
            if (v == p.GetDefault())
                v = p.FromNormalized(0.81);
            p.Set(v);
            values.push_back(p.Value());
        }
        return values;
    }

    void resetAll() {
        for (int i = 0; i < plug.NParams(); ++i) plug.GetParam(i)->SetToDefault();
    }

    // Writes a preset file holding state under name, as the store would.
    void writePresetFile(const std::string& fileName, const std::string& name, const std::vector<std::uint8_t>& state) {
        writeAll(home.presets() / fileName,
                 brackmoore::presets::presetText(brackmoore::offline::kPresetFormat, name, state));
    }

    TestFolder home; // first: the instance looks up its folder when created
    Log log;
    RecordingHandler handler{log}; // outlives the instance, which releases it
    BrackmooreDeFeedback plug{iplug::InstanceInfo{}};
};

} // namespace tamberly::test
