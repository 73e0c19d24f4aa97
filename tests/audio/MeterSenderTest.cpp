#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "iplug/IPeakAvgSender.h"
#include "plugin/audio/LinearRamp.h"

namespace {

struct RecordingDelegate : iplug::IEditorDelegate {
    struct Msg {
        int tag;
        int id;
        std::vector<unsigned char> data;
    };
    std::vector<Msg> messages;
    iplug::IParam* GetParam(int) override { return nullptr; }
    const iplug::IParam* GetParam(int) const override { return nullptr; }
    int NParams() const override { return 0; }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    void SendParameterValueFromUI(int, double) override {}
    void EndInformHostOfParamChangeFromUI(int) override {}
    void SendControlMsgFromDelegate(int tag, int id, int size, const void* p) override {
        const auto* b = static_cast<const unsigned char*>(p);
        messages.push_back({tag, id, std::vector<unsigned char>(b, b + size)});
    }
};

using Sender = iplug::IPeakAvgSender<1, 64>;

TEST(MeterSender, SineBlockGivesPeakFirstThenRmsInA20ByteRecord) {
    Sender sender(-90.0, iplug::EPeakAvgMode::kRMS, 5.f, 1.f, 100.f, 500.f);
    sender.Reset(48000.0);
    std::vector<double> sine(4800);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0);
    double* chans[] = {sine.data()};
    sender.ProcessBlock(chans, 4800, 100, 1, 0);

    RecordingDelegate dlg;
    sender.TransmitData(dlg);
    ASSERT_EQ(dlg.messages.size(), 1u);
    EXPECT_EQ(dlg.messages[0].tag, 100);
    EXPECT_EQ(dlg.messages[0].id, 0);
    ASSERT_EQ(dlg.messages[0].data.size(), 20u);
    Sender::Data d;
    std::memcpy(&d, dlg.messages[0].data.data(), sizeof d);
    EXPECT_NEAR(d.vals[0], 0.5f, 1e-3f);
    EXPECT_NEAR(d.vals[1], 0.5f / std::sqrt(2.f), 0.01f);
}

TEST(MeterSender, RecordsArriveInOrderAndSilenceStopsAfterOneRecord) {
    Sender sender;
    sender.Reset(48000.0);
    std::vector<double> loud(64, 0.25), quiet(64, 0.0);
    double* l[] = {loud.data()};
    double* q[] = {quiet.data()};
    sender.ProcessBlock(l, 64, 100);
    sender.ProcessBlock(l, 64, 101);
    RecordingDelegate dlg;
    sender.TransmitData(dlg);
    ASSERT_EQ(dlg.messages.size(), 2u);
    EXPECT_EQ(dlg.messages[0].tag, 100);
    EXPECT_EQ(dlg.messages[1].tag, 101);

    Sender silent;
    silent.Reset(48000.0);
    for (int i = 0; i < 5; ++i) silent.ProcessBlock(q, 64, 100);
    RecordingDelegate none;
    silent.TransmitData(none);
    EXPECT_TRUE(none.messages.empty());
}

TEST(MeterSender, ProducerAndConsumerThreadsLoseNothingWhileThereIsRoom) {
    iplug::ISPSCQueue<int, 64> queue;
    constexpr int kCount = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i)
            while (!queue.push(i)) std::this_thread::yield();
    });
    int expected = 0, v = 0;
    while (expected < kCount) {
        if (queue.pop(v)) {
            ASSERT_EQ(v, expected++);
        }
    }
    producer.join();
}

TEST(LinearRampTest, ReachesTargetExactlyAfterLengthSteps) {
    brackmoore::plugin::LinearRamp r;
    r.length = 960;
    r.snap(0.0f);
    r.rearm(0.3f);
    for (int i = 0; i < 959; ++i) r.advance();
    EXPECT_LT(r.current, 0.3f);
    r.advance();
    EXPECT_EQ(r.current, 0.3f);
    EXPECT_EQ(r.remaining, 0);
    r.rearm(0.3f); // same target: nothing restarts
    EXPECT_EQ(r.remaining, 0);
}

} // namespace
