// The store dialog on the page rig: its controls, the options it loads and writes back, the
// slider coupling, the store and the factory reset with their questions, progress windows,
// outcome boxes and log lines.
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "sim/SimTwowayGen2.h"
#include "support/RecordingModel.h"
#include "ui/common/ProgressWindowList.h"
#include "ui/common/ToolWindows.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/panel/StoreSettingsComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using AddressOne = uitest::PageRig::AddressOne;
using Kind = uitest::ScriptedPrompts::Kind;
using Texts = std::vector<juce::String>;

// The adapter lists both monitors in this order. The tests that need a fault or a missing device
// apply it to kSecond, so kFirst stays a working device beside it.
constexpr uint32_t kFirst = 0x400301, kSecond = 0x400302;

// Waits on the calling thread (a worker held in its pause, or the test) until `done` answers
// true, for at most a minute: far longer than a busy machine takes to come to the next step, and
// still an end for a test that failed before letting a held worker go.
void waitUntil (const std::function<bool()>& done)
{
    // The wait ends silently when the minute is over, so a caller that needs the condition must
    // check it again afterwards. `done` may run on a worker while the test changes what it reads,
    // which is why the callers pass atomics or thread state.
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
}

// Answers null both when nothing is modal and when the modal component is not an AlertWindow,
// because the cast of a null pointer is null again. The tests use that null as the sign that the
// progress window has gone.
juce::AlertWindow* progressWindow()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Looks at direct children only and returns the first button, or null when there is none. The
// cancel test expects a button here, the reset test expects null.
juce::Button* buttonOf (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            return button;
    return nullptr;
}

// The dialog in a tool window of its own, as the menu opens it.
class StoreDialog : public ::testing::Test
{
protected:
    // A test that stored or cancelled has already lost its window, and the SafePointer is then
    // null. Otherwise the window is deleted here, before the members are destroyed, so the dialog
    // goes while the rig and its controller still exist.
    ~StoreDialog() override
    {
        if (window != nullptr)
            delete window.getComponent();
    }

    // Brings up the rig with two present monitors and a model that lets a store run to a plain
    // success. `recorded` has to act before rig.start(), so that the nodes get RecordingModel
    // objects; only the test that cancels between two devices needs them.
    void start (bool recorded = false)
    {
        if (recorded)
            rig.controllerRig.recordedClasses.alsoRecord (ModelCatalogue::kTwowayGen2);
        ASSERT_TRUE (rig.start (AddressOne::adapter, { { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", 1, 1, true } }));
        // With this byte set on both devices a store ends with "all stored DIPs ON". The warning
        // test clears it again on one device, so it has to do so after start().
        for (const uint32_t id : { kFirst, kSecond })
            if (auto* device = dynamic_cast<sim::SimTwowayGen2*> (&rig.controllerRig.device (id)))
                device->settings.statusBytes[3] = 0x01;   // stored switch on
        {
            const Lock lock (mutex());
            // The question test shows the limit: -40 dB passes without it, -40.5 dB raises it. At
            // -10 dB the first box of a store is "Store Acoustic Settings", and the box counts in
            // the tests rest on that.
            rig.setup().startupLevel = -10.0f;   // no "Low Startup Level" question
        }
    }

    // The dialog reads its options from the model while it is constructed, so values a test wants
    // to see loaded must be set before this call. The content size of 800 by 600 is what the
    // expected control bounds are worked out from.
    void open()
    {
        dialog = new StoreSettingsComponent (rig.controller());
        window = new WindowWrapper ("Store Group Settings to the Monitors", dialog);
        window->setContentComponentSize (800, 600);
    }

    // Held around direct access to the setup. The tests let it go before they click or pump
    // messages, because a store also works on the setup and would otherwise have to wait for the
    // test.
    NodeListLock& mutex() { return rig.controller().nodeListMutex; }

    // The monitor control panel as the current page.
    MonitorControllerComponent& showPanel()
    {
        // The host's page is replaced, and the cast to a reference throws if the page is of
        // another type, so a test cannot go on with a wrong page.
        rig.host.setContentComponent (new MonitorControllerComponent (rig.controller()));
        return dynamic_cast<MonitorControllerComponent&> (*rig.host.page);
    }

    int storeCount (uint32_t id)
    {
        // The count kept by the simulated device itself, so it shows what reached the device and
        // not what the controller believes it sent.
        return dynamic_cast<sim::SimTwowayGen2&> (rig.controllerRig.device (id)).settings.storeCount;
    }

    // Clicks a button and waits until the store or reset has shown its outcome (or the work ended).
    ::testing::AssertionResult clickAndWait (juce::Button& button, size_t boxesBefore)
    {
        // triggerClick() only posts the click; the short pump lets it arrive. `boxesBefore` must
        // include the questions this click will raise: with an empty list and one question, pass
        // 1, and the wait ends at the second box, the outcome.
        button.triggerClick();
        uitest::pump (50);
        // Both conditions are needed: the box count alone could be met while the progress window
        // is still modal, and the missing progress window alone is also true before the work has
        // begun.
        if (! uitest::pumpUntil ([&] { return rig.prompts.shown.size() > boxesBefore && progressWindow() == nullptr; }, 10000))
            return ::testing::AssertionFailure() << "no outcome box";
        return ::testing::AssertionSuccess();
    }

    // Questions and outcome boxes together, in the order shown, so one comparison also proves that
    // no further box appeared.
    Texts titles() const
    {
        Texts shown;
        for (const auto& box : rig.prompts.shown)
            shown.push_back (box.title);
        return shown;
    }

    // The captured log lines from "Start to Store..." or the reset's result on.
    Texts storeLines()
    {
        Texts kept;
        bool on = false;
        for (const auto& line : rig.controllerRig.capturedLog.lines())
        {
            // The flag stays on once set, so every line after the first match is kept, including
            // those of a later store. "    Result: F" matches only results that begin with F; a
            // line such as "    Result: OK" does not start the capture by itself.
            on = on || line.startsWith ("Start to Store") || line.startsWith ("    Result: F");
            if (on)
                kept.push_back (line);
        }
        return kept;
    }

    // Declared first and therefore destroyed last, after the members that refer to things living
    // in it.
    uitest::PageRig rig;
    // A plain pointer that nobody resets. After a store or a cancel has closed the window, ask
    // `window` whether it still exists before touching the dialog.
    StoreSettingsComponent* dialog = nullptr;
    juce::Component::SafePointer<WindowWrapper> window;
};

// The name is set before open(), as the dialog shows the group name it finds when it is built.
TEST_F (StoreDialog, ControlsInOrderWithTheirTextsItemsAndPlaces)
{
    start();
    {
        const Lock lock (mutex());
        rig.setup().groupRecord (rig.setup().getActiveGroupIndex())->setName ("Mixing");
    }
    open();
    StoreSettingsComponent& d = *dialog;

    const std::vector<juce::Component*> order { &d.storeButton, &d.cancelButton, &d.startupCaption, &d.informationText,
                                                &d.zpsDelayBox, &d.zpsDelayCaption, &d.zpsSensitivityBox,
                                                &d.zpsSensitivityCaption, &d.ledBox, &d.ledCaption, &d.inputBox,
                                                &d.inputCaption, &d.startupSlider, d.layoutGrid.get(), &d.storedSwitchNote,
                                                &d.groupNameLabel, &d.separator, &d.factoryResetButton, &d.maxLevelCaption,
                                                &d.maxLevelSlider };
    // The count is asserted first, so an added control fails here and the loop below cannot ask
    // for a child that does not exist. The index is also the stacking order, from back to front.
    ASSERT_EQ (d.getNumChildComponents(), (int) order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (d.getChildComponent ((int) i), order[i]) << i;

    EXPECT_EQ (d.groupNameLabel.getText(), "Mixing");
    EXPECT_EQ (d.groupNameLabel.getTooltip(), "Group preset name.");
    EXPECT_TRUE (d.groupNameLabel.getFont().isBold());
    EXPECT_EQ (d.groupNameLabel.getFont().getHeight(), 14.0f);
    EXPECT_EQ (d.storeButton.getButtonText(), "Store");
    EXPECT_EQ (d.cancelButton.getTooltip(), "Cancel changes and exit.");
    EXPECT_EQ (d.factoryResetButton.getTooltip(), "Clears the memory of the RUX monitors and subwoofers currently active in the group.");
    EXPECT_EQ (d.factoryResetButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF6E1E00u);
    EXPECT_EQ (d.factoryResetButton.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xFF6E1E00u);
    EXPECT_EQ (d.separator.findColour (juce::Label::backgroundColourId).getARGB(), 0xFFF0FFFFu);
    EXPECT_EQ (d.maxLevelCaption.getText(), "Max Level Restriction (dB)");
    EXPECT_TRUE (d.storeButton.isEnabled());
    EXPECT_TRUE (d.factoryResetButton.isEnabled());

    const struct
    {
        juce::ComboBox* box;
        Texts items;
    } combos[] {
        { &d.zpsDelayBox, { "Never Sleep", "2 min", "10 min", "30 min", "1 hour", "2 hour", "3 hour", "4 hour" } },
        { &d.zpsSensitivityBox, { "High", "Medium", "Low" } },
        { &d.ledBox, { "LEDs On", "LEDs Off" } },
        { &d.inputBox, { "Automatic", "Analog", "Digital" } },
    };
    for (const auto& c : combos)
    {
        Texts items;
        for (int i = 0; i < c.box->getNumItems(); ++i)
        {
            items.push_back (c.box->getItemText (i));
            // Ids start at 1 because a juce::ComboBox uses 0 for "nothing selected".
            EXPECT_EQ (c.box->getItemId (i), i + 1);
        }
        EXPECT_EQ (items, c.items);
        // An empty selection therefore reads the same as the first item, so getText() alone cannot
        // tell the two apart.
        EXPECT_EQ (c.box->getTextWhenNothingSelected(), c.items.front());
        EXPECT_FALSE (c.box->isTextEditable());
    }

    for (juce::Slider* slider : { &d.startupSlider, &d.maxLevelSlider })
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::IncDecButtons);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxLeft);
        EXPECT_TRUE (slider->isTextBoxEditable());
        EXPECT_EQ (slider->getMinimum(), -60.0);
        EXPECT_EQ (slider->getMaximum(), 0.0);
        EXPECT_EQ (slider->getInterval(), 0.5);
    }

    // The places follow from the 800 wide content: the grid is centred with 170 + 460 + 170, and
    // the right column ends at 640 + 150 = 790, leaving the same margin of 10 as the left column.
    EXPECT_EQ (d.getBounds().getWidth(), 800);
    EXPECT_EQ (d.layoutGrid->getBounds(), juce::Rectangle<int> (170, 76, 460, 460));
    EXPECT_EQ (d.storeButton.getBounds(), juce::Rectangle<int> (640, 560, 150, 32));
    EXPECT_EQ (d.cancelButton.getBounds(), juce::Rectangle<int> (10, 560, 150, 32));
    EXPECT_EQ (d.factoryResetButton.getBounds(), juce::Rectangle<int> (640, 56, 150, 32));
    EXPECT_EQ (d.inputBox.getBounds(), juce::Rectangle<int> (10, 457, 150, 24));
    EXPECT_EQ (d.hexGridHostKind(), HexGridHost::Kind::storeSettingsDialog);
    EXPECT_TRUE (uitest::saveScreenshot (*window, "store-settings-dialog"));
}

TEST_F (StoreDialog, WithoutAnActiveGroupNothingCanBeStoredOrReset)
{
    start();
    // Index 0 leaves no group active, so there is no name to show and no set of monitors that a
    // store or a reset could apply to. It is called before open() so that the dialog finds this
    // state when it is built.
    rig.controller().activateGroup (0);
    open();
    EXPECT_EQ (dialog->groupNameLabel.getText(), "");
    EXPECT_FALSE (dialog->storeButton.isEnabled());
    EXPECT_FALSE (dialog->factoryResetButton.isEnabled());
}

TEST_F (StoreDialog, OptionsLoadedByTheTableAndStoredBack)
{
    start();
    // Each row gives the model's values, the texts shown for them and the values after a store
    // without any change. In the first row, delay 5, sensitivity 7 and input mode 0 match no item,
    // so the first item is shown and its own value is written: -1, 0 and 3. For the LEDs only 1
    // means off; 100 and 0 both show "LEDs On" and are stored as 0.
    const struct
    {
        int zpsDelay, zpsSensitivity, ledDisable, inputMode;
        const char *delayText, *sensitivityText, *ledText, *inputText;
        int delayStored, sensitivityStored, ledStored, inputStored;
    } cases[] {
        { 5, 7, 100, 0, "Never Sleep", "High", "LEDs On", "Automatic", -1, 0, 0, 3 },
        { 240, 1, 1, 1, "4 hour", "Medium", "LEDs Off", "Analog", 240, 1, 1, 1 },
        { 2, 2, 0, 2, "2 min", "Low", "LEDs On", "Digital", 2, 2, 0, 2 },
        { 60, 0, 1, 3, "1 hour", "High", "LEDs Off", "Automatic", 60, 0, 1, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delayText);
        {
            const Lock lock (mutex());
            rig.setup().setZpsDelay ((float) c.zpsDelay);
            rig.setup().setZpsSensitivity ((float) c.zpsSensitivity);
            rig.setup().ledDisable = c.ledDisable;
            rig.setup().setInputMode (c.inputMode);
            rig.setup().startupLevel = -12.5f;
            rig.setup().setMaxLevelLimit (-3.0f);
        }
        // A new page for each row, because the options are loaded only at construction. It stands
        // without a window, so a successful store has none to close and the page can be read until
        // the end of the round.
        StoreSettingsComponent page (rig.controller());
        EXPECT_EQ (page.zpsDelayBox.getText(), c.delayText);
        EXPECT_EQ (page.zpsSensitivityBox.getText(), c.sensitivityText);
        EXPECT_EQ (page.ledBox.getText(), c.ledText);
        EXPECT_EQ (page.inputBox.getText(), c.inputText);
        EXPECT_EQ (page.startupSlider.getValue(), -12.5);
        EXPECT_EQ (page.maxLevelSlider.getValue(), -3.0);

        rig.prompts.answers = { true };
        // The question and then the outcome: the store has ended once the outcome shows.
        const size_t question = rig.prompts.shown.size();
        // The boxes are not cleared between the rows. In the second row two are already there, so
        // 3 is passed and the wait ends at the fourth, that row's outcome.
        ASSERT_TRUE (clickAndWait (page.storeButton, question + 1));
        const Lock lock (mutex());
        EXPECT_EQ ((int) rig.setup().getZpsDelay(), c.delayStored);
        EXPECT_EQ ((int) rig.setup().getZpsSensitivity(), c.sensitivityStored);
        EXPECT_EQ (rig.setup().ledDisable, c.ledStored);
        EXPECT_EQ (rig.setup().getInputMode(), c.inputStored);
    }
}

TEST_F (StoreDialog, TheSlidersKeepTheStartupLevelAtOrBelowTheMax)
{
    start();
    {
        const Lock lock (mutex());
        // Both levels start equal, so the first move of either slider towards the other side
        // breaks the rule at once.
        rig.setup().startupLevel = -30.0f;
        rig.setup().setMaxLevelLimit (-30.0f);
    }
    open();
    // The synchronous notification runs the dialog's handler before setValue() returns, so the
    // corrected value can be read on the next line. -40 lies below the startup level of -30, and
    // the slider goes back to -30.
    dialog->maxLevelSlider.setValue (-40.0, juce::sendNotificationSync);
    EXPECT_EQ (dialog->maxLevelSlider.getValue(), -30.0);
    dialog->startupSlider.setValue (-10.5, juce::sendNotificationSync);
    EXPECT_EQ (dialog->startupSlider.getValue(), -30.0);
    // Raising the max to -10.5 and then the startup level to -20 keeps the order, so neither shows
    // a box. The max of -25 that follows is below -20 and is set to -20, not back to the earlier
    // -10.5.
    dialog->maxLevelSlider.setValue (-10.5, juce::sendNotificationSync);
    dialog->startupSlider.setValue (-20.0, juce::sendNotificationSync);
    dialog->maxLevelSlider.setValue (-25.0, juce::sendNotificationSync);
    EXPECT_EQ (dialog->maxLevelSlider.getValue(), -20.0);

    // Three boxes for five moves: only the three that had to be corrected are reported.
    ASSERT_EQ (rig.prompts.shown.size(), 3u);
    EXPECT_EQ (rig.prompts.shown[0].kind, Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[0].title, "Info");
    EXPECT_EQ (rig.prompts.shown[0].text, "Max level restriction cannot be below the Startup Level: -30 dB.");
    EXPECT_EQ (rig.prompts.shown[1].text, "Startup Level cannot be above the Max Level Restriction: -30 dB.");
    EXPECT_EQ (rig.prompts.shown[2].text, "Max level restriction cannot be below the Startup Level: -20 dB.");
}

TEST_F (StoreDialog, TheQuestionsBeforeAStore)
{
    start();
    open();
    // A "no" ends the sequence, so the second row never reaches the store question. The storing
    // row has to stay last, since a successful store closes the window and the rows share one
    // dialog.
    const struct
    {
        double startup;
        std::deque<bool> answers;
        Texts questions;
        bool stores;
    } cases[] {
        { -40.0, { false }, { "Store Acoustic Settings" }, false },
        { -40.5, { false }, { "Low Startup Level" }, false },
        { -40.5, { true, false }, { "Low Startup Level", "Store Acoustic Settings" }, false },
        { -40.5, { true, true }, { "Low Startup Level", "Store Acoustic Settings" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.startup);
        {
            const Lock lock (mutex());
            // A value that no row uses, written again for every row. If the model still holds -5
            // afterwards, the store did not write; -40.5 shows that it did.
            rig.setup().startupLevel = -5.0f;
        }
        rig.prompts.shown.clear();
        rig.prompts.answers = c.answers;
        // The max goes to the top of its range first, so that the startup level set next is not
        // corrected by an older limit.
        dialog->maxLevelSlider.setValue (0.0, juce::sendNotificationSync);
        dialog->startupSlider.setValue (c.startup, juce::sendNotificationSync);
        if (c.stores)
        {
            // Two questions come before the outcome, so the wait is for the third box.
            ASSERT_TRUE (clickAndWait (dialog->storeButton, 2));
        }
        else
        {
            // A refused store has no outcome to wait for; the pump only has to deliver the click
            // and its questions.
            dialog->storeButton.triggerClick();
            uitest::pump (50);
        }
        Texts questions;
        for (const auto& box : rig.prompts.shown)
            if (box.kind == Kind::question)
                questions.push_back (box.title);
        EXPECT_EQ (questions, c.questions);
        const Lock lock (mutex());
        EXPECT_EQ (rig.setup().startupLevel, c.stores ? -40.5f : -5.0f);
    }
}

TEST_F (StoreDialog, CancelStoresNothingAndClosesTheWindow)
{
    start();
    open();
    // Both controls are changed away from the loaded values, so the checks at the end would notice
    // if the cancel wrote them to the model.
    dialog->maxLevelSlider.setValue (-6.0, juce::sendNotificationSync);
    dialog->ledBox.setSelectedItemIndex (1);
    dialog->cancelButton.triggerClick();
    uitest::pump (50);
    // The window deletes itself once the posted click has run, and the dialog must not be used
    // after this.
    EXPECT_EQ (window.getComponent(), nullptr);
    const Lock lock (mutex());
    EXPECT_EQ (rig.setup().getMaxLevelLimit(), 0.0f);
    EXPECT_EQ (rig.setup().ledDisable, 100);
}

TEST_F (StoreDialog, AStoreLogsItsStepsShowsOkClosesAndReactivatesTheGroup)
{
    start();
    MonitorControllerComponent& panel = showPanel();
    open();
    // The max is moved first, to -6, which is above the loaded startup level of -10; then -10.5
    // fits below it. Neither move raises a box, so the list of titles holds only the question and
    // the outcome.
    dialog->maxLevelSlider.setValue (-6.0, juce::sendNotificationSync);
    dialog->startupSlider.setValue (-10.5, juce::sendNotificationSync);
    // Index 3 is the fourth item, "30 min", and the log lines below are expected to show the texts
    // of the chosen items.
    dialog->zpsDelayBox.setSelectedItemIndex (3);
    dialog->zpsSensitivityBox.setSelectedItemIndex (1);
    dialog->ledBox.setSelectedItemIndex (1);
    dialog->inputBox.setSelectedItemIndex (2);
    rig.prompts.answers = { true };

    ASSERT_TRUE (clickAndWait (dialog->storeButton, 1));

    EXPECT_EQ (titles(), (Texts { "Store Acoustic Settings", "Settings Stored" }));
    EXPECT_EQ (rig.prompts.shown.back().kind, Kind::modalBox);
    EXPECT_EQ (rig.prompts.shown.back().text,
               "Acoustic settings of the current group have been stored to the RUX monitors and subwoofers.");
    EXPECT_EQ (storeLines(), (Texts { "Start to Store Settings to the monitors...", "    Startup Level: -10.5",
                                      "    Max Level Restriction: -6", "    ZPS Delay: 30 min", "    ZPS Sensitivity: Medium",
                                      "    Leds: Disabled", "    Input Mode: Digital",
                                      "    Result: OK, Settings Stored (all stored DIPs ON)", "End Store Settings" }));
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (storeCount (kFirst), 1);
    EXPECT_EQ (storeCount (kSecond), 1);
    // The page in front must take over the new limit without being built again; the reference was
    // taken before the store.
    EXPECT_EQ (panel.volumeSlider.getMaximum(), -6.0);
    // The store mutes the engine to -130 dB, so any other level shows that the mute did not
    // remain.
    EXPECT_NE (rig.controller().getEngine()->getMasterLevel(), -130.0f) << "the group re-activated brings the level back";
}

TEST_F (StoreDialog, ASwitchOffGivesTheWarning)
{
    start();
    // Done after start(), which sets the byte on both devices. One switch off among two is enough
    // for the warning, though the settings count as stored.
    dynamic_cast<sim::SimTwowayGen2&> (rig.controllerRig.device (kSecond)).settings.statusBytes[3] = 0;
    open();
    rig.prompts.answers = { true };

    ASSERT_TRUE (clickAndWait (dialog->storeButton, 1));

    const auto& box = rig.prompts.shown.back();
    EXPECT_EQ (box.kind, Kind::modalBox);
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box.title, "Settings Stored");
    EXPECT_EQ (box.firstButton, "OK");
    EXPECT_TRUE (box.text.startsWith ("WARNING! Please check the Stored switches"));
    // Index 7 is the result line: the start line is 0 and the six options take 1 to 6.
    EXPECT_EQ (storeLines().at (7), "    Result: Warning, Settings Stored (some stored DIPs OFF)");
}

TEST_F (StoreDialog, WithTheAdapterGoneTheStoreFailsTheValuesStayAndTheWindowStaysOpen)
{
    start();
    open();
    // The adapter goes offline only after the dialog has opened, so the buttons were set up for a
    // working system and the failure comes from the store itself.
    rig.controller().getAdapter()->online.store (false);
    dialog->maxLevelSlider.setValue (-6.0, juce::sendNotificationSync);
    rig.prompts.answers = { true };

    ASSERT_TRUE (clickAndWait (dialog->storeButton, 1));

    // The failure uses an asynchronous box and the window stays, whereas a success shows a modal
    // box and closes the window.
    EXPECT_EQ (rig.prompts.shown.back().kind, Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown.back().title, "Operation Failed");
    EXPECT_TRUE (rig.prompts.shown.back().text.startsWith ("Failed to store acoustic settings of the current group!!"));
    EXPECT_EQ (storeLines().back(), "End Store Settings");
    EXPECT_NE (window.getComponent(), nullptr);
    EXPECT_EQ (storeCount (kFirst), 0);
    const Lock lock (mutex());
    // The options reach the model before the devices are written, and a failed store does not take
    // them back. The user can therefore try again with the same values.
    EXPECT_EQ (rig.setup().getMaxLevelLimit(), -6.0f);
}

TEST_F (StoreDialog, TheResetReportsItsOutcomeAndLeavesTheWindowOpen)
{
    start();
    open();
    for (const bool away : { false, true })
    {
        SCOPED_TRACE (away);
        // The simulated device and the controller's node record are changed together, so that the
        // controller and the network agree on whether the monitor is there.
        rig.controllerRig.device (kSecond).state.present = ! away;
        rig.controllerRig.node (kSecond)->setSeen (! away);
        rig.prompts.answers = { true };
        const size_t before = rig.prompts.shown.size();
        dialog->factoryResetButton.triggerClick();
        uitest::pump (30);
        // The question is box number `before` and the outcome the one after it, so the size must
        // exceed before + 1. The count goes on into the second round.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return rig.prompts.shown.size() > before + 1 && progressWindow() == nullptr; }, 10000));
        EXPECT_EQ (rig.prompts.shown[before].title, "Factory Reset");
        EXPECT_EQ (rig.prompts.shown.back().title, away ? "Operation Failed" : "Factory Reset Successful");
        // The reset ends its log with the same closing line as a store, both when it succeeds and
        // when it fails.
        EXPECT_EQ (rig.controllerRig.capturedLog.lines().strings.getLast(), "End Store Settings");
        EXPECT_NE (window.getComponent(), nullptr);
    }
}

TEST_F (StoreDialog, AStoreCancelledBetweenDevicesStoresNoFurtherDevice)
{
    start (true);
    open();
    // Once the first device has stored, the worker's next pause (taken without the lock) lasts
    // until the user's Cancel has reached it.
    std::atomic<bool> firstStored { false };
    RecordingModel* first = nullptr;
    {
        const Lock lock (mutex());
        first = dynamic_cast<RecordingModel*> (rig.controllerRig.node (kFirst)->model());
        ASSERT_NE (first, nullptr);
        // The old value is kept with "or", so a later call of another name cannot switch the flag
        // off again.
        first->onRecord = [&] (const std::string& call) { firstStored.store (firstStored.load() || call == "storeSettings()"); };
    }
    platform::setPauseObserver ([&] (int) {
        // The message thread must pass freely, since it has to show the progress window and
        // deliver the Cancel that ends the worker's wait.
        if (! firstStored.load() || juce::MessageManager::existsAndIsCurrentThread())
            return;
        waitUntil ([] { return juce::Thread::currentThreadShouldExit(); });
    });
    rig.prompts.answers = { true };
    dialog->storeButton.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return firstStored.load(); }));
    auto* progress = progressWindow();
    ASSERT_NE (progress, nullptr);
    // The only button of a store's progress window is its Cancel.
    ASSERT_EQ (progress->getNumButtons(), 1);
    ASSERT_NE (buttonOf (*progress), nullptr);
    ASSERT_TRUE (uitest::cancelProgressWindow (*progress));
    uitest::pump (100);
    // The observer refers to local variables of this test, so it has to go before they do. The
    // same holds for onRecord below.
    platform::setPauseObserver (nullptr);

    const Lock lock (mutex());
    first->onRecord = nullptr;
    auto* second = dynamic_cast<RecordingModel*> (rig.controllerRig.node (kSecond)->model());
    ASSERT_NE (second, nullptr);
    // The second device was never asked to store: the worker noticed the stop between the two
    // devices.
    EXPECT_TRUE (second->callsStartingWith ("storeSettings").empty());
    EXPECT_EQ (titles(), (Texts { "Store Acoustic Settings" })) << "no failure box";
    EXPECT_NE (window.getComponent(), nullptr);
}

// The store mutes the system before it writes the devices. However it ends, the user's level is
// back on the controller and on the network: cancelled from its progress window, failed, or
// stored with or without the monitor control panel in front.
TEST_F (StoreDialog, HoweverTheStoreEndsTheUsersLevelComesBack)
{
    start();
    constexpr float kUsersLevel = -20.0f;
    // -20 dB is a gain of 10^(-20/20) = 0.1. The network is compared as a gain and the controller
    // and engine in dB.
    const double usersGain = std::pow (10.0, kUsersLevel / 20.0);
    const auto masterGain = [this] { return rig.controllerRig.network().masterGain(); };
    enum class Ending
    {
        cancelled,
        failed,
        stored,
        storedOnThePanel,
    };
    // The order matters: a cancelled and a failed store leave the window open for the next round,
    // while `stored` closes it, and the last round then opens a new one.
    for (const Ending ending : { Ending::cancelled, Ending::failed, Ending::stored, Ending::storedOnThePanel })
    {
        SCOPED_TRACE ((int) ending);
        if (ending == Ending::storedOnThePanel)
            showPanel();
        if (window == nullptr)
            open();
        rig.controller().setVolume (kUsersLevel, "");
        // Checked before the store as well, so that the same check at the end proves a return to
        // this level.
        ASSERT_NEAR (masterGain(), usersGain, 1e-6);
        const bool away = ending == Ending::failed;
        rig.controllerRig.device (kSecond).state.present = ! away;
        rig.controllerRig.node (kSecond)->setSeen (! away);
        rig.prompts.shown.clear();
        rig.prompts.answers = { true };

        if (ending == Ending::cancelled)
        {
            // The worker's first pause, after the mute, lasts until the user's Cancel reaches it.
            std::atomic<bool> storing { false };
            platform::setPauseObserver ([&] (int) {
                // Only the thread behind a progress window is held; pauses on the message thread
                // or on other threads go on.
                if (dynamic_cast<juce::ThreadWithProgressWindow*> (juce::Thread::getCurrentThread()) == nullptr)
                    return;
                storing.store (true);
                waitUntil ([] { return juce::Thread::currentThreadShouldExit(); });
            });
            dialog->storeButton.triggerClick();
            ASSERT_TRUE (uitest::pumpUntil ([&] { return storing.load(); }));
            EXPECT_EQ (rig.controller().getEngine()->getMasterLevel(), -130.0f) << "muted while storing";
            // The engine's -130 dB is a gain of 10^(-6.5), about 3.2e-7, which is below this
            // bound.
            EXPECT_LT (masterGain(), 1e-6);
            auto* progress = progressWindow();
            ASSERT_NE (progress, nullptr);
            ASSERT_TRUE (uitest::cancelProgressWindow (*progress));
            uitest::pump (100);
            // The observer captures `storing`, which ends with this block, and it would also hold
            // the workers of the next rounds.
            platform::setPauseObserver (nullptr);
            EXPECT_EQ (titles(), (Texts { "Store Acoustic Settings" }));
        }
        else
        {
            ASSERT_TRUE (clickAndWait (dialog->storeButton, 1));
            EXPECT_EQ (rig.prompts.shown.back().title, away ? "Operation Failed" : "Settings Stored");
        }

        // The level is checked in all three places, because the controller's volume, the engine's
        // master level and the gain on the network could each be left at a different value.
        EXPECT_EQ (rig.controller().getEngine()->getMasterLevel(), kUsersLevel);
        EXPECT_NEAR (masterGain(), usersGain, 1e-6);
        EXPECT_EQ (rig.controller().getVolume(), kUsersLevel);
    }
}

// The shut-down (its stop of the progress windows) during a store, and once the store's worker
// has finished but before the window's completion step has run: no box, the user's level back,
// and the log says how the store ended.
TEST_F (StoreDialog, AQuitLogsHowTheStoreEnded)
{
    start();
    open();
    constexpr float kUsersLevel = -20.0f;
    struct Case
    {
        bool workerFinished;
        const char* result;
    };
    // In the first case the worker is still held when the quit comes and has to give the level
    // back; in the second it has finished its work, and the result must be logged although the
    // normal completion never ran.
    for (const Case& quit : { Case { false, "    Result: Store settings stopped by the shut-down: the level set before the store "
                                             "was given back." },
                              Case { true, "    Result: OK, Settings Stored (all stored DIPs ON)" } })
    {
        SCOPED_TRACE (quit.workerFinished);
        rig.controller().setVolume (kUsersLevel, "");
        rig.prompts.shown.clear();
        rig.prompts.answers = { true };
        // The worker's first pause, after the mute, lasts until it is let go or asked to stop.
        std::atomic<juce::Thread*> worker { nullptr };
        std::atomic<bool> letGo { false };
        platform::setPauseObserver ([&] (int) {
            auto* thread = dynamic_cast<juce::ThreadWithProgressWindow*> (juce::Thread::getCurrentThread());
            // The exchange is reached only by a progress thread and returns null only the first
            // time, so one pause is held and the later ones pass. It also hands the thread to the
            // test.
            if (thread == nullptr || worker.exchange (thread) != nullptr)
                return;
            waitUntil ([&] { return letGo.load() || juce::Thread::currentThreadShouldExit(); });
        });
        dialog->storeButton.triggerClick();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return worker.load() != nullptr; }));
        if (quit.workerFinished)
        {
            // No message is taken from here on, so the window's completion step cannot run.
            letGo.store (true);
            // This waits on the message thread without pumping, so the thread object still exists
            // and can be asked whether it runs.
            waitUntil ([&] { return ! worker.load()->isThreadRunning(); });
            ASSERT_FALSE (worker.load()->isThreadRunning());
        }

        // In the first case this asks the held worker to exit, which ends its wait; in the second
        // only the clean-up is left to do.
        uicommon::stopProgressWindows();
        platform::setPauseObserver (nullptr);
        uitest::pump (100);

        EXPECT_EQ (titles(), (Texts { "Store Acoustic Settings" })) << "no box at the quit";
        EXPECT_EQ (rig.controller().getEngine()->getMasterLevel(), kUsersLevel);
        const juce::StringArray lines = rig.controllerRig.capturedLog.lines();
        // The log keeps the lines of the earlier round, so the last result line is the one that
        // belongs to this quit.
        int result = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith ("    Result: "))
                result = i;
        ASSERT_GE (result, 0);
        EXPECT_EQ (lines[result], quit.result);
        // juce::StringArray returns an empty string for an index past the end, so a missing
        // closing line fails the comparison without a crash.
        EXPECT_EQ (lines[result + 1], "End Store Settings");
    }
}

TEST_F (StoreDialog, TheResetHasNoCancel)
{
    start();
    open();
    // The worker's first pause (without the lock) lasts until the test has looked at the window.
    std::atomic<bool> resetting { false }, looked { false };
    platform::setPauseObserver ([&] (int) {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return;
        resetting.store (true);
        // The reset cannot be cancelled, so the worker waits for the test's own flag and not for a
        // stop request. The flag stays set, and later pauses pass at once.
        waitUntil ([&] { return looked.load(); });
    });
    rig.prompts.answers = { true };
    dialog->factoryResetButton.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return resetting.load(); }));
    auto* progress = progressWindow();
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getNumButtons(), 0);
    EXPECT_EQ (buttonOf (*progress), nullptr);
    looked.store (true);
    // Two boxes are the question and the outcome. Waiting for both lets the worker finish before
    // the observer and the flags it refers to go away.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return progressWindow() == nullptr && rig.prompts.shown.size() == 2; }, 10000));
    platform::setPauseObserver (nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
