// Calls that arrive while the window waits in a dialog. The dialog turns a
// nested loop inside the handler that opened it, so a call run there would
// interleave with that handler: it is refused and changes nothing, reading
// goes on, and once the dialog is answered calls are served again.

#include <QDBusMessage>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device_api_fixture.h"

namespace halvorn::ipc::dbus_test {
namespace {

struct Snapshot {
    std::vector<uint8_t> settings;
    std::size_t writes = 0;
    std::map<std::string, std::string> files;
    QStringList profiles;
    bool operator==(const Snapshot&) const = default;
};

class DeviceApiModalTest : public DeviceApiTest {
protected:
    Snapshot Take() {
        return {Settings(), Writes(), Files(data.Path()), Property("Profiles").toStringList()};
    }
};

TEST_F(DeviceApiModalTest, CallsAreRefusedWhileTheWindowWaitsInADialog) {
    // Two profiles, so that the panel's delete asks first.
    ASSERT_EQ(CallDevice("AddProfile").type(), QDBusMessage::ReplyMessage);
    const Snapshot before = Take();
    ASSERT_EQ(before.profiles.size(), 2);

    const std::vector<std::pair<QString, QVariantList>> calls = {
        {"SetBrightness", {4}},
        {"DeleteProfile", {}},
        {"SelectProfile", {"profile1"}},
        {"AddProfile", {}},
    };
    std::vector<QDBusMessage> replies;
    Snapshot during;
    QString effectDuring;
    int dialogs = 0;
    system.SetModalScript([&](ui::HeadlessFrame& dialog) {
        ++dialogs;
        for (const auto& [method, arguments] : calls)
            replies.push_back(CallDevice(method, arguments));
        effectDuring = Property("Effect").toString();
        during = Take();
        ui::CControlUI* cancel = dialog.Window().PaintManager().FindControl("cancel_btn");
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(ui::testing::Click(*cancel));
    });
    // The profile tools unfold first, as the user opens them.
    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("profile_fun_spread_btn")));
    window->PaintManager().Layout();
    ASSERT_TRUE(ui::testing::Click(Control<ui::CControlUI>("device_sub_btn")));
    system.SetModalScript({});

    ASSERT_EQ(dialogs, 1) << "the delete asked first";
    ASSERT_EQ(replies.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].first.toStdString());
        EXPECT_EQ(replies[i].type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(replies[i].errorName().toStdString(), api_error::kRefused);
        EXPECT_TRUE(replies[i].errorMessage().contains("dialog"))
            << replies[i].errorMessage().toStdString();
    }
    EXPECT_FALSE(effectDuring.isEmpty()) << "properties are read as before";
    EXPECT_EQ(during, before);
    // The user's cancel: the delete did not happen either.
    EXPECT_EQ(Take(), before);

    // The dialog gone, the same call is served.
    const QDBusMessage after = CallDevice("SetBrightness", {4});
    EXPECT_EQ(after.type(), QDBusMessage::ReplyMessage) << after.errorMessage().toStdString();
    EXPECT_EQ(Property("Brightness").toInt(), 4);
}

}  // namespace
}  // namespace halvorn::ipc::dbus_test
