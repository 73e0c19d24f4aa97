// The update pill: empty and transparent to clicks without a notice; the
// notice's version on a right-aligned pill that opens the notice's page;
// the relayout hook once per change; hover; the settings-menu item.

#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "ControlsTestSupport2.h"
#include "controls/UpdatePillControl.h"
#include "updates/UpdateCheck.h"

using namespace tamberly::test::controls2;
using brackmoore::controls::UpdatePillControl;
namespace updates = brackmoore::updates;

namespace {

const IColor kBackground(255, 40, 40, 40);
const IColor kPill(255, 252, 120, 92);
const IColor kPillHover(255, 253, 146, 124);
const IRECT kBounds(281, 45, 421, 73);
constexpr const char* kFeed = R"({"tamberly":{"version":"0.14.0","page":"/tamberly"}})";
constexpr const char* kPage = "https://brackmoore.com/tamberly";

IText pillStyle() { return IText(11.5f, IColor(107, 250, 250, 250), "Roboto-Regular"); }

// A control under the pill that records the clicks reaching it.
struct Below : IControl {
    using IControl::IControl;
    void Draw(IGraphics&) override {}
    void OnMouseDown(float, float, const IMouseMod&) override { ++downs; }
    int downs = 0;
};

struct PillScene {
    explicit PillScene(float scale = 1.f, IRECT bounds = kBounds) : g(dlg, 542, 476, 60, scale) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("tamberly-pill-" + std::to_string(rd()));
        updates::Config c;
        c.product = "tamberly";
        c.version = "0.13.0";
        c.directory = dir;
        c.url = "http://127.0.0.1:9/updates.json";
        c.now = [] { return std::int64_t{1'700'000'000}; };
        c.fetch = [](const std::string&) { return brackmoore::platform::HttpResult{}; };
        c.mayUseNetwork = [] { return false; };
        check.emplace(std::move(c));
        g.LoadFont("Roboto-Regular", robotoRegularPath());
        g.AttachPanelBackground(IPattern(kBackground));
        below = static_cast<Below*>(g.AttachControl(new Below(IRECT(200, 30, 500, 90))));
        pill = static_cast<UpdatePillControl*>(g.AttachControl(
            new UpdatePillControl(bounds, pillStyle(), &*check, [this](const IRECT& r) { relayouts.push_back(r); }),
            127));
        g.EnableMouseOver(true);
    }
    ~PillScene() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void publish(const char* feed = kFeed) {
        check->writeRecord({1'700'000'000, feed});
        check->reload();
    }
    // The pill width the layout rule gives for the text in this control.
    IRECT expectedPill(const char* text, const IRECT& b = kBounds) const {
        const float w = g.MeasureText(pillStyle(), text);
        const float width = std::min(w + 2.f * b.H() / 3.f, b.W());
        return IRECT(b.R - width, b.T, b.R, b.B);
    }

    std::filesystem::path dir;
    std::optional<updates::UpdateCheck> check;
    RecordingDelegate dlg;
    IGraphics g;
    Below* below = nullptr;
    UpdatePillControl* pill = nullptr;
    std::vector<IRECT> relayouts;
};

TEST(UpdatePill, WithoutANoticeItIsEmptyAndClicksPassThrough) {
    PillScene s;
    s.g.OnTimerTick();
    EXPECT_TRUE(s.pill->pill().Empty());
    EXPECT_EQ(s.pill->pillText(), "");
    for (float x = kBounds.L; x < kBounds.R; x += 7.f)
        for (float y = kBounds.T; y < kBounds.B; y += 4.f) ASSERT_FALSE(s.pill->IsHit(x, y)) << x << "," << y;
    click(s.g, 400, 59);
    EXPECT_EQ(s.below->downs, 1);
    EXPECT_TRUE(s.g.GetOpenedURLs().empty());
    EXPECT_TRUE(s.relayouts.empty());
    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, 415, 59), kBackground));
}

TEST(UpdatePill, ANoticeShowsTheVersionRightAlignedAndOpensItsPage) {
    PillScene s;
    s.publish();
    s.g.OnTimerTick();
    EXPECT_EQ(s.pill->pillText(), "0.14.0 AVAILABLE");
    const IRECT expected = s.expectedPill("0.14.0 AVAILABLE");
    EXPECT_EQ(s.pill->pill(), expected);
    ASSERT_EQ(s.relayouts.size(), 1u);
    EXPECT_EQ(s.relayouts[0], expected);

    // Further ticks, and a revision that moved without changing the notice,
    // lay out again but report nothing new.
    s.g.OnTimerTick();
    {
        std::lock_guard lock(s.check->mutex);
        ++s.check->revision;
    }
    s.g.OnTimerTick();
    EXPECT_EQ(s.relayouts.size(), 1u);

    click(s.g, expected.MW(), expected.MH());
    EXPECT_EQ(s.g.GetOpenedURLs(), std::vector<std::string>{kPage});
    EXPECT_EQ(s.below->downs, 0);
    // Left of the pill, inside the control, clicks reach what lies below.
    click(s.g, expected.L - 2.f, expected.MH());
    EXPECT_EQ(s.below->downs, 1);
    EXPECT_EQ(s.g.GetOpenedURLs().size(), 1u);
}

TEST(UpdatePill, SwitchingChecksOffAndOnReportsEachChange) {
    PillScene s;
    s.publish();
    s.g.OnTimerTick();
    const IRECT shown = s.pill->pill();
    s.check->setEnabled(false);
    s.g.OnTimerTick();
    EXPECT_TRUE(s.pill->pill().Empty());
    s.check->setEnabled(true);
    s.g.OnTimerTick();
    EXPECT_EQ(s.relayouts, (std::vector<IRECT>{shown, IRECT(), shown}));
}

TEST(UpdatePill, ALongTextTakesTheControlsWholeWidth) {
    const IRECT narrow(281, 45, 331, 73);
    PillScene s(1.f, narrow);
    s.publish();
    s.g.OnTimerTick();
    EXPECT_EQ(s.pill->pill(), narrow);
}

TEST(UpdatePill, ANoticeWithoutAPageOpensNothing) {
    PillScene s;
    {
        std::lock_guard lock(s.check->mutex);
        s.check->notice = updates::Notice{"0.14.0", ""};
        ++s.check->revision;
    }
    s.g.OnTimerTick();
    ASSERT_FALSE(s.pill->pill().Empty());
    click(s.g, s.pill->pill().MW(), s.pill->pill().MH());
    EXPECT_TRUE(s.g.GetOpenedURLs().empty());
}

TEST(UpdatePill, TheMenuItemIsTickedWhileCheckingIsOn) {
    PillScene s;
    for (bool on : {true, false, true}) {
        s.check->setEnabled(on);
        IPopupMenu menu;
        s.pill->addMenuItems(menu);
        ASSERT_EQ(menu.NItems(), 2);
        EXPECT_STREQ(menu.GetItemText(0), "Check for updates");
        EXPECT_EQ(menu.GetItem(0)->GetChecked(), on);
        EXPECT_TRUE(menu.GetItem(1)->GetIsSeparator());
    }
}

class UpdatePillPixels : public ::testing::TestWithParam<float> {};

TEST_P(UpdatePillPixels, FillFollowsTheHoverAndTheCursorWithIt) {
    PillScene s(GetParam());
    s.publish();
    s.g.OnTimerTick();
    const IRECT p = s.pill->pill();
    // In the side margin: clear of the text, inside the trimmed body.
    const float x = p.L + 3.f, y = p.MH();
    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, x, y), kPill));
    EXPECT_TRUE(colourNear(pixelAt(s.g, x, p.T + 1.f), kBackground)); // the trimmed top
    EXPECT_TRUE(colourNear(pixelAt(s.g, p.L - 2.f, y), kBackground));

    hover(s.g, x, y);
    EXPECT_TRUE(s.pill->hovered());
    EXPECT_EQ(s.g.GetMouseCursor(), ECursor::HAND);
    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, x, y), kPillHover));

    hover(s.g, 100, 300); // off the pill and off the control
    EXPECT_FALSE(s.pill->hovered());
    EXPECT_EQ(s.g.GetMouseCursor(), ECursor::ARROW);
    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, x, y), kPill));
}

INSTANTIATE_TEST_SUITE_P(Scales, UpdatePillPixels, ::testing::Values(1.f, 2.f));

} // namespace
