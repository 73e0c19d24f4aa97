// Pasting into the text entry keeps what typing filters out, and obeys the
// same limit and selection.

#include <gtest/gtest.h>

#include "FakeDelegate.h"

using namespace tamberly::test;

namespace {

struct PasteCase {
    const char* name;
    int limit;
    const char* initial;
    bool selectAll; // the initial text stays selected (else the caret goes to its end)
    const char* pasted;
    std::string expected;
};

TEST(TextEntry, PasteKeepsTabsAndLineBreaksWithinTheLimit) {
    const std::vector<PasteCase> cases = {
        {"a tab and a line feed stay", 40, "", true, "  Vox\t\nTwo", "  Vox\t\nTwo"},
        {"the selection is replaced", 40, "old name", true, "new", "new"},
        {"inserted at the caret", 40, "Lead", false, "\tB", "Lead\tB"},
        {"the limit counts characters", 4, "", true, "\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\n\xC3\xA9"},
        {"a full entry takes nothing", 4, "abcd", false, "x", "abcd"},
    };
    for (const PasteCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        FakeDelegate dlg;
        IGraphics g(dlg, 542, 476);
        auto* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(10, 10, 110, 30))));
        c->SetTextEntryLength(pc.limit);
        g.CreateTextEntry(*c, IText(14.f), c->GetRECT(), pc.initial);
        if (!pc.selectAll) {
            IKeyPress end;
            end.vk = kVK_END;
            g.OnKeyDown(end);
        }
        g.PasteText(pc.pasted);
        EXPECT_EQ(g.GetTextEntryString(), pc.expected);
        g.CommitTextEntry();
        ASSERT_FALSE(c->log.empty());
        EXPECT_EQ(c->log.back(), "text:" + pc.expected);
    }
}

TEST(TextEntry, PasteWithoutAnOpenEntryDoesNothing) {
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476);
    auto* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(10, 10, 110, 30))));
    g.PasteText("text");
    EXPECT_FALSE(g.IsTextEntryOpen());
    EXPECT_TRUE(c->log.empty());
}

} // namespace
