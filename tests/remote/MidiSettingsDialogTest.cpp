/*
 * Drives the MIDI settings dialog through its real widgets and checks what reaches the stored
 * settings. An edit saves the dialog's whole state at once and the handler follows it while the
 * dialog is open; destroying the dialog without Confirm writes back what was stored when it
 * opened. Confirm first looks for numbers used twice and then keeps the changes. Combo picks,
 * button clicks and settings notices arrive asynchronously, so most checks come after settle() or
 * pumpUntil(). Some tests hold the dialog in the fixture, others hand it to a real window, which
 * then deletes it.
 */
#include "MidiRemoteFixture.h"

#include "support/ui/WindowStacking.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"
#include "ui/remote/MidiSettingsComponent.h"

#include <functional>
#include <map>

namespace TAV_FILE_ID
{
namespace
{
using namespace remotetest;

namespace
{
// The dialog on the page rig with no MIDI keys stored: inputs "Keys A" ("20:0") and
// "Keys A Pro" ("24:0"), output "Lights" ("28:0").
class MidiSettingsDialog : public MidiRemote
{
protected:
    // The base class stores four MIDI keys for the handler tests. They are removed again so that
    // the dialog meets unset keys, and a test that needs one sets it itself before open().
    void SetUp() override
    {
        MidiRemote::SetUp();
        for (const char* key : { "midiEnabled", "midiInputDevice", "midiOutputDevice", "midiChannel" })
            rig.properties.removeValue (key);
        ports.addInput ("Keys A Pro", "24:0");
        rig.properties.changes().addChangeListener (&announcements);
    }

    // The dialog goes first, because its destruction writes settings back and it refers to the
    // handler. The listener is a member of this class, so it must be taken off the broadcaster
    // before it dies ahead of the base class's rig.
    void TearDown() override
    {
        dialog.reset();
        rig.properties.changes().removeChangeListener (&announcements);
    }

    // Builds the handler on the first call and reuses it later, so settings stored before the
    // first open() are loaded by make(). The dialog is returned unsettled, which lets a test look
    // at the state before the asynchronous notices arrive.
    MidiSettingsComponent& open()
    {
        if (handler == nullptr)
            make();
        // Old notices are delivered and the count cleared before the dialog exists, so whatever is
        // counted afterwards comes from the dialog or the test.
        settle();
        announcements.count = 0;
        dialog = std::make_unique<MidiSettingsComponent> (*handler);
        return *dialog;
    }

    // Delivers the asynchronous combo and settings notifications.
    void settle()
    {
        // The order matters: pumping delivers the combo changes, which write settings, and the
        // dispatch then announces those writes.
        uitest::pump (30);
        rig.properties.changes().dispatchPendingMessages();
    }

    // The fallback text tells an absent key from one stored as an empty string, which is how "no
    // output" is stored.
    juce::String stored (const juce::String& key) { return rig.properties.getValue (key, "(missing)"); }

    // The dialog's children of a kind, in child order.
    template <typename Kind>
    std::vector<Kind*> all()
    {
        // Looks at direct children and not deeper, so the label inside a slider's text box is not
        // counted among the dialog's labels.
        std::vector<Kind*> found;
        for (auto* child : dialog->getChildren())
            if (auto* widget = dynamic_cast<Kind*> (child))
                found.push_back (widget);
        return found;
    }
    juce::Component& child (int index) { return *dialog->getChildComponent (index); }
    // This and the helpers below rely on creation order: the input combo is made before the output
    // combo, and both before the combos of the rows.
    juce::ComboBox& inputCombo() { return *all<juce::ComboBox>()[0]; }
    juce::ComboBox& outputCombo() { return *all<juce::ComboBox>()[1]; }
    // Index 1, because the volume row's number slider is created earlier and takes index 0.
    juce::Slider& channelSlider() { return *all<juce::Slider>()[1]; }
    juce::Slider& numberSlider (MidiFunction f) { return *dialog->rowOf (f).number; }
    juce::ToggleButton& enableToggle() { return *all<juce::ToggleButton>()[0]; }
    juce::Button& button (const juce::String& text)
    {
        for (auto* b : all<juce::TextButton>())
            if (b->getButtonText() == text)
                return *b;
        // There is no button to return a reference to, so the exception fails the test here.
        throw std::runtime_error ("no button");
    }
    // Finds a widget by its exact top-left corner, for those that have no accessor. The first
    // match in child order wins, and the result is null when nothing sits there.
    juce::Component* at (juce::Point<int> topLeft)
    {
        for (auto* c : dialog->getChildren())
            if (c->getPosition() == topLeft)
                return c;
        return nullptr;
    }
    juce::Slider* sliderAt (juce::Point<int> topLeft) { return dynamic_cast<juce::Slider*> (at (topLeft)); }
    // Counts deliveries, not writes: an edit that writes dozens of keys is announced once per
    // dispatch.
    struct Counter : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } announcements;
    std::unique_ptr<MidiSettingsComponent> dialog;
};

// Bounds are compared as text so that an absent widget fails with "none" instead of dereferencing
// null.
juce::String boundsOf (juce::Component* c)
{
    return c != nullptr ? c->getBounds().toString() : juce::String ("none");
}
} // namespace

TEST_F (MidiSettingsDialog, WidgetTreeLayoutAndTexts)
{
    open();
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "midi-settings"));
    // The totals follow from the 24 function rows. Sliders: 24 numbers, the channel and the volume
    // step make 26. Combos: 24 commands, 20 types and 2 devices make 46. Toggles: 24 and the main
    // one make 25. All six kinds add up to the 115 children asserted below.
    EXPECT_EQ (all<juce::Label>().size(), 15u);
    EXPECT_EQ (all<juce::Slider>().size(), 26u);
    EXPECT_EQ (all<juce::ComboBox>().size(), 46u);
    EXPECT_EQ (all<juce::ToggleButton>().size(), 25u);
    EXPECT_EQ (all<juce::TextButton>().size(), 2u);
    EXPECT_EQ (all<juce::TextEditor>().size(), 1u);
    ASSERT_EQ (dialog->getNumChildComponents(), 115);

    // Creation order is child order: first the enable toggle, the left "CC" header, the volume number.
    EXPECT_EQ (dynamic_cast<juce::ToggleButton&> (child (0)).getButtonText(), "Enable TAV MIDI interface");
    EXPECT_EQ (dynamic_cast<juce::Label&> (child (1)).getText(), "CC");
    EXPECT_EQ (child (2).getBounds(), juce::Rectangle<int> (220, 271, 100, 20));
    // ... and last the mute-device row.
    EXPECT_EQ (child (111).getBounds(), juce::Rectangle<int> (221, 653, 100, 20));
    EXPECT_EQ (dynamic_cast<juce::Label&> (child (112)).getText(), "Value (0-127)");
    EXPECT_EQ (dynamic_cast<juce::ToggleButton&> (child (113)).getButtonText(), "Mute Dev.");
    EXPECT_EQ (child (114).getBounds(), juce::Rectangle<int> (154, 653, 64, 20));

    const std::map<juce::String, juce::Rectangle<int>> expected {
        { "enable toggle", { 16, 8, 376, 24 } },   { "input combo", { 16, 90, 416, 24 } },
        { "output combo", { 16, 144, 416, 24 } },  { "channel slider", { 16, 201, 100, 24 } },
        { "command log", { 456, 88, 424, 140 } },
    };
    EXPECT_EQ (enableToggle().getBounds(), expected.at ("enable toggle"));
    EXPECT_EQ (inputCombo().getBounds(), expected.at ("input combo"));
    EXPECT_EQ (outputCombo().getBounds(), expected.at ("output combo"));
    EXPECT_EQ (channelSlider().getBounds(), expected.at ("channel slider"));
    EXPECT_EQ (all<juce::TextEditor>()[0]->getBounds(), expected.at ("command log"));

    struct Placed
    {
        juce::Point<int> at;
        juce::Rectangle<int> bounds;
    };
    // Each entry looks a widget up by its corner and then compares the whole rectangle, so a moved
    // widget reports "none" and a resized one reports its new size.
    for (const Placed& p : { Placed { { 32, 576 }, { 32, 576, 182, 20 } }, Placed { { 220, 576 }, { 220, 576, 100, 20 } },
                             Placed { { 5, 248 }, { 5, 248, 140, 24 } }, Placed { { 448, 248 }, { 448, 248, 140, 24 } },
                             Placed { { 220, 248 }, { 220, 248, 92, 24 } }, Placed { { 677, 248 }, { 677, 248, 100, 24 } },
                             Placed { { 325, 248 }, { 325, 248, 100, 20 } }, Placed { { 785, 248 }, { 785, 248, 100, 20 } },
                             Placed { { 8, 269 }, { 8, 269, 152, 24 } }, Placed { { 153, 271 }, { 153, 271, 64, 20 } },
                             Placed { { 325, 273 }, { 325, 273, 115, 16 } }, Placed { { 449, 650 }, { 449, 650, 152, 24 } },
                             Placed { { 610, 651 }, { 610, 651, 64, 20 } }, Placed { { 677, 651 }, { 677, 651, 100, 20 } },
                             Placed { { 784, 651 }, { 784, 651, 104, 20 } } })
        EXPECT_EQ (boundsOf (at (p.at)), p.bounds.toString()) << p.at.toString();

    EXPECT_EQ (button ("Confirm").getBounds(), juce::Rectangle<int> (740, 709, 150, 32));
    EXPECT_EQ (button ("Cancel").getBounds(), juce::Rectangle<int> (10, 709, 150, 32));
    // Confirm keeps 10 pixels to the right edge, 1000 - 10 - 150 = 840, and both buttons keep 9
    // below them, 800 - 9 - 32 = 759.
    dialog->setSize (1000, 800);
    EXPECT_EQ (button ("Confirm").getBounds(), juce::Rectangle<int> (840, 759, 150, 32));
    EXPECT_EQ (button ("Cancel").getBounds(), juce::Rectangle<int> (10, 759, 150, 32));
    EXPECT_EQ (enableToggle().getBounds(), expected.at ("enable toggle")) << "all else stays";
    EXPECT_EQ (boundsOf (at ({ 784, 651 })), "784 651 104 20");

    // Texts.
    auto* outputLabel = dynamic_cast<juce::Label*> (at ({ 10, 120 }));
    ASSERT_NE (outputLabel, nullptr);
    EXPECT_EQ (outputLabel->getTooltip(), "TAV sends MIDI commants to this device.");
    // The volume row's command combo. It offers CC alone, while the mute row's combo further down
    // offers PC as its second item.
    auto& volumeCommand = dynamic_cast<juce::ComboBox&> (*at ({ 153, 271 }));
    EXPECT_EQ (volumeCommand.getNumItems(), 1);
    EXPECT_EQ (volumeCommand.getItemText (0), "CC");
    EXPECT_EQ (volumeCommand.getTooltip(), "Only Control Change (CC) supported");
    auto& muteCommand = dynamic_cast<juce::ComboBox&> (*at ({ 153, 361 }));
    EXPECT_EQ (muteCommand.getNumItems(), 2);
    EXPECT_EQ (muteCommand.getItemText (1), "PC");
    EXPECT_EQ (muteCommand.getTooltip(), "Control Change (CC), Program Change (PC)");
    // Cleared without a notification, so that looking at the placeholder text does not set off a
    // save.
    muteCommand.setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (muteCommand.getTextWhenNothingSelected(), "CC") << "a cleared command combo";

    // Type combos are recognised by two items of which the first is "Toggle". There are 20 of
    // them, and bmBypass and power have no tooltip, which leaves 18.
    int typeTooltips = 0;
    for (auto* combo : all<juce::ComboBox>())
        if (combo->getNumItems() == 2 && combo->getItemText (0) == "Toggle")
            typeTooltips += combo->getTooltip().startsWith ("CC Type: Toggle type syncs") ? 1 : 0;
    EXPECT_EQ (typeTooltips, 18);
    EXPECT_TRUE (dynamic_cast<juce::ComboBox&> (*at ({ 326, 493 })).getTooltip().isEmpty()) << "bmBypass";
    EXPECT_TRUE (dynamic_cast<juce::ComboBox&> (*at ({ 326, 524 })).getTooltip().isEmpty()) << "power";
    EXPECT_EQ (inputCombo().getTextWhenNoChoicesAvailable(), "(no choices)");

    // Ranges.
    auto& mute = numberSlider (MidiFunction::mute);
    EXPECT_EQ (mute.getMinimum(), 0.0);
    EXPECT_EQ (mute.getMaximum(), 127.0);
    EXPECT_EQ (mute.getInterval(), 1.0);
    EXPECT_EQ (channelSlider().getMinimum(), 1.0);
    EXPECT_EQ (channelSlider().getMaximum(), 16.0);
    auto* step = sliderAt ({ 220, 576 });
    ASSERT_NE (step, nullptr);
    EXPECT_EQ (step->getMinimum(), 0.5);
    EXPECT_EQ (step->getMaximum(), 6.0);
    EXPECT_EQ (step->getInterval(), 0.5);
    // A slider's text box is a label inside it, and setting its text with a synchronous
    // notification acts like typing. 200 is above the range, so it is cut to 127 and saved that
    // way.
    for (auto* box : mute.getChildren())
        if (auto* text = dynamic_cast<juce::Label*> (box))
            text->setText ("200", juce::sendNotificationSync);   // typed into the number's text box
    EXPECT_EQ (mute.getValue(), 127.0);
    EXPECT_EQ (stored ("muteMessageId"), "127.0");
}

TEST_F (MidiSettingsDialog, OpensOnEmptySettingsWithTheDefaultsAndWritesNothing)
{
    open();
    // A save set off by opening would arrive late, so it gets the chance to run before the checks
    // that nothing was written.
    settle();
    EXPECT_FALSE (enableToggle().getToggleState());
    EXPECT_EQ (inputCombo().getSelectedId(), 0);
    EXPECT_EQ (outputCombo().getSelectedId(), 0);
    EXPECT_EQ (channelSlider().getValue(), 1.0);
    EXPECT_EQ (sliderAt ({ 220, 576 })->getValue(), 0.5);

    // These are in the dialog's row order, not the enum's: bmBypass with 27 stands before the two
    // preset levels with 25 and 26.
    const int expectedNumbers[] { 20, 21, 22, 23, 24, 27, 25, 26, 28, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44 };
    const auto& order = MidiSettingsComponent::heldRowOrder();
    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& row = dialog->rowOf (order[i]);
        EXPECT_EQ ((int) row.number->getValue(), expectedNumbers[i]) << midiFunctionKeys (order[i]).stem;
        EXPECT_EQ (row.command->getText(), "CC");
        EXPECT_EQ (row.command->getSelectedItemIndex(), 0);
        EXPECT_TRUE (row.enable->getToggleState());
        // The volume, groupChange, soloDev and muteDev rows have no type combo, and their pointer
        // is null.
        if (row.type != nullptr)
        {
            EXPECT_EQ (row.type->getText(), "Momentary");
        }
    }
    EXPECT_EQ (announcements.count, 0);
    EXPECT_FALSE (rig.properties.containsKey ("midiEnabled"));
    EXPECT_FALSE (rig.properties.containsKey ("muteMessageId"));
}

TEST_F (MidiSettingsDialog, OneChangeWritesEveryKeyAndAnnouncesEachTime)
{
    open();
    // A single slider moves, yet all rows are saved. Sliders are stored with a decimal, as "60.0",
    // combos by number, and toggles as "0" or "1".
    numberSlider (MidiFunction::dim).setValue (60, juce::sendNotificationSync);
    const std::map<juce::String, juce::String> written {
        { "dimMessageId", "60.0" },   { "volumeMessageId", "20.0" },  { "midiChannel", "1" },
        { "muteMessageType", "1" },   { "muteMessageCommand", "0" },  { "muteEnabled", "1" },
        { "volumeStepsize", "0.5" },  { "midiInputDevice", "" },      { "midiOutputDevice", "" },
        { "midiEnabled", "0" },       { "muteDevMessageId", "44.0" }, { "groupDownMessageType", "1" },
    };
    for (const auto& [key, value] : written)
        EXPECT_EQ (stored (key), value) << key;
    // These four rows have no type combo, so a save has nothing to write for their type and leaves
    // the keys absent.
    for (const char* untouched : { "volumeMessageType", "groupChangeMessageType", "soloDevMessageType", "muteDevMessageType" })
        EXPECT_FALSE (rig.properties.containsKey (untouched)) << untouched;

    settle();
    EXPECT_EQ (announcements.count, 1);
    // The callback is called directly because a slider given the value it already has sends no
    // notification. Saving unchanged values still has to announce.
    dialog->sliderValueChanged (&numberSlider (MidiFunction::dim));   // the same values saved again
    settle();
    EXPECT_EQ (announcements.count, 2);
    // triggerClick() only posts the click, so the key changes during the settle() that follows.
    dialog->rowOf (MidiFunction::mute).enable->triggerClick();
    settle();
    EXPECT_EQ (stored ("muteEnabled"), "0");
    EXPECT_EQ (announcements.count, 3);
    // The handler works with the new assignment while the dialog is open.
    EXPECT_EQ (handler->settings().row (MidiFunction::dim).number, 60);
}

TEST_F (MidiSettingsDialog, CancelCloseButtonAndEscapeWriteBackWhatOpeningFound)
{
    // Stored without a decimal on purpose. The dialog saves as "90.0", so finding "70" again
    // afterwards shows that the original text was restored.
    set ("muteDevMessageId", "70");
    enum class Way { cancel, closeButton, escape };
    for (const Way way : { Way::cancel, Way::closeButton, Way::escape })
    {
        if (handler == nullptr)
            make();
        // The window deletes its content when it closes. The SafePointer turns null at that
        // moment, which is how the test learns that the dialog is gone.
        auto* content = new MidiSettingsComponent (*handler);
        juce::Component::SafePointer<juce::Component> alive (content);
        auto* window = uicommon::showDialogWindow (content, "TAV MIDI Settings", 900, 750);
        ASSERT_NE (window, nullptr);
        settle();
        // One row has a stored number and the other has none, so the restore is checked both for a
        // key that existed and for one that did not.
        content->rowOf (MidiFunction::muteDev).number->setValue (90, juce::sendNotificationSync);
        content->rowOf (MidiFunction::mute).number->setValue (91, juce::sendNotificationSync);
        EXPECT_EQ (stored ("muteDevMessageId"), "90.0");
        if (way == Way::cancel)
        {
            for (auto* c : content->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == "Cancel")
                    b->triggerClick();
        }
        else if (way == Way::closeButton)
            window->closeButtonPressed();
        else
            (void) static_cast<juce::Component&> (*window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // All three ways close the window asynchronously, and the restore happens as the dialog is
        // destroyed, so the stored values may be read only after this.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; })) << (int) way;
        EXPECT_EQ (stored ("muteDevMessageId"), "70") << (int) way;
        EXPECT_EQ (stored ("muteMessageId"), "23") << "a missing key gets its default, as an int";
        EXPECT_EQ (stored ("volumeStepsize"), "0.5");
        EXPECT_EQ (stored ("midiChannel"), "1");
        EXPECT_EQ (stored ("muteDevMessageType"), "4") << "written only by the restore";
        EXPECT_EQ (stored ("midiInputDevice"), "");
        // The restore filled in keys that were absent before. They are taken out again so that the
        // next way of closing starts from the same settings.
        for (const char* key : { "muteDevMessageId", "muteMessageId", "muteDevMessageType", "midiInputDevice" })
            rig.properties.removeValue (key);
        set ("muteDevMessageId", "70");
    }
}

TEST_F (MidiSettingsDialog, ConfirmRefusesASharedNumberAndOtherwiseKeepsTheChanges)
{
    open();
    // Two rows on 50, one of them disabled.
    dialog->rowOf (MidiFunction::dim).enable->triggerClick();
    // The posted click has to land now, so that dim is already disabled when the two numbers are
    // made equal. A disabled row still counts as a user of its number.
    settle();
    numberSlider (MidiFunction::dim).setValue (50, juce::sendNotificationSync);
    numberSlider (MidiFunction::mute).setValue (50, juce::sendNotificationSync);
    // Used as a probe: if the refused Confirm saved anything, this key would be back.
    rig.properties.removeValue ("muteMessageId");
    button ("Confirm").triggerClick();
    settle();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "MIDI Setting Error");
    EXPECT_EQ (rig.prompts.shown[0].text,
               "Duplicate MIDI command number found. Use unique MIDI command numbers for each TAV function.");
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_FALSE (rig.properties.containsKey ("muteMessageId")) << "nothing written by the refusal";

    // A CC row and a PC row on 60.
    numberSlider (MidiFunction::mute).setValue (51, juce::sendNotificationSync);
    // Item 1 is PC. Controller and program numbers share one space in the check, so 60 as a PC and
    // 60 as a CC are still duplicates.
    dialog->rowOf (MidiFunction::activateGroup1).command->setSelectedItemIndex (1, juce::sendNotificationSync);
    numberSlider (MidiFunction::activateGroup1).setValue (60, juce::sendNotificationSync);
    numberSlider (MidiFunction::groupDown).setValue (60, juce::sendNotificationSync);
    button ("Confirm").triggerClick();
    settle();
    EXPECT_EQ (rig.prompts.shown.size(), 2u);

    // Several rows on 0 pass; Confirm keeps every change (in a real window, which closes).
    numberSlider (MidiFunction::groupDown).setValue (0, juce::sendNotificationSync);
    // 0 is exempt from the duplicate check, so groupDown, activateGroup1 and volume can all hold
    // it.
    numberSlider (MidiFunction::activateGroup1).setValue (0, juce::sendNotificationSync);
    numberSlider (MidiFunction::volume).setValue (0, juce::sendNotificationSync);
    // Ownership passes to the window below, which deletes the content on closing; if the fixture
    // kept its pointer, the dialog would be deleted twice.
    auto* content = dialog.release();
    juce::Component::SafePointer<juce::Component> alive (content);
    ASSERT_NE (uicommon::showDialogWindow (content, "TAV MIDI Settings", 900, 750), nullptr);
    for (auto* c : content->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == "Confirm")
            b->triggerClick();
    // The checks after this run with the dialog destroyed, so they also show that Confirm
    // suppresses the write-back that destruction otherwise does.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; }));
    EXPECT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (stored ("volumeMessageId"), "0.0");
    EXPECT_EQ (stored ("activateGroup1MessageCommand"), "1");
    EXPECT_EQ (stored ("dimEnabled"), "0");
    EXPECT_EQ (stored ("muteMessageId"), "51.0");
}

// The framework's own box, on a display with no window manager, where nothing but the program
// stacks the windows: the box stays over the dialog, with the keyboard focus, when the dialog
// under it is clicked or the display tells the dialog of its focus late (on a loaded machine
// only once the box is up).
TEST_F (MidiSettingsDialog, ASharedNumberIsToldInABoxThatStaysOverTheDialogWithTheFocus)
{
    // The dialog is not opened through open(), because the test needs it inside a real window with
    // a peer of its own.
    make();
    auto* content = new MidiSettingsComponent (*handler);
    juce::Component::SafePointer<juce::Component> alive (content);
    auto* window = uicommon::showDialogWindow (content, "TAV MIDI Settings", 900, 750);
    ASSERT_NE (window, nullptr);
    settle();
    // The dialog has to be shown on top first; otherwise the box could end up above it without any
    // stacking having been tested.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return uitest::topmostShownWindow() == window; }));
    content->rowOf (MidiFunction::volume).number->setValue (22, juce::sendNotificationSync);
    content->rowOf (MidiFunction::volumeDown).number->setValue (22, juce::sendNotificationSync);
    auto nameOf = [] (juce::Component* c) { return c != nullptr ? c->getName() : juce::String ("none"); };

    const struct
    {
        const char* what;
        std::function<void (juce::ComponentPeer&)> pushUnder;
    } ways[] = {
        { "a click on the dialog", [] (juce::ComponentPeer& dialogWindow) {
             // The press with the left button and then the release with none, which together make
             // one click.
             for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
                 dialogWindow.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 700.0f, 200.0f },
                                                juce::ModifierKeys (buttons), juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
         } },
        { "the display's late word of the dialog's focus", [] (juce::ComponentPeer& dialogWindow) {
             dialogWindow.handleFocusGain();
         } },
    };
    for (const auto& way : ways)
    {
        // The rig's prompts only record a box. Without them installed the real alert window is
        // created, and the stacking can be observed.
        uicommon::Prompts::install (nullptr);
        for (auto* c : content->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == "Confirm")
                b->triggerClick();
        juce::Component* box = nullptr;
        // Nothing hands the box to the test, so it is found as the current modal component once
        // the posted click has opened it.
        EXPECT_TRUE (uitest::pumpUntil ([&] {
            box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return box != nullptr;
        }));
        // Put back before the assertion below can leave the test, so a failure does not leave the
        // prompts uninstalled.
        uicommon::Prompts::install (&rig.prompts);
        ASSERT_NE (box, nullptr) << way.what;
        EXPECT_EQ (box->getName(), "MIDI Setting Error");
        ASSERT_TRUE (uitest::pumpUntil ([&] { return uitest::topmostShownWindow() == box; })) << way.what;

        ASSERT_NE (window->getPeer(), nullptr);
        way.pushUnder (*window->getPeer());
        // Gives a wrong restacking time to happen. Without the wait, the next check could pass on
        // the order from before the push.
        uitest::pump (50);
        EXPECT_TRUE (uitest::pumpUntil ([&] { return uitest::topmostShownWindow() == box; }))
            << way.what << ", on top: " << nameOf (uitest::topmostShownWindow());
        EXPECT_TRUE (uitest::pumpUntil ([&] { return uitest::windowWithDisplayFocus() == box; }))
            << way.what << ", the display's focus: " << nameOf (uitest::windowWithDisplayFocus());
        // The argument includes children, since the focus may sit on the box's button and not on
        // the box itself.
        EXPECT_TRUE (box->hasKeyboardFocus (true)) << way.what;

        // Return closes the box; the dialog stays, its settings unconfirmed.
        juce::Component::SafePointer<juce::Component> boxAlive (box);
        ASSERT_NE (box->getPeer(), nullptr);
        (void) box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (uitest::pumpUntil ([&] { return boxAlive == nullptr; })) << way.what;
        EXPECT_NE (alive, nullptr) << way.what;
    }
    // The dialog refers to the handler, so the test waits for it to be deleted before the fixture
    // is torn down.
    uicommon::closeDialogOf (content);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; }));
}

TEST_F (MidiSettingsDialog, DevicesAreStoredByTheirOwnIdentifiers)
{
    set ("midiInputDevice", "24:0");
    open();
    EXPECT_EQ (inputCombo().getNumItems(), 2);
    EXPECT_EQ (outputCombo().getItemText (0), "No output");
    EXPECT_EQ (outputCombo().getItemId (1), 2);
    EXPECT_EQ (inputCombo().getText(), "Keys A Pro");
    EXPECT_EQ (announcements.count, 0);
    // The selection made while opening is notified asynchronously, so the single save appears here
    // and not in the count just above.
    settle();
    EXPECT_EQ (announcements.count, 1) << "saved once after opening";
    EXPECT_EQ (stored ("midiInputDevice"), "24:0") << "not the last name holding \"Keys A Pro\"'s text";
    EXPECT_EQ (stored ("volumeMessageId"), "20.0");

    // Input ids start at 1 with the first device. In the output combo id 1 is "No output", so the
    // first device there has id 2.
    inputCombo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (stored ("midiInputDevice"), "20:0");
    outputCombo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (stored ("midiOutputDevice"), "28:0");
    outputCombo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (stored ("midiOutputDevice"), "");
    // Destroying the dialog without Confirm counts as a cancel, and the input goes back to the
    // "24:0" found at opening.
    dialog.reset();
    EXPECT_EQ (stored ("midiInputDevice"), "24:0") << "the Cancel";

    // An unlisted device: no selection, and edits keep it.
    set ("midiInputDevice", "99:0");
    open();
    settle();
    // Id 0 is the combo's "nothing selected", which must not be taken as a wish to clear the
    // stored device.
    EXPECT_EQ (inputCombo().getSelectedId(), 0);
    EXPECT_EQ (inputCombo().getText(), "");
    // Editing another row saves all keys, the input device among them, so this is where the
    // unlisted identifier could be lost.
    numberSlider (MidiFunction::mute).setValue (77, juce::sendNotificationSync);
    EXPECT_EQ (stored ("midiInputDevice"), "99:0");
}

TEST_F (MidiSettingsDialog, ADeviceAddedWhileOpenRebuildsTheCombosAndCancelKeepsWhatOpeningHeld)
{
    set ("midiEnabled", "1");
    set ("midiInputDevice", "20:0");
    set ("midiOutputDevice", "28:0");
    set ("midiChannel", "3");
    open();
    settle();
    // Saved at once, so the store holds 9 while the dialog still remembers 3 from opening.
    // Rebuilding the combos must change neither.
    channelSlider().setValue (9, juce::sendNotificationSync);
    ports.addInput ("Keys B", "32:0");
    handler->timerCallback();   // one pass of the device watch
    handler->deviceListChanged.dispatchPendingMessages();
    settle();
    EXPECT_EQ (inputCombo().getNumItems(), 3);
    EXPECT_EQ (inputCombo().getText(), "Keys A");
    EXPECT_EQ (outputCombo().getText(), "Lights");
    EXPECT_EQ (stored ("midiChannel"), "9");
    // A rebuild that took a new snapshot of the settings would restore 9 here instead of 3.
    dialog.reset();
    EXPECT_EQ (stored ("midiChannel"), "3") << "the channel held at opening";
    EXPECT_EQ (stored ("midiInputDevice"), "20:0");
}

// A machine without its MIDI service: both device lists say why instead of "(no choices)".
TEST_F (MidiSettingsDialog, WithoutAMidiServiceTheDeviceListsSayWhy)
{
    const juce::String reason = "No MIDI devices: the ALSA sequencer is not available on this computer.";
    ports.setUnavailable (reason);
    open();
    // The reason has to show as the text of a closed, unselected combo, not just in its empty
    // list, so that it is seen without opening it.
    for (juce::ComboBox* combo : { &inputCombo(), &outputCombo() })
    {
        EXPECT_EQ (combo->getTextWhenNothingSelected(), reason);
        EXPECT_EQ (combo->getSelectedId(), 0);
    }
    EXPECT_EQ (inputCombo().getNumItems(), 0);
    EXPECT_EQ (inputCombo().getTextWhenNoChoicesAvailable(), reason);
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "midi-settings-without-sequencer"));

    // With the service back, the lists are the usual ones again.
    ports.setUnavailable ({});
    // Dropped before open(), which would otherwise build the new dialog while the old one still
    // lives, and the old one's write-back would follow.
    dialog.reset();
    open();
    EXPECT_EQ (inputCombo().getTextWhenNothingSelected(), "");
    EXPECT_EQ (inputCombo().getTextWhenNoChoicesAvailable(), "(no choices)");
    EXPECT_EQ (inputCombo().getNumItems(), 2);
}

// The device watch reads the lists again while the user's pick is still on its way to be
// stored (its first look after MIDI is enabled, or a device plugged in): the pick stays.
TEST_F (MidiSettingsDialog, APickNotYetStoredSurvivesTheListsBeingReadAgain)
{
    set ("midiEnabled", "1");
    open();
    // Lets the save that follows opening finish, so the picks below are the only changes under
    // way.
    settle();
    inputCombo().setSelectedId (1, juce::sendNotificationAsync);   // "Keys A", as a list's closing picks it
    outputCombo().setSelectedId (2, juce::sendNotificationAsync);  // "Lights"
    // From here to the dispatch the lists are read again while both picks are still undelivered;
    // settle() delivers them only afterwards.
    ports.addInput ("Keys B", "32:0");
    handler->timerCallback();
    handler->deviceListChanged.dispatchPendingMessages();
    settle();
    EXPECT_EQ (inputCombo().getNumItems(), 3);
    EXPECT_EQ (inputCombo().getText(), "Keys A");
    EXPECT_EQ (outputCombo().getText(), "Lights");
    EXPECT_EQ (stored ("midiInputDevice"), "20:0");
    EXPECT_EQ (stored ("midiOutputDevice"), "28:0");
}

// "No output" is a pick too, though its identifier is empty: the lists read again keep it and
// Confirm stores no output, not the device stored before.
TEST_F (MidiSettingsDialog, NoOutputPickedJustBeforeTheListsAreReadAgainStaysPicked)
{
    set ("midiEnabled", "1");
    set ("midiOutputDevice", "28:0");
    open();
    settle();
    // Makes sure a device really was selected, or the pick of "No output" below would change
    // nothing.
    ASSERT_EQ (outputCombo().getText(), "Lights");
    outputCombo().setSelectedId (1, juce::sendNotificationAsync);   // "No output", as the list's closing picks it
    ports.addInput ("Keys B", "32:0");
    handler->timerCallback();
    handler->deviceListChanged.dispatchPendingMessages();
    settle();
    EXPECT_EQ (inputCombo().getNumItems(), 3) << "the lists were read again";
    EXPECT_EQ (outputCombo().getText(), "No output");
    EXPECT_EQ (stored ("midiOutputDevice"), "");

    // Taken before release(), since button() searches through the fixture's dialog pointer, which
    // is null afterwards.
    auto& confirm = button ("Confirm");
    auto* content = dialog.release();
    juce::Component::SafePointer<juce::Component> alive (content);
    ASSERT_NE (uicommon::showDialogWindow (content, "TAV MIDI Settings", 900, 750), nullptr);
    confirm.triggerClick();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; }));
    // Read after the dialog is gone, so neither the rebuild nor the closing has brought back
    // "28:0".
    EXPECT_EQ (stored ("midiOutputDevice"), "");
}

TEST_F (MidiSettingsDialog, TheLogShowsTheNewestMessageFirst)
{
    set ("midiEnabled", "1");
    set ("midiInputDevice", "20:0");
    open();
    auto& log = *all<juce::TextEditor>()[0];
    // cc() hands the messages straight to the handler, so no port is needed to deliver them. One
    // dispatch then refreshes the text for all three.
    cc (7, 1);
    cc (7, 2);
    cc (7, 3);
    handler->logChanged.dispatchPendingMessages();
    juce::StringArray lines;
    // Three lines that each end in a line feed split into four tokens, the last one empty.
    lines.addTokens (log.getText(), "\n", "");
    ASSERT_EQ (lines.size(), 4) << log.getText();
    EXPECT_TRUE (lines[0].contains ("Value: 3")) << lines[0];
    EXPECT_TRUE (lines[2].contains ("Value: 1")) << lines[2];
    EXPECT_TRUE (lines[3].isEmpty()) << "every line ends in a line feed";
    // Twelve more messages with values 10 to 21 overfill the log of ten. The text then has ten
    // lines and the empty last token, 11 in all, with 21 at the top.
    for (int i = 0; i < 12; ++i)
        cc (7, 10 + i);
    handler->logChanged.dispatchPendingMessages();
    // addTokens() appends, so the earlier lines have to be cleared first.
    lines.clear();
    lines.addTokens (log.getText(), "\n", "");
    EXPECT_EQ (lines.size(), 11);
    EXPECT_TRUE (lines[0].contains ("Value: 21")) << lines[0];
}
} // namespace
} // namespace TAV_FILE_ID
