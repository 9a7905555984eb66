// Which shown views count as a screen over the table (one that has the keys while it is open):
// dialogs do, a passing toast and the fixed bars do not.

#include "ui/ui_focus.h"
#include "ui/ui_toast.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class ScreenOverTableTest : public UITest {
protected:
    ScreenOverTableTest() {
        RegisterDialog<NoneDialog>("Dialog");
        RegisterView<FixedBar>("Bar");
        UIToast::RegisterPrefab();
    }
};

TEST_F(ScreenOverTableTest, DialogsHoldTheKeysAToastAndTheBarsDoNot) {
    struct Case {
        const char* name;
        std::vector<std::string> shown;
        bool screen;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"the bars", {"Bar"}, false},
        {"a toast over the bars", {"Bar", "toast"}, false},
        {"a dialog", {"Dialog"}, true},
        {"a toast over a dialog", {"Dialog", "toast"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : c.shown) {
            if (name == "toast") ASSERT_NE(UIToast::Show("Nothing to hint", 30.0f), nullptr);
            else ASSERT_NE(manager_->Show(name), nullptr);
        }
        Settle();
        EXPECT_EQ(ScreenOverTable(*manager_), c.screen);
        // Everything shown goes away again: then nothing holds the keys.
        while (manager_->CloseTop()) Settle();
        if (UIView* bar = manager_->GetUIView<FixedBar>()) bar->Hide();
        Settle();
        EXPECT_FALSE(ScreenOverTable(*manager_));
    }
}

}  // namespace
}  // namespace uitest
