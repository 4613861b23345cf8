#include "cloud/Utils.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudProductRegistry.h"
#include "sim/cloud/CloudReportService.h"
#include "cloud/ServiceRequests.h"
#include "support/core/CloudStandInRig.h"
#include "support/ui/PageRig.h"
#include "ui/cloud/CloudKORVEThread.h"
#include "ui/cloud/ProductRegistration.h"
#include "ui/common/DialogUtilities.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
// Replies are scripted by method and path, so this must match the path the order is posted to;
// otherwise the scripted statuses would never reach the window.
const std::string kKorveOrderPath = "/HovrinCloud/CloudServices/v1/prod/KORVE/order-korve.php";
constexpr uint32_t kOffline = 0x410201, kFirstPlaced = 0x410202, kSecondPlaced = 0x410203, kUnplaced = 0x410204,
                   kNotUsed = 0x410205;

// The controller logged in to the stand-in; five loudspeakers, the first offline, the last two
// online but not placed.
class ReportOrderAndRegistration : public ::testing::Test
{
protected:
    // The order matters: the nodes exist once the rig has started, and the login needs the
    // connected cloud. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter,
                                { { kOffline, "V830A", 1, 0, true, "SN-OFF" },
                                  { kFirstPlaced, "V830A", 1, 1, true, "SN-ONE" },
                                  { kSecondPlaced, "T630A", 1, 2, true, "SN-TWO" },
                                  { kUnplaced, "V830A", 1, 3, true, "SN-UNPLACED" },
                                  { kNotUsed, "V830A", 1, 4, true, "SN-NOTUSED" } }));
        rig.controllerRig.node (kOffline)->setOnline (false);
        // Two different negative positions, -1 here and -10 below, must both count as not placed.
        // With one device for each, a list that recognised just one of the values would show a
        // third row.
        rig.controllerRig.node (kUnplaced)->placeInLayout (-1, -1, -1, false);
        rig.controllerRig.node (kNotUsed)->placeInLayout (-10, -1, -1, false);
        ASSERT_TRUE (cloud.started);
        cloud.connect (controller());
        ASSERT_EQ (Utils::Login (controller(), "user@localhost", juce::String (accounts.account().password), {}), "LoginOK");
        // Drops what the set-up itself sent, the login included, because the tests check for an
        // empty log or for exactly one request.
        cloud.server->clearRequests();
    }

    MainController& controller() { return rig.controller(); }

    // Places one order with the window and waits until it has gone.
    void placeOrder()
    {
        // Cleared for each order, so that a count of one box means this order's box. The request
        // log is left alone and keeps growing from order to order.
        rig.prompts.shown.clear();
        // The window deletes itself, so nothing here owns it; the safe pointer turns null at that
        // moment. The two ids come back as user_id and login_id in the request checked later.
        juce::Component::SafePointer<juce::Component> window (new CloudKORVEThread (controller(), "1207", "5001"));
        static_cast<CloudKORVEThread*> (window.getComponent())->launchThread();
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // check of the prompts.
        ASSERT_TRUE (uitest::pumpUntil ([&window] { return window == nullptr; }, 20000)) << "the window deletes itself";
        uitest::pump (20);
    }

    // "Register" pressed on the dialog, then every window it opened gone.
    void pressRegister (ProductRegistration& dialog)
    {
        // Prompts and requests both start empty, so what the caller finds afterwards belongs to
        // this one press.
        rig.prompts.shown.clear();
        cloud.server->clearRequests();
        // The dialog's own window may be modal: the progress window comes on top of it.
        const int modalBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();
        dialog.registerButton.triggerClick();
        // triggerClick only posts the click. Without this pump the wait below could find the modal
        // count still unchanged and end before the registration has begun.
        uitest::pump (20);
        // Waits for the count before the press, not for zero: with a modal dialog it goes from 1
        // to 2 and back to 1. The comparison is "at most" because a successful registration closes
        // the dialog too, which can take the count to 0.
        ASSERT_TRUE (uitest::pumpUntil ([modalBefore] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() <= modalBefore; },
                                        20000));
        uitest::pump (50);
    }

    // Reads the serials from the row components, as the user sees them; the dialog's serialTexts
    // are checked separately.
    juce::StringArray listedSerials (const ProductRegistration& dialog)
    {
        juce::StringArray serials;
        for (const auto& row : dialog.rows)
            serials.add (row->serial.getText());
        return serials;
    }

    // The declaration order must stay: cloud uses the rig's folders, accounts uses cloud's server,
    // and registry uses both. Members are built from top to bottom and destroyed in reverse, so
    // each one outlives those that refer to it.
    uitest::PageRig rig;
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    sim::CloudLoginService accounts { *cloud.server };
    sim::CloudProductRegistry registry { *cloud.server, accounts };
};

// Sends one order per scripted status and compares icon, title and text, then inspects the last
// request and finally orders with the server stopped.
TEST_F (ReportOrderAndRegistration, TheOrderTellsWhatTheCloudAnswered)
{
    const juce::String placed = "In few minutes your KORVE report will be sent to this email address:\r\nuser@localhost\r\n\r\n"
                                "Your KORVE reports will be available also in your account in localhost";
    struct Row
    {
        int status;
        const char* title;
        juce::String text;
    };
    // Titles are compared exactly, and the case differs: "KORVE order" goes with the info box,
    // "KORVE Order" with the warnings.
    const Row rows[] {
        { 200, "KORVE order", placed },
        { 400, "KORVE Order", "Bad request to the cloud. Please re-login to TAV and try again!" },
        { 401, "KORVE Order", "Unauthorized access to the cloud. Please re-login to TAV and try again!" },
        { 404, "KORVE Order", "Some of your last calibration files are missing in the cloud, please re-calibrate your system and try again!" },
        { 409, "KORVE Order", "Failed to order KORVE. Please update TAV and try again!" },
        { 500, "KORVE order", placed },
    };
    // A recognisable item id, found again as order_item_id in the posted fields below.
    controller().cloudUser.update ([] (CloudUserState& user) { user.reportOrderItemId = "9042"; });
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.status);
        sim::CloudRoute route;
        route.status = row.status;
        // The body is the same in each row, so the differing messages can come from the status
        // alone.
        route.body = "not looked at";
        cloud.server->setRoute ("POST", kKorveOrderPath, route);
        placeOrder();
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, row.status == 200 || row.status == 500 ? juce::MessageBoxIconType::InfoIcon
                                                                                      : juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, row.title);
        EXPECT_EQ (rig.prompts.shown[0].text, row.text);
    }

    // The log now holds the orders of the whole loop; the last entry is the one answered with 500.
    // The fields are compared as a list of pairs, so their order counts as well.
    const auto requests = cloud.server->requests();
    ASSERT_FALSE (requests.empty());
    const auto& order = requests.back();
    EXPECT_EQ (order.method, "POST");
    EXPECT_EQ (order.fields, (std::vector<std::pair<std::string, std::string>> {
                                 { "user_id", "1207" }, { "login_id", "5001" }, { "order_item_id", "9042" } }));
    // Comparing with a list of one value also proves that the header was sent exactly once.
    EXPECT_EQ (order.headerValues ("Authorization"),
               std::vector<std::string> { "Bearer " + controller().cloudUser.get().accessToken.toStdString() });

    // No reply at all: nothing was ordered, and the user is told so.
    cloud.server->stop();
    // This has to stay at the end, since the test does not start the server again.
    placeOrder();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "KORVE Order");
    EXPECT_EQ (rig.prompts.shown[0].text, "Cannot connect to the Hovrin Cloud, please check your Internet connection and try again!");
}

TEST_F (ReportOrderAndRegistration, TheListHoldsTheDevicesOnlineAndPlaced)
{
    ProductRegistration dialog (controller());
    EXPECT_EQ (dialog.getWidth(), 600);
    EXPECT_EQ (dialog.getHeight(), 400);
    ASSERT_EQ (dialog.rows.size(), 2u);
    // SN-OFF is missing because its device is offline, SN-UNPLACED and SN-NOTUSED because theirs
    // have no place in the layout.
    EXPECT_EQ (listedSerials (dialog), juce::StringArray ({ "SN-ONE", "SN-TWO" }));
    // The two text lists run parallel: the same index gives the serial and the model of one
    // product.
    EXPECT_EQ (dialog.serialTexts, juce::StringArray ({ "SN-ONE", "SN-TWO" }));
    EXPECT_EQ (dialog.modelTexts, juce::StringArray ({ "V830A", "T630A" }));
    for (const auto& row : dialog.rows)
    {
        EXPECT_TRUE (row->toggle.getToggleState());
        EXPECT_TRUE (row->model.isVisible() && row->serial.isVisible() && row->toggle.isVisible());
    }
    // The second row starts at 28: 24 for the first row, a gap of 2, then the separator at 26 with
    // a height of 2.
    EXPECT_EQ (dialog.rows[1]->model.getBounds(), juce::Rectangle<int> (0, 28, 120, 24));
    EXPECT_EQ (dialog.rows[1]->serial.getBounds(), juce::Rectangle<int> (146, 28, 120, 24));
    EXPECT_EQ (dialog.rows[1]->toggle.getBounds(), juce::Rectangle<int> (353, 28, 40, 24));
    EXPECT_EQ (dialog.rows[0]->separator.getBounds(), juce::Rectangle<int> (0, 26, 383, 2));
    EXPECT_TRUE (dialog.rows[0]->separator.isVisible());
    EXPECT_FALSE (dialog.rows[1]->separator.isVisible()) << "no line under the last row";
    // This gives 60, while the second row ends at 28 + 24 = 52, so 8 pixels remain below it.
    EXPECT_EQ (dialog.listComponent.getHeight(), 2 * 24 + 12);

    // setSize lays the dialog out at once, so the bounds can be read without pumping. At 800 by
    // 650 the register button ends at 640 + 150 = 790, 10 from the right edge, matching the cancel
    // button's 10 from the left; both end at 638, 12 above the bottom.
    dialog.setSize (800, 650);
    EXPECT_EQ (dialog.registerButton.getBounds(), juce::Rectangle<int> (640, 606, 150, 32));
    EXPECT_EQ (dialog.cancelButton.getBounds(), juce::Rectangle<int> (10, 606, 150, 32));
    EXPECT_EQ (dialog.listViewport.getBounds(), juce::Rectangle<int> (193, 107, 400, 466));
    EXPECT_TRUE (uitest::saveScreenshot (dialog, "product-registration"));

    // None ticked: asked to choose, nothing sent.
    for (const auto& row : dialog.rows)
        row->toggle.setToggleState (false, juce::dontSendNotification);
    pressRegister (dialog);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Registration failed");
    EXPECT_EQ (rig.prompts.shown[0].text, "At least one product should be selected from the list!");
    // pressRegister emptied the log before the click, so an empty log shows that the dialog
    // refused by itself without asking the cloud.
    EXPECT_TRUE (cloud.server->requests().empty());

    // Only devices that are not placed: an empty list.
    for (const uint32_t id : { kFirstPlaced, kSecondPlaced })
        rig.controllerRig.node (id)->placeInLayout (-1, -1, -1, false);
    // Built after the two placed devices lost their places. The rows are there straight after
    // construction, and an empty list has its own message, distinct from the one for nothing
    // ticked.
    ProductRegistration empty (controller());
    EXPECT_TRUE (empty.rows.empty());
    pressRegister (empty);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].text, "There is no product in the list to be registered!");
    EXPECT_TRUE (cloud.server->requests().empty());
}

// Takes one open dialog through a run of refusals, which must leave it open for another try, and
// ends with a success, which must close it.
TEST_F (ReportOrderAndRegistration, RegisterTellsWhatTheRegistryAnswered)
{
    // The test never deletes the dialog; closing its window does, and the safe pointer shows when
    // that has happened.
    auto* dialog = new ProductRegistration (controller());
    juce::Component::SafePointer<ProductRegistration> open (dialog);
    (void) uicommon::showDialogWindow (dialog, "Hovrin Product Registration", 800, 650);
    // With SN-ONE unticked, the request below must carry SN-TWO alone.
    dialog->rows[0]->toggle.setToggleState (false, juce::dontSendNotification);

    // Another address than the account's: unknown to the registry, the dialog stays.
    controller().cloudUser.update ([] (CloudUserState& user) { user.emailAddress = "other@localhost"; });
    pressRegister (*dialog);
    // The raw dialog pointer is used again below, so the test must stop here if the dialog has
    // gone.
    ASSERT_NE (open, nullptr);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Registration failed");
    EXPECT_EQ (rig.prompts.shown[0].text, "Your email address could not be found! Please contact Hovrin Support:\r\nsupport@localhost");

    const auto requests = cloud.server->requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& sent = requests[0];
    EXPECT_EQ (sent.path, sim::CloudProductRegistry::kPreRegisterPath);
    EXPECT_EQ (sent.headerValues ("Content-Type"), std::vector<std::string> { "application/json" });
    // The registration carries no bearer token, although the controller is logged in.
    EXPECT_TRUE (sent.headerValues ("Authorization").empty());
    // Checked on the raw text, because parsing would hide it: the JSON is sent over several lines
    // with CRLF line ends.
    EXPECT_NE (sent.body.find ("\r\n"), std::string::npos);
    const juce::var body = juce::JSON::parse (juce::String (sent.body));
    ASSERT_TRUE (body.isObject());
    // The property set keeps the order of the parsed text, so reading names by index checks the
    // order of the members too.
    const auto& members = body.getDynamicObject()->getProperties();
    ASSERT_EQ (members.size(), 2);
    EXPECT_EQ (members.getName (0).toString(), "email");
    EXPECT_EQ (members.getName (1).toString(), "serial_numbers");
    EXPECT_EQ (body["email"].toString(), "other@localhost");
    ASSERT_TRUE (body["serial_numbers"].isArray());
    EXPECT_EQ (body["serial_numbers"].size(), 1);
    EXPECT_EQ (body["serial_numbers"][0].toString(), "SN-TWO");

    // The scripted statuses: their warnings, or nothing for one the registry is not to answer.
    struct Row
    {
        int status;
        const char* text;   // empty: nothing shown
    };
    const Row rows[] {
        { 400, "Could not get product serial numbers! Please contact Hovrin Support:\r\nsupport@localhost" },
        { 500, "Could not get product serial numbers! Please contact Hovrin Support:\r\nsupport@localhost" },
        { 422, "Some product(s) could not be registered! Please contact Hovrin Support:\r\nsupport@localhost" },
        { 302, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.status);
        sim::CloudRoute route;
        route.status = row.status;
        route.body = "{}";
        cloud.server->setRoute ("POST", sim::CloudProductRegistry::kPreRegisterPath, route);
        pressRegister (*dialog);
        ASSERT_NE (open, nullptr);
        // The 302 row expects silence. It skips the box checks, which need one prompt, but the
        // dialog has already been checked to be still open.
        if (juce::String (row.text).isEmpty())
        {
            EXPECT_TRUE (rig.prompts.shown.empty());
            continue;
        }
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].title, "Registration failed");
        EXPECT_EQ (rig.prompts.shown[0].text, row.text);
    }

    // Logged out: the address sent is empty.
    controller().cloudUser.update ([] (CloudUserState& user) { user.emailAddress = ""; });
    // The 302 reply of the last row is still in force, so no box is expected here; the test looks
    // just at the address sent.
    pressRegister (*dialog);
    ASSERT_EQ (cloud.server->requests().size(), 1u);
    EXPECT_EQ (juce::JSON::parse (juce::String (cloud.server->requests()[0].body))["email"].toString(), "");

    // The account's own address, both ticked: registered, told, and the dialog closes.
    sim::CloudRoute own;
    // The reply is built when the request arrives, and its body says that the customer exists,
    // which the "{}" of the refusals did not.
    own.answer = [] (const sim::CloudRequestRecord&) {
        sim::CloudRoute reply;
        reply.body = R"({"customer_exists":true})";
        return reply;
    };
    cloud.server->setRoute ("POST", sim::CloudProductRegistry::kPreRegisterPath, own);
    controller().cloudUser.update ([] (CloudUserState& user) { user.emailAddress = "user@localhost"; });
    dialog->rows[0]->toggle.setToggleState (true, juce::dontSendNotification);
    // The dialog may be deleted by the time this returns, so from here on only the safe pointer
    // may be used.
    pressRegister (*dialog);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Product Registration");
    EXPECT_EQ (rig.prompts.shown[0].text,
               "Your products are pre-registered. To complete the registration process, please visit:\r\n\r\nlocalhost");
    // The closing can come after the box has been answered, hence another wait instead of a direct
    // check.
    EXPECT_TRUE (uitest::pumpUntil ([&open] { return open == nullptr; })) << "the dialog closes";
}

TEST_F (ReportOrderAndRegistration, NoReplyFromTheRegistryIsTold)
{
    auto* dialog = new ProductRegistration (controller());
    juce::Component::SafePointer<ProductRegistration> open (dialog);
    (void) uicommon::showDialogWindow (dialog, "Hovrin Product Registration", 800, 650);
    // Stopped only now, because the login in the set-up needed the server.
    cloud.server->stop();
    pressRegister (*dialog);
    ASSERT_NE (open, nullptr);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Registration failed");
    EXPECT_EQ (rig.prompts.shown[0].text,
               "An exception occurred while calling product registration API! Please check your Internet connection and try again!");
    // A failure leaves the dialog open, so the test closes it and waits for the deletion;
    // otherwise it could outlive the controller it refers to.
    uicommon::closeDialogOf (dialog);
    EXPECT_TRUE (uitest::pumpUntil ([&open] { return open == nullptr; }));
}

// The stand-in's registry: what it refuses, and the serials it keeps.
TEST_F (ReportOrderAndRegistration, TheStandInRegistry)
{
    struct Row
    {
        const char* body;
        int status;
    };
    // The rows build on each other. The first five are malformed: no object, no serials, an empty
    // list, a number as address, a number as serial. Then A and B go to user@localhost, so B is
    // refused to else@localhost with 422, while the still free C is accepted.
    const Row rows[] {
        { "[1]", 400 },
        { R"({"email":"user@localhost"})", 400 },
        { R"({"email":"user@localhost","serial_numbers":[]})", 400 },
        { R"({"email":7,"serial_numbers":["A"]})", 400 },
        { R"({"email":"user@localhost","serial_numbers":[5]})", 400 },
        { R"({"email":"user@localhost","serial_numbers":["A","B"]})", 200 },
        { R"({"email":"else@localhost","serial_numbers":["B"]})", 422 },
        { R"({"email":"else@localhost","serial_numbers":["C"]})", 200 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        platform::HttpRequest request;
        request.method = "POST";
        request.address = controller().cloudApiUrl + "product-registry/pre-register-products";
        request.headerLines.add ("Content-Type: application/json");
        // The length leaves out the terminating zero, so the body recorded by the server can equal
        // the row's text exactly.
        request.body = juce::MemoryBlock (row.body, std::strlen (row.body));
        const auto reply = cloudrequest::send (controller().cloudTransport(), request);
        EXPECT_EQ (reply.status, row.status);
        EXPECT_EQ (cloud.server->requests().back().body, row.body);
    }
    // B still belongs to its first address, so the refused request changed nothing, and the
    // malformed rows left no entries.
    const auto stored = registry.registeredSerials();
    EXPECT_EQ (stored, (std::map<std::string, std::string> { { "A", "user@localhost" }, { "B", "user@localhost" }, { "C", "else@localhost" } }));
}

// The stand-in's report service: the last calibration the calibration service records, a new
// item id per check, orders only for the last one, and no live bearer refused.
TEST_F (ReportOrderAndRegistration, TheStandInReportService)
{
    // Local to this test and declared before the report service, which refers to it and must be
    // destroyed first.
    sim::CloudCalibrationService calibrations (*cloud.server);
    const sim::CloudReportService reports (*cloud.server, accounts, calibrations);
    const auto user = controller().cloudUser.get();

    EXPECT_EQ (cloud::checkKorveStatus (controller(), nullptr).status, 404) << "no calibration yet";
    calibrations.setLastCalibration (sim::CloudCalibrationService::LastCalibration { "2026-1-2", "3:4:5", "Studio", "Mix" });
    const auto first = cloud::checkKorveStatus (controller(), nullptr);
    ASSERT_EQ (first.status, 200);
    EXPECT_EQ (first.value ("order_item_id"), juce::String (sim::CloudReportService::kFirstOrderItemId));
    const juce::var last = first.json.getProperty ("last_cal", {});
    EXPECT_EQ (last["cal_date"].toString(), "2026-1-2");
    EXPECT_EQ (last["cal_time"].toString(), "3:4:5");
    EXPECT_EQ (last["setup_name"].toString(), "Studio");
    EXPECT_EQ (last["group_name"].toString(), "Mix");
    // Each successful check issues the next item id, even with the same calibration, and thereby
    // makes the previous id out of date.
    const auto second = cloud::checkKorveStatus (controller(), nullptr);
    EXPECT_EQ (second.value ("order_item_id"), juce::String (sim::CloudReportService::kFirstOrderItemId + 1));

    // The literals 9001 and 9002 are the ids of the two checks above, so they depend on
    // kFirstOrderItemId. Another successful check before the orders would make 9002 stale as well.
    controller().cloudUser.update ([] (CloudUserState& state) { state.reportOrderItemId = "9001"; });
    EXPECT_EQ (cloud::orderKorveReport (controller(), user.userId, user.loginId, nullptr), 404) << "not the last item issued";
    controller().cloudUser.update ([] (CloudUserState& state) { state.reportOrderItemId = "9002"; });
    EXPECT_EQ (cloud::orderKorveReport (controller(), user.userId, user.loginId, nullptr), 200);
    // The order refused with 404 must not appear among the placed ones.
    EXPECT_EQ (reports.placedOrders(), std::vector<long long> { 9002 });

    // Done last, since the test does not log in again. The item id 9002 was accepted a moment ago,
    // so the 401 comes from the revoked token.
    accounts.revokeAccessTokens();
    EXPECT_EQ (cloud::checkKorveStatus (controller(), nullptr).status, 401);
    EXPECT_EQ (cloud::orderKorveReport (controller(), user.userId, user.loginId, nullptr), 401);
}
} // namespace
} // namespace TAV_FILE_ID
