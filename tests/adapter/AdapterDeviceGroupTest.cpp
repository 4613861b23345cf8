/*
 * Exercises how an adapter exchanges device details, power requests, group settings, and store and
 * display messages with a simulated reference controller. A test seeds the adapter's stored record
 * or scripts a raw JSON reply, calls the adapter, then compares the result, the stored record and
 * what the controller received. Scripted replies stay in force until cleared, and some calls leave
 * the adapter offline, so the order of steps within a test matters. The last test repeats the
 * calls on a USB adapter, where no JSON frame may go out.
 */
#include "ReferenceControllerFixture.h"

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Texts = std::vector<std::string>;

namespace
{
class DeviceAndGroup : public ReferenceControllerFixture
{
protected:
    bool jsonFramesSent()
    {
        const auto sent = frames();
        return std::any_of (sent.begin(), sent.end(), [] (const std::string& f) { return f.rfind ("01 70", 0) == 0; });
    }
};

Z120DeviceInfo deviceInfo (const char* sn, const char* fw, const char* hw)
{
    Z120DeviceInfo info;
    info.sn = sn;
    info.fwVer = fw;
    info.hwVer = hw;
    return info;
}

// Joins three fields so that one comparison covers them and a failure prints them together. The
// power text is left out, so a difference there does not show.
std::string describe (const Z120DeviceInfo& d)
{
    return d.sn.toStdString() + "/" + d.fwVer.toStdString() + "/" + d.hwVer.toStdString();
}

TEST_F (DeviceAndGroup, TheDeviceQueryStoresAFreshRecord)
{
    adapter->dev.set (deviceInfo ("123", "2.1", "A"));
    controller->rawReplies["dev"] = R"({"dev":{"fwVer":"2.1"}})";
    EXPECT_TRUE (adapter->queryDevice());
    EXPECT_EQ (describe (adapter->deviceInfo()), "-/2.1/") << "keys not in the reply go back to their defaults";
    EXPECT_FALSE (adapter->queryDevice()) << "the same reply again is no change";

    // The controller's own reply: the firmware it runs (its software version 1.2.0.0).
    controller->rawReplies.clear();
    EXPECT_TRUE (adapter->queryDevice());
    EXPECT_EQ (describe (adapter->deviceInfo()), "123/1.2.0/A");
}

TEST_F (DeviceAndGroup, AFailedDeviceQueryChangesNothing)
{
    adapter->dev.set (deviceInfo ("123", "2.1", "A"));
    // The first reply is cut-off JSON, the second is valid but has no "dev" section. Neither may
    // pass for an empty record, which would reset the stored fields to their defaults.
    for (const char* reply : { "{\"dev\": ", R"({"group":{"sn":"9"}})" })
    {
        controller->rawReplies["dev"] = reply;
        EXPECT_FALSE (adapter->queryDevice()) << reply;
    }
    controller->rawReplies.clear();
    // Refuses the first reply chunk. The scripted replies are cleared before this, so the refusal
    // is the one cause left for the failure.
    controller->refusedReplyChunk = 0;
    EXPECT_FALSE (adapter->queryDevice()) << "refused";
    EXPECT_EQ (describe (adapter->deviceInfo()), "123/2.1/A");
}

TEST_F (DeviceAndGroup, APowerRequestIsSentAndTheAdapterReprobed)
{
    Z120DeviceInfo info;
    info.power = "REBOOT";
    adapter->setPower (info);
    EXPECT_EQ (controller->messages, (Texts { R"({"dev": {"power": "REBOOT"}})" }));
    ASSERT_FALSE (frames().empty());
    EXPECT_EQ (frames().back(), "01 08") << "re-probed after the request";
    EXPECT_FALSE (adapter->online.load());
    EXPECT_EQ (describe (adapter->deviceInfo()), describe (Z120DeviceInfo {})) << "the record is not changed";

    // The first request left its adapter offline, so the second needs a new one. Both talk to the
    // same controller, whose list therefore holds "REBOOT" and "DOWN" in that order.
    auto second = onlineAdapter();
    info.power = "DOWN";
    second->setPower (info);
    EXPECT_EQ (controller->powerRequests, (Texts { "REBOOT", "DOWN" }));
}

TEST_F (DeviceAndGroup, OtherPowerTextsSendNothing)
{
    // The text is matched exactly: lower-case "reboot" is ignored like an unknown word. The probe
    // is skipped too, which is why the adapter stays online.
    for (const char* text : { "reboot", "", "UP" })
    {
        Z120DeviceInfo info;
        info.power = text;
        adapter->setPower (info);
        EXPECT_TRUE (frames().empty()) << text;
        EXPECT_TRUE (adapter->online.load()) << text;
    }
}

TEST_F (DeviceAndGroup, TheReportedGroupIsActivatedEveryTime)
{
    struct Row
    {
        int storedBefore;
        const char* reply;
        bool result;
        Texts calls;
        int stored;
    };
    // A reported group is activated even when it equals the stored one, as in the second row; 0 or
    // a missing "active" changes nothing. Numbers beyond the int range are clamped, so 1e20
    // becomes 2147483647. The lowest int is written as a subtraction because 2147483648 itself
    // does not fit an int.
    const Row rows[] = {
        { 1, R"({"group":{"active":2,"name":["A","B","C",""]}})", true, { "activateGroup 2" }, 2 },
        { 2, R"({"group":{"active":2}})", true, { "activateGroup 2" }, 2 },
        { 1, R"({"group":{"active":0}})", false, {}, 1 },
        { 1, R"({"group":{"name":["A"]}})", false, {}, 1 },
        { 1, R"({"group":{"active":1e20}})", true, { "activateGroup 2147483647" }, 2147483647 },
        { 1, R"({"group":{"active":-1e20}})", true, { "activateGroup -2147483648" }, -2147483647 - 1 },
    };
    for (const auto& row : rows)
    {
        Z120GroupSettings stored;
        stored.active = row.storedBefore;
        adapter->group.set (stored);
        clearRecords();
        controller->rawReplies["group"] = row.reply;
        EXPECT_EQ (adapter->queryGroup(), row.result) << row.reply;
        EXPECT_EQ (recorder->calls, row.calls) << row.reply;
        EXPECT_EQ (adapter->groupSettings().active, row.stored) << row.reply;
    }
}

TEST_F (DeviceAndGroup, SetGroupSendsWhatChangedAndAlwaysStores)
{
    Z120GroupSettings stored;
    stored.active = 1;
    stored.name = { "A", "B", "", "" };
    struct Row
    {
        const char* what;
        std::function<void (Z120GroupSettings&)> change;
        bool force;
        Texts messages;
    };
    // Without force, a key is sent when it differs from the stored record, and one changed name
    // sends the whole array of four. Force sends both keys even if nothing differs.
    const Row rows[] = {
        { "the second name", [] (auto& g) { g.name[1] = "B2"; }, false, { R"({"group": {"name": ["A", "B2", "", ""]}})" } },
        { "the number", [] (auto& g) { g.active = 2; }, false, { R"({"group": {"active": 2}})" } },
        { "forced", [] (auto&) {}, true, { R"({"group": {"active": 1, "name": ["A", "B", "", ""]}})" } },
        { "unchanged", [] (auto&) {}, false, {} },
    };
    for (const auto& row : rows)
    {
        adapter->group.set (stored);
        clearRecords();
        auto settings = stored;
        row.change (settings);
        adapter->setGroup (settings, row.force);
        EXPECT_EQ (controller->messages, row.messages) << row.what;
        EXPECT_EQ (adapter->groupSettings().active, settings.active) << row.what;
        EXPECT_EQ (adapter->groupSettings().name, settings.name) << row.what;
    }
    // The forced row ran after the one that sent "B2" and put the old names back.
    EXPECT_EQ (controller->group.names, (std::vector<std::string> { "A", "B", "", "" })) << "the controller took the names";
}

TEST_F (DeviceAndGroup, StoreAndDisplayMessages)
{
    adapter->storeParams();
    adapter->showMessage ("Measuring...", 3);
    // The duration comes before the text in the message, the reverse of the argument order.
    EXPECT_EQ (controller->messages,
               (Texts { R"({"store": {"params": ["ALL"]}})", R"({"display": {"dur": 3, "msg": "Measuring..."}})" }));
    EXPECT_EQ (controller->storeRequests, 1);
    EXPECT_EQ (controller->displayText, "Measuring...");
    EXPECT_EQ (controller->displaySeconds, 3);
}

TEST_F (DeviceAndGroup, PushWithoutASetupSendsNothing)
{
    // True is returned although no settings went out, so the result alone does not prove that the
    // controller received any.
    EXPECT_TRUE (adapter->pushGroupSettings());
    EXPECT_EQ (frames(), (Texts { "01 08" })) << "only the fresh probe";
}

TEST_F (AdapterFixture, AUsbAdapterStoresTheGroupAndSendsNothing)
{
    addUsbAdapter (5);
    auto adapter = onlineAdapter();
    RecordingController link (*adapter, rig.engine());
    // Gives the link an active group with values to push, so the missing JSON frames below are not
    // due to an empty setup.
    link.pushValues = GroupPushValues {};
    link.pushValues->activeGroup = 1;
    link.pushValues->group = GroupPushValues::ActiveGroup {};
    adapter->setControllerLink (&link);

    Z120GroupSettings settings;
    settings.active = 2;
    settings.name = { "Music", "", "", "" };
    adapter->setGroup (settings, true);
    adapter->storeParams();
    adapter->showMessage ("Measuring...", 3);
    Z120DeviceInfo info;
    info.power = "REBOOT";
    adapter->setPower (info);
    EXPECT_TRUE (adapter->pushGroupSettings());

    for (const auto& frame : frames())
        EXPECT_NE (frame.rfind ("01 70", 0), 0u) << frame;
    EXPECT_EQ (adapter->groupSettings().active, 2);
    EXPECT_EQ (adapter->groupSettings().name[0], "Music");
    EXPECT_TRUE (adapter->online.load());
    // The link is declared after the adapter and is destroyed before it, so it is detached here to
    // keep the adapter from holding a dangling pointer.
    adapter->setControllerLink (nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
