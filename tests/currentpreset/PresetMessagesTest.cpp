// Presets through the component's connection point, as the command-line
// host sends them.

#include <map>
#include <variant>

#include "PresetFixture.h"
#include "vst3/strings.h"

using namespace tamberly::test;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class Attributes final : public IAttributeList {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult setInt(AttrID id, int64 v) override { return put(id, v); }
    tresult getInt(AttrID id, int64& v) override { return take(id, v); }
    tresult setFloat(AttrID id, double v) override { return put(id, v); }
    tresult getFloat(AttrID id, double& v) override { return take(id, v); }
    tresult setString(AttrID id, const TChar* s) override { return put(id, std::u16string(s)); }
    tresult getString(AttrID id, TChar* out, uint32 bytes) override {
        std::u16string s;
        if (take(id, s) != kResultOk || bytes < sizeof(TChar))
            return kResultFalse;
        const std::size_t n = std::min<std::size_t>(s.size(), bytes / sizeof(TChar) - 1);
        std::copy(s.begin(), s.begin() + n, out);
        out[n] = 0;
        return kResultOk;
    }
    tresult setBinary(AttrID, const void*, uint32) override { return kNotImplemented; }
    tresult getBinary(AttrID, const void*&, uint32&) override { return kNotImplemented; }

    std::string text(AttrID id) {
        std::u16string s;
        return take(id, s) == kResultOk ? strings::toUtf8(s.c_str()) : std::string("<none>");
    }

private:
    using Value = std::variant<int64, double, std::u16string>;
    template <class T>
    tresult put(AttrID id, T v) {
        values_[id] = std::move(v);
        return kResultOk;
    }
    template <class T>
    tresult take(AttrID id, T& v) {
        auto it = values_.find(id);
        if (it == values_.end() || !std::holds_alternative<T>(it->second))
            return kResultFalse;
        v = std::get<T>(it->second);
        return kResultOk;
    }
    std::map<std::string, Value> values_;
};

class Message final : public IMessage {
public:
    explicit Message(const char* id) : id_(id) {}
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    FIDString getMessageID() override { return id_.c_str(); }
    void setMessageID(FIDString id) override { id_ = id; }
    IAttributeList* getAttributes() override { return &attributes; }
    Attributes attributes;

private:
    std::string id_;
};

class PresetMessageTest : public PresetTest {
protected:
    // Sends through the interface a host queries for, not the class itself.
    tresult send(Message& m) {
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(plug.queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&point)), kResultOk);
        if (!point)
            return kNoInterface;
        const tresult r = point->notify(&m);
        point->release();
        return r;
    }
    tresult send(Message& m, const std::string& name) {
        std::vector<char16> name16(name.size() + 1, 0);
        strings::toUtf16(name, name16.data(), static_cast<int>(name16.size()));
        m.attributes.setString("name", name16.data());
        return send(m);
    }
    std::vector<std::string> listed() {
        Message m("Tamberly.preset.list");
        EXPECT_EQ(send(m), kResultOk);
        int64 count = -1;
        EXPECT_EQ(m.attributes.getInt("count", count), kResultOk);
        std::vector<std::string> names;
        for (int64 i = 0; i < count; ++i) names.push_back(m.attributes.text(("name." + std::to_string(i)).c_str()));
        return names;
    }
};

} // namespace

TEST_F(PresetMessageTest, SaveListLoad) {
    EXPECT_TRUE(listed().empty());
    set(::kInput, -7.5);
    Message save("Tamberly.preset.save");
    EXPECT_EQ(send(save, "Stimme \xC3\xA4"), kResultOk);
    Message save2("Tamberly.preset.save");
    EXPECT_EQ(send(save2, "Lead"), kResultOk);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Lead", "Stimme \xC3\xA4"}));

    set(::kInput, 0.);
    Message load("Tamberly.preset.load");
    EXPECT_EQ(send(load, "Stimme \xC3\xA4"), kResultOk);
    EXPECT_NEAR(value(::kInput), -7.5, 1e-9);
    EXPECT_EQ(plug.presetName, "Stimme \xC3\xA4");

    Message factory("Tamberly.preset.load");
    EXPECT_EQ(send(factory, "Live vocals"), kResultOk);
    EXPECT_TRUE(plug.presetIsFactory);
    EXPECT_EQ(value(::kAirFreq), 9000.);
}

TEST_F(PresetMessageTest, FailuresAnswerFalseWithAReasonAndKeepTheCurrentPreset) {
    plug.savePresetAs("Lead");
    set(::kInput, 1.);
    plug.notePresetDrift();
    const std::vector<double> snapshot = plug.presetSnapshot;

    auto expectUnchanged = [&](const char* what) {
        EXPECT_EQ(plug.presetName, "Lead") << what;
        EXPECT_FALSE(plug.presetIsFactory) << what;
        EXPECT_TRUE(plug.presetModified) << what;
        EXPECT_EQ(plug.presetSnapshot, snapshot) << what;
        EXPECT_EQ(value(::kInput), 1.) << what;
    };

    Message missing("Tamberly.preset.load");
    EXPECT_EQ(send(missing, "Nobody"), kResultFalse);
    EXPECT_EQ(missing.attributes.text("error"), "no preset of that name");
    expectUnchanged("missing");

    Message noName("Tamberly.preset.save");
    EXPECT_EQ(send(noName), kResultFalse);
    EXPECT_NE(noName.attributes.text("error"), "<none>");
    expectUnchanged("no name");

    // A file where the presets folder should be: nothing can be written.
    fs::remove_all(home.presets());
    std::ofstream(home.presets()) << "not a folder";
    Message blocked("Tamberly.preset.save");
    EXPECT_EQ(send(blocked, "Lead"), kResultFalse);
    EXPECT_NE(blocked.attributes.text("error").find("could not write"), std::string::npos);
    expectUnchanged("blocked");

    Message other("Tamberly.preset.rename");
    EXPECT_EQ(send(other, "Lead"), kNotImplemented);
}
