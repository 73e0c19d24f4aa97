// Mouse dispatch: hit order, right-click routing, host gestures, capture,
// over/out and double clicks, as a table of cases.

#include <gtest/gtest.h>

#include "FakeDelegate.h"

using namespace tamberly::test;

namespace {

const IMouseMod kLeft(true);
const IMouseMod kRight(false, true);
const IMouseMod kCtrlLeft(true, false, false, true);

// A control that only counts as hit right of a given x.
class RightPartControl : public ProbeControl {
public:
    using ProbeControl::ProbeControl;
    bool IsHit(float x, float y) const override { return x >= 120 && ProbeControl::IsHit(x, y); }
};

struct Scene {
    FakeDelegate dlg;
    IGraphics g{dlg, 200, 100};
    // A: bound to parameter 0, left half. B: unbound, over A's right part.
    ProbeControl* a = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(0, 0, 100, 100), 0)));
    ProbeControl* b = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(50, 0, 150, 100))));
};

struct DispatchCase {
    const char* name;
    std::function<void(Scene&)> act;
    std::vector<std::string> aLog, bLog, hostCalls;
};

std::vector<std::string> Host(const FakeDelegate& d) {
    std::vector<std::string> out;
    for (auto& c : d.calls)
        if (c.rfind("changed", 0) != 0 && c.rfind("send", 0) != 0)
            out.push_back(c);
    return out;
}

TEST(Dispatch, TableOfCases) {
    const std::vector<DispatchCase> cases = {
        {"topmost control wins",
         [](Scene& s) {
             s.g.OnMouseDown(75, 50, kLeft);
             s.g.OnMouseUp(75, 50, kLeft);
         },
         {},
         {"down", "up"},
         {}},
        {"a hidden control is passed over",
         [](Scene& s) {
             s.b->Hide(true);
             s.g.OnMouseDown(75, 50, kLeft);
             s.g.OnMouseUp(75, 50, kLeft);
         },
         {"down", "up"},
         {},
         {"begin 0", "end 0"}},
        {"a control ignoring the mouse is passed over",
         [](Scene& s) {
             s.b->SetIgnoreMouse(true);
             s.g.OnMouseDown(75, 50, kLeft);
             s.g.OnMouseUp(75, 50, kLeft);
         },
         {"down", "up"},
         {},
         {"begin 0", "end 0"}},
        {"an IsHit override lets the click fall through",
         [](Scene& s) {
             s.g.RemoveControl(s.b);
             s.b = static_cast<ProbeControl*>(s.g.AttachControl(new RightPartControl(IRECT(50, 0, 150, 100))));
             s.g.OnMouseDown(75, 50, kLeft);
             s.g.OnMouseUp(75, 50, kLeft);
             s.g.OnMouseDown(130, 50, kLeft);
             s.g.OnMouseUp(130, 50, kLeft);
         },
         {"down", "up"},
         {"down", "up"},
         {"begin 0", "end 0"}},
        {"right click on a bound slot goes to the host menu only",
         [](Scene& s) {
             s.g.OnMouseDown(25, 50, kRight);
             s.g.OnMouseUp(25, 50, kRight);
         },
         {},
         {},
         {"hostmenu 0"}},
        {"control + left click is a right click",
         [](Scene& s) {
             s.g.OnMouseDown(25, 50, kCtrlLeft);
             s.g.OnMouseUp(25, 50, kCtrlLeft);
         },
         {},
         {},
         {"hostmenu 0"}},
        {"right click on an unbound control reaches it",
         [](Scene& s) {
             s.g.OnMouseDown(75, 50, kRight);
             s.g.OnMouseUp(75, 50, kRight);
             EXPECT_TRUE(s.b->lastMod.R);
         },
         {},
         {"down", "up"},
         {}},
        {"right click on a slot without parameter reaches the control",
         [](Scene& s) {
             s.a->AddValueSlot();
             s.a->valIdxForPos = 1;
             s.g.OnMouseDown(25, 50, kRight);
             s.g.OnMouseUp(25, 50, kRight);
         },
         {"down", "up"},
         {},
         {"begin 0", "end 0"}},
        {"gestures begin on every bound slot before down and end after up",
         [](Scene& s) {
             s.a->AddValueSlot(1);
             s.a->AddValueSlot();
             s.a->onDown = [&](float, float, const IMouseMod&) { s.dlg.calls.push_back("control saw down"); };
             s.g.OnMouseDown(25, 50, kLeft);
             s.g.OnMouseUp(25, 50, kLeft);
         },
         {"down", "up"},
         {},
         {"begin 0", "begin 1", "control saw down", "end 0", "end 1"}},
        {"a drag stays with the captured control, deltas in canvas units",
         [](Scene& s) {
             s.g.OnMouseDown(25, 50, kLeft);
             s.g.OnMouseMove(30, 40, kLeft);
             s.g.OnMouseMove(160, 45, kLeft);
             s.g.OnMouseUp(160, 45, kLeft);
             EXPECT_FLOAT_EQ(s.a->dragDX, 135.f);
             EXPECT_FLOAT_EQ(s.a->dragDY, -5.f);
         },
         {"down", "drag", "drag", "up"},
         {},
         {"begin 0", "end 0"}},
        {"over and out follow the pointer once switched on",
         [](Scene& s) {
             s.g.OnMouseMove(25, 50, IMouseMod()); // off: nothing
             s.g.EnableMouseOver(true);
             s.g.OnMouseMove(25, 50, IMouseMod());
             s.g.OnMouseMove(26, 50, IMouseMod());
             s.g.OnMouseMove(75, 50, IMouseMod());
             s.g.OnMouseMove(180, 50, IMouseMod());
             s.g.OnMouseMove(120, 50, IMouseMod());
             s.g.OnMouseOut();
         },
         {"over", "over", "out"},
         {"over", "out", "over", "out"},
         {}},
        {"double click is its own event",
         [](Scene& s) {
             s.g.OnMouseDown(75, 50, kLeft);
             s.g.OnMouseUp(75, 50, kLeft);
             s.g.OnMouseDblClick(75, 50, kLeft);
             s.g.OnMouseUp(75, 50, kLeft);
         },
         {},
         {"down", "up", "dbl", "up"},
         {}},
        {"a control removed during its own click loses the rest of it",
         [](Scene& s) {
             s.a->onDown = [&](float, float, const IMouseMod&) { s.g.RemoveAllControls(); };
             s.g.OnMouseDown(25, 50, kLeft);
             s.g.OnMouseMove(30, 50, kLeft);
             s.g.OnMouseUp(30, 50, kLeft);
             EXPECT_EQ(s.g.NControls(), 0);
         },
         {},
         {},
         {"begin 0", "end 0"}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        std::vector<std::string> aLog, bLog;
        // Controls may be removed by the case: read their logs through the hooks.
        c.act(s);
        if (s.g.GetControlIdx(s.a) >= 0)
            aLog = s.a->log;
        if (s.g.GetControlIdx(s.b) >= 0)
            bLog = s.b->log;
        EXPECT_EQ(aLog, c.aLog);
        EXPECT_EQ(bLog, c.bLog);
        EXPECT_EQ(Host(s.dlg), c.hostCalls);
    }
}

TEST(Dispatch, ValueFromTheDelegateSkipsTheControlHoldingTheMouse) {
    FakeDelegate dlg;
    ProbeControl* a = nullptr;
    dlg.mLayoutFunc = [&](IGraphics* g) {
        a = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 100, 100), 0)));
    };
    dlg.OpenWindow(nullptr, nullptr);
    IGraphics& g = *dlg.GetUI();
    a->SetValue(0.2);
    a->ClearDirty();
    a->SetValueFromDelegate(0.2);
    EXPECT_FALSE(a->IsDirty()); // unchanged: no redraw
    a->SetValueFromDelegate(0.7);
    EXPECT_TRUE(a->IsDirty());
    EXPECT_DOUBLE_EQ(a->GetValue(), 0.7);
    g.OnMouseDown(25, 50, kLeft);
    dlg.SendParameterValueFromDelegate(0, 0.1, true);
    EXPECT_DOUBLE_EQ(a->GetValue(), 0.7);
    g.OnMouseUp(25, 50, kLeft);
    dlg.SendParameterValueFromDelegate(0, 0.1, true);
    EXPECT_DOUBLE_EQ(a->GetValue(), 0.1);
    EXPECT_EQ(dlg.Count("changed 0"), 2);
}

TEST(Dispatch, SetDirtyWithActionSendsTheSlotAndUpdatesPeers) {
    Scene s;
    auto* peer = static_cast<ProbeControl*>(s.g.AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), 0)));
    s.a->AddValueSlot(1);
    s.a->SetValue(0.25, 0);
    s.a->SetValue(0.75, 1);
    s.a->SetDirty(false);
    EXPECT_EQ(s.dlg.Count("send"), 0);
    s.a->SetDirty(true, 1);
    EXPECT_EQ(s.dlg.calls.back(), "send 1");
    EXPECT_EQ(s.dlg.Count("send"), 1);
    s.a->SetDirty(true);
    EXPECT_EQ(s.dlg.Count("send 0"), 1);
    EXPECT_EQ(s.dlg.Count("send 1"), 2);
    EXPECT_DOUBLE_EQ(peer->GetValue(), 0.25);
    // Default over all slots: both parameters return to their defaults and are sent.
    s.a->SetValueToDefault();
    EXPECT_DOUBLE_EQ(s.a->GetValue(0), s.dlg.GetParam(0)->GetDefault(true));
    EXPECT_DOUBLE_EQ(s.a->GetValue(1), s.dlg.GetParam(1)->GetDefault(true));
    EXPECT_EQ(s.dlg.Count("send"), 5);
}

TEST(Dispatch, DelegateSendsReachTaggedControlsAndNothingWhenClosed) {
    FakeDelegate dlg;
    dlg.SendControlValueFromDelegate(100, 0.5); // closed: nothing, no error
    dlg.SendControlMsgFromDelegate(100, 0, 0, nullptr);
    dlg.mLayoutFunc = [](IGraphics* g) {
        g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10)), 100);
        g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), 1));
    };
    ASSERT_NE(dlg.OpenWindow(nullptr, nullptr), nullptr);
    IGraphics* g = dlg.GetUI();
    ASSERT_NE(g, nullptr);
    dlg.SendControlValueFromDelegate(100, 0.5);
    EXPECT_DOUBLE_EQ(g->GetControlWithTag(100)->GetValue(), 0.5);
    dlg.SendControlValueFromDelegate(999, 0.5);
    EXPECT_EQ(g->GetControlWithTag(999), nullptr);
    dlg.SendParameterValueFromDelegate(1, 20000.0, false);
    EXPECT_DOUBLE_EQ(g->GetControl(1)->GetValue(), 1.0);
    dlg.CloseWindow();
    EXPECT_EQ(dlg.GetUI(), nullptr);
}

TEST(Dispatch, EachOpeningRunsMakeGraphicsAndLayoutOnAnEmptyContext) {
    FakeDelegate dlg;
    int makes = 0, layouts = 0;
    dlg.mMakeGraphicsFunc = [&] {
        ++makes;
        return MakeGraphics(dlg, 542, 476, 60, 1.5f);
    };
    dlg.mLayoutFunc = [&](IGraphics* g) {
        ++layouts;
        EXPECT_EQ(g->NControls(), 0);
        g->AttachPanelBackground(IPattern(COLOR_BLACK));
        for (int i = 0; i < 3; ++i) g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10)), 100 + i);
    };
    for (int round = 1; round <= 2; ++round) {
        dlg.OpenWindow(nullptr, nullptr);
        ASSERT_NE(dlg.GetUI(), nullptr);
        EXPECT_EQ(dlg.GetUI()->NControls(), 4); // the background first
        ASSERT_NE(dlg.GetUI()->GetBackgroundControl(), nullptr);
        EXPECT_EQ(dlg.GetUI()->GetControl(0), dlg.GetUI()->GetBackgroundControl());
        EXPECT_EQ(dlg.GetUI()->GetControlWithTag(100), dlg.GetUI()->GetControl(1));
        EXPECT_FLOAT_EQ(dlg.GetUI()->GetDrawScale(), 1.5f);
        dlg.CloseWindow();
        EXPECT_EQ(dlg.GetUI(), nullptr);
        EXPECT_EQ(makes, round);
        EXPECT_EQ(layouts, round);
    }
}

TEST(Dispatch, ControlListKeepsOrderTagsAndRemoval) {
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476);
    auto* c1 = g.AttachControl(new ProbeControl(IRECT(0, 0, 1, 1)), 7);
    auto* c2 = g.AttachControl(new ProbeControl(IRECT(0, 0, 1, 1)));
    auto* c3 = g.AttachControl(new ProbeControl(IRECT(0, 0, 1, 1)), 9);
    EXPECT_EQ(g.GetControl(0), c1);
    EXPECT_EQ(g.GetControl(2), c3);
    EXPECT_EQ(g.GetControlWithTag(9), c3);
    EXPECT_EQ(g.GetControlWithTag(8), nullptr);
    EXPECT_EQ(g.GetControlWithTag(kNoTag), nullptr);
    EXPECT_EQ(c2->GetTag(), kNoTag);
    g.RemoveControl(c1);
    EXPECT_EQ(g.GetControl(0), c2);
    g.RemoveAllControls();
    EXPECT_EQ(g.NControls(), 0);
}

TEST(Dispatch, RedrawTickPollsEveryControlAndDrawsOnlyWhenDirty) {
    struct PolledControl : ProbeControl {
        using ProbeControl::ProbeControl;
        bool IsDirty() override {
            ++polls;
            return forceDirty || ProbeControl::IsDirty();
        }
        int polls = 0;
        bool forceDirty = false;
    };
    FakeDelegate dlg;
    IGraphics g(dlg, 100, 100);
    int draws = 0;
    auto* p = new PolledControl(IRECT(0, 0, 50, 50), kNoParameter, [&](IGraphics&, ProbeControl&) { ++draws; });
    g.AttachControl(p);
    EXPECT_TRUE(g.OnTimerTick());
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(g.OnTimerTick());
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(p->polls, 2);
    p->forceDirty = true;
    EXPECT_TRUE(g.OnTimerTick());
    EXPECT_EQ(draws, 2);
    p->forceDirty = false;
    p->SetDirty(false);
    EXPECT_TRUE(g.OnTimerTick());
    EXPECT_EQ(draws, 3);
}

TEST(Dispatch, ResizeClampsTheScaleAndAsksTheHostOnlyWhenTold) {
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476, 60, 1.f);
    g.Resize(542, 476, 1.25f, true);
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.25f);
    ASSERT_EQ(dlg.constrained.size(), 1u);
    EXPECT_EQ(dlg.constrained[0], std::make_pair(542, 476));
    EXPECT_EQ(dlg.calls.back(), "editorresize 678x595");
    EXPECT_EQ(g.Width(), 542);
    g.Resize(542, 476, 9.f, false);
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 4.f);
    EXPECT_EQ(dlg.Count("editorresize"), 1);
    EXPECT_EQ(dlg.constrained.size(), 1u);
    g.Resize(542, 476, 0.1f, false);
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 0.5f);
    EXPECT_EQ(g.SurfaceWidth(), 271);
    g.Resize(542, 476, 0.75f, true);
    EXPECT_EQ(dlg.calls.back(), "editorresize 407x357");
    EXPECT_EQ(dlg.GetEditorWidth(), 407);
}

TEST(Dispatch, CursorAndURLAreRecorded) {
    FakeDelegate dlg;
    IGraphics g(dlg, 100, 100);
    EXPECT_EQ(g.SetMouseCursor(ECursor::SIZENWSE), ECursor::ARROW);
    EXPECT_EQ(g.SetMouseCursor(ECursor::HAND), ECursor::SIZENWSE);
    EXPECT_EQ(g.SetMouseCursor(ECursor::ARROW), ECursor::HAND);
    EXPECT_TRUE(g.OpenURL("https://example.com/tamberly"));
    EXPECT_FALSE(g.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(g.OpenURL(""));
    EXPECT_EQ(g.GetOpenedURLs(), (std::vector<std::string>{"https://example.com/tamberly", "file:///etc/passwd"}));
}

} // namespace

namespace {

// A drag that rescales the editor: the pointer staying on the same pixel
// gives no movement, and later movement counts at the new scale.
TEST(Dispatch, DragDeltasSurviveARescale) {
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476, 60, 1.f);
    auto* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(0, 0, 542, 476))));
    g.OnMouseDown(100, 100, kLeft);
    g.OnMouseMove(110, 100, kLeft); // 10 units at scale 1, pixel 110
    EXPECT_FLOAT_EQ(c->dragDX, 10.f);
    g.Resize(542, 476, 2.f, false);
    g.OnMouseMove(55, 50, kLeft); // the same pixel at scale 2
    EXPECT_FLOAT_EQ(c->dragDX, 10.f);
    g.OnMouseMove(60, 50, kLeft); // 10 pixels further: 5 units
    EXPECT_FLOAT_EQ(c->dragDX, 15.f);
    g.OnMouseUp(60, 50, kLeft);
}

} // namespace
