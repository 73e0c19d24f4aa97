// Editor size and scale: the fitting arithmetic, and the plug-in's size
// operations with the editor closed and with a headless editor open.

#include <gtest/gtest.h>

#include "editor/EditorSize.h"
#include "igraphics/IGraphics.h"
#include "plugin/BrackmooreDeFeedback.h"

using namespace brackmoore::editor;

TEST(EditorSize, FittingKeepsLimitsAndAspect) {
    struct Case {
        int w, h;
        float ps;
        WindowSize fitted;
    } cases[] = {
        {300, 300, 1.f, {406, 357}},     {1000, 1000, 1.f, {1000, 878}}, {2000, 500, 1.f, {569, 500}},
        {600, 357, 1.f, {407, 357}},     {542, 476, 1.f, {542, 476}},    {5000, 5000, 1.f, {1084, 952}},
        {5000, 5000, 2.f, {2168, 1904}}, {300, 300, 2.f, {406, 357}},
    };
    for (const auto& c : cases) EXPECT_EQ(fitSize(c.w, c.h, c.ps), c.fitted) << c.w << "x" << c.h << " ps " << c.ps;
}

TEST(EditorSize, ConstraintAcceptsOnlySizesInRangeAndAspect) {
    struct Case {
        int w, h;
        bool ok;
        WindowSize after;
    } cases[] = {
        {542, 476, true, {542, 476}}, {300, 300, false, {406, 357}},  {700, 500, false, {569, 500}},
        {813, 714, true, {813, 714}}, {1084, 952, true, {1084, 952}}, {1100, 966, false, {1084, 952}},
    };
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        EXPECT_EQ(constrainSize(w, h, 1.f), c.ok) << c.w << "x" << c.h;
        EXPECT_EQ((WindowSize{w, h}), c.after) << c.w << "x" << c.h;
    }
}

TEST(EditorSize, ScalesAndStoredSizes) {
    EXPECT_FLOAT_EQ(scaleForWindow({1000, 878}, 1.f), 1.8445378f);
    EXPECT_FLOAT_EQ(quantisedScale(1.25f), 677.f / 542.f);
    EXPECT_EQ(pendingSizeForStored(700, 500, 1.f), (WindowSize{542, 476}));
    EXPECT_EQ(pendingSizeForStored(800, 600, 1.f), (WindowSize{542, 476}));
    EXPECT_EQ(pendingSizeForStored(813, 714, 1.f), (WindowSize{813, 714}));
    EXPECT_EQ(pendingSizeForStored(813, 714, 2.f), (WindowSize{1626, 1428}));
}

namespace {

struct Plug {
    Plug() : p(new BrackmooreDeFeedback(iplug::InstanceInfo{})) {}
    ~Plug() {
        p->CloseWindow();
        p->release();
    }
    BrackmooreDeFeedback* p;
};

} // namespace

TEST(EditorSize, ClosedEditorKeepsAPendingSize) {
    Plug plug;
    EXPECT_FLOAT_EQ(plug.p->editorScale(), 1.f);
    EXPECT_EQ(plug.p->GetEditorWidth(), 542);
    plug.p->applyEditorScale(2.f); // closed: keeps the pending size
    EXPECT_EQ(plug.p->GetEditorWidth(), 542);
    plug.p->applyStoredEditorSize(813, 714);
    EXPECT_EQ(plug.p->GetEditorWidth(), 813);
    EXPECT_EQ(plug.p->GetEditorHeight(), 714);
    EXPECT_FLOAT_EQ(plug.p->editorScale(), 1.5f);
    plug.p->applyStoredEditorSize(0, 714); // ignored
    EXPECT_EQ(plug.p->GetEditorWidth(), 813);
    int w = 300, h = 300;
    EXPECT_FALSE(plug.p->ConstrainEditorResize(w, h));
    EXPECT_EQ(w, 406);
    plug.p->OnParentWindowResize(1000, 1000); // no editor: nothing
    EXPECT_EQ(plug.p->GetEditorWidth(), 813);
}

TEST(EditorSize, OpenEditorFollowsHostAndMenuSizes) {
    Plug plug;
    plug.p->applyStoredEditorSize(813, 714);
    ASSERT_NE(plug.p->OpenWindow(nullptr, nullptr), nullptr); // headless editor
    auto* ui = plug.p->GetUI();
    ASSERT_NE(ui, nullptr);
    EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.5f); // opened at the pending size
    EXPECT_EQ(ui->Width(), 542);

    plug.p->OnParentWindowResize(1000, 1000);
    EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.8445378f);
    EXPECT_EQ(plug.p->GetEditorWidth(), 1000);
    EXPECT_EQ(plug.p->GetEditorHeight(), 878);
    // Within the tolerance of the current draw scale: no resize, but the
    // fitted size is still stored.
    ui->Resize(542, 476, 1.845f, false);
    plug.p->SetEditorSize(1, 1);
    plug.p->OnParentWindowResize(1000, 1000);
    EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.845f);
    EXPECT_EQ(plug.p->GetEditorWidth(), 1000);
    EXPECT_EQ(plug.p->GetEditorHeight(), 878);

    struct Case {
        float scale;
        int w, h;
        float drawScale;
    } menu[] = {{0.75f, 407, 357, 0.75f},
                {1.f, 542, 476, 1.f},
                {1.25f, 678, 595, 1.25f},
                {1.5f, 813, 714, 1.5f},
                {2.f, 1084, 952, 2.f}};
    for (const auto& c : menu) {
        plug.p->applyEditorScale(c.scale);
        EXPECT_FLOAT_EQ(ui->GetDrawScale(), c.drawScale) << c.scale;
        EXPECT_EQ(plug.p->GetEditorWidth(), c.w) << c.scale;
        EXPECT_EQ(plug.p->GetEditorHeight(), c.h) << c.scale;
    }
    plug.p->applyEditorScale(1.25f);
    EXPECT_FLOAT_EQ(plug.p->editorScale(), 677.f / 542.f);
    plug.p->applyStoredEditorSize(542, 476); // open: ignored
    EXPECT_EQ(plug.p->GetEditorWidth(), 678);

    plug.p->CloseWindow();
    EXPECT_EQ(plug.p->GetUI(), nullptr);
    EXPECT_NEAR(plug.p->editorScale(), 678.f / 542.f, 1e-6);
}
