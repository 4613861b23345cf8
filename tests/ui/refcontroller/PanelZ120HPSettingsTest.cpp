/*
 * Drives the headphone page inside its settings window and compares the controls, the stored
 * records and the JSON messages that reach the simulated device. Most tests open the page, clear
 * the messages, change a control and compare what was sent, so the clearing has to follow the
 * opening if only the change is to count. Confirming keeps what has already been sent, while
 * cancelling sends back the user EQ and headphone records as they were at opening. With no group
 * active, the page works in the same way on the adapter's own records.
 */
#include "Z120PageFixture.h"
#include "support/ui/GraphReadings.h"
#include "core/SetupModel.h"
#include "ui/device/FrequencyGraphComponent.h"
#include "ui/refcontroller/PanelZ120HPSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using z120test::labelWithText;
using z120test::sectionsOf;
using z120test::Texts;

// Types into the slider's value box as a user does, and presses return.
void typeIntoValueBox (juce::Slider& slider, const juce::String& text)
{
    // The slider keeps its value box as a child Label, so the first Label found among its children
    // is the one to type into.
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            // The synchronous notification makes the slider take over the text before setText
            // returns, so a caller can read the clamped value at once.
            box->setText (text, juce::sendNotificationSync);
            return;
        }
    ADD_FAILURE() << "no value box";
}

// The window and page pointers come from the base fixture and are filled by open(). A test may
// open the page several times, but each reopening here follows a closeWith, and a page reference
// from an earlier opening is not used after that.
class Z120HeadphonePage : public z120test::Z120PageTest<PanelZ120HPSettings>
{
protected:
    // The headphone page in the settings window, the window's other pages empty.
    PanelZ120HPSettings& open()
    {
        makeWindow (makersWithPageIn (&Z120PageMakers::headphone));
        // The click is only posted, so the messages have to be pumped before the page is handed
        // out as the visible one.
        window->tabButton (WindowZ120Acu::headphoneTab).triggerClick();
        uitest::pump (50);
        return *page;
    }

    void closeWith (juce::Button& button)
    {
        button.triggerClick();
        // The window pointer turns null once the window is deleted. The assertion leaves only this
        // helper, so after a timeout the calling test still goes on with its next statement.
        ASSERT_TRUE (uitest::pumpUntil ([this] { return window.getComponent() == nullptr; }, 10000)) << "the window stayed open";
    }

    void changeGroupUserEq (const std::function<void (Z120UserEq&)>& change)
    {
        // Edits a copy and stores it whole, without going through the page. It is meant for
        // preparing the group before open(), since the page takes its values when it opens.
        auto eq = activeGroup().userEq.get();
        change (eq);
        activeGroup().userEq.set (eq);
    }
};
} // namespace

TEST_F (Z120HeadphonePage, ControlsRangesTextsAndLayout)
{
    auto& p = open();
    EXPECT_EQ (p.getWidth(), 790);
    EXPECT_EQ (p.getHeight(), 490);
    EXPECT_EQ (p.responseGraph().getBounds(), juce::Rectangle<int> (0, 0, 790, 245));

    // The entries refer to the page's live sliders, so the page must stay open while the table is
    // in use. A null typedAboveRange leaves out the typing checks for that control.
    const struct
    {
        const char* name;
        juce::Slider& slider;
        double minimum, maximum, step;
        const char* tooltip;
        const char* typedAboveRange;
    } controls[] = {
        { "band 1 frequency", p.bandFrequency (0), 20.0, 15000.0, 1.0, "", nullptr },
        { "band 1 gain", p.bandGain (0), -20.0, 3.0, 0.1, "", "5" },
        { "band 1 Q", p.bandQ (0), 0.1, 20.0, 0.1, "", nullptr },
        { "band 2 frequency", p.bandFrequency (1), 20.0, 15000.0, 1.0, "", nullptr },
        { "band 2 gain", p.bandGain (1), -20.0, 3.0, 0.1, "", "5" },
        { "band 2 Q", p.bandQ (1), 0.1, 20.0, 0.1, "", nullptr },
        { "slope", p.slopeSlider(), -20.0, 3.0, 0.1, "User EQ slope filter.", "5" },
        { "left trim", p.leftTrimSlider(), -30.0, 0.0, 0.1, "Trims left side level.", "2" },
        { "right trim", p.rightTrimSlider(), -30.0, 0.0, 0.1, "Trims right side level.", "2" },
    };
    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.name);
        EXPECT_EQ (control.slider.getSliderStyle(), juce::Slider::IncDecButtons);
        EXPECT_EQ (control.slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
        EXPECT_EQ (control.slider.getTextBoxWidth(), 70);
        EXPECT_EQ (control.slider.getTextBoxHeight(), 20);
        EXPECT_TRUE (control.slider.isTextBoxEditable());
        EXPECT_EQ (control.slider.getMinimum(), control.minimum);
        EXPECT_EQ (control.slider.getMaximum(), control.maximum);
        EXPECT_DOUBLE_EQ (control.slider.getInterval(), control.step);
        EXPECT_EQ (control.slider.getTooltip(), control.tooltip);
        // Out-of-range input is clamped, not refused. For a gain from -20 to 3, typing 5 gives 3
        // and typing -40 gives -20; for a trim from -30 to 0, typing 2 gives 0 and -40 gives -30.
        if (control.typedAboveRange != nullptr)
        {
            typeIntoValueBox (control.slider, control.typedAboveRange);
            EXPECT_DOUBLE_EQ (control.slider.getValue(), control.maximum) << "typed " << control.typedAboveRange;
            typeIntoValueBox (control.slider, "-40");
            EXPECT_DOUBLE_EQ (control.slider.getValue(), control.minimum) << "typed -40";
        }
    }

    auto& profiler = p.profilerButton();
    EXPECT_EQ (profiler.getTooltip(), "Profiler status");
    EXPECT_TRUE (profiler.getClickingTogglesState());
    EXPECT_EQ (profiler.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF6E1E00));
    // Compared with the neighbouring controls and not with fixed coordinates, so the check holds
    // if the whole block is moved.
    EXPECT_EQ (profiler.getX(), p.bandQ (0).getX()) << "under the Q column";
    EXPECT_GT (profiler.getY(), p.slopeSlider().getY());

    const struct
    {
        const char* text;
        float height;
        bool bold;
    } labels[] = {
        { "Profiler  (Profile in Headphone Output) ", 15.0f, true },
        { "Balance Trim(dB)", 15.0f, true },
        { "f (Hz)", 15.0f, false },
        { "gain (dB)", 15.0f, false },
        { "Q", 15.0f, false },
        { "Slope", 15.0f, false },
        { "@20kHz", 15.0f, false },
        { "Left Side", 12.0f, false },
        { "Right Side", 12.0f, false },
    };
    for (const auto& expected : labels)
    {
        SCOPED_TRACE (expected.text);
        auto* label = labelWithText (p, expected.text);
        ASSERT_NE (label, nullptr);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), expected.height);
        EXPECT_EQ (label->getFont().getTypefaceStyle(), expected.bold ? "Bold" : "Regular");
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
        EXPECT_FALSE (label->isEditable());
    }
    auto* slopeCaption = labelWithText (p, "@20kHz");
    ASSERT_NE (slopeCaption, nullptr);
    EXPECT_GE (slopeCaption->getX(), p.slopeSlider().getRight()) << "to the slope's right";
}

TEST_F (Z120HeadphonePage, OpeningIsQuietAndShowsTheGroupsUserEq)
{
    // Cleared before the page is opened, unlike in the tests of single changes, because any
    // message sent by the opening itself would be the failure.
    simulated->messages.clear();
    {
        auto& p = open();
        EXPECT_TRUE (simulated->messages.empty());
        EXPECT_FALSE (window->confirmButton().isEnabled());
        // With the group's initial user EQ the curve must be flat, so each of the three
        // frequencies has to read 0 dB. The reading is empty when the curve is not drawn, hence
        // the check before it is used.
        for (const float frequency : { 100.0f, 1000.0f, 10000.0f })
        {
            const auto level = uitest::filterSumAt (p.responseGraph(), frequency);
            ASSERT_TRUE (level.has_value()) << "\"Filter Sum\" shown";
            EXPECT_NEAR (*level, 0.0f, 0.01f) << frequency << " Hz";
        }
        EXPECT_DOUBLE_EQ (p.slopeSlider().getValue(), 0.0);
        // The first window is closed before the group changes, so the values checked below can
        // only come from a new opening.
        closeWith (window->cancelButton());
    }

    // One band alone is moved away from 0 dB. At its centre frequency of 1000 Hz the sum then
    // equals that band's gain, which is why the graph is expected to read -6 there.
    changeGroupUserEq ([] (Z120UserEq& eq) {
        eq.channel.bands[0].fc = 1000.0;
        eq.channel.bands[0].g = -6.0;
        eq.channel.bands[0].q = 1.0;
    });
    auto headphone = activeGroup().headphone.get();
    headphone.lGain = -4.5;
    headphone.rGain = -1.5;
    activeGroup().headphone.set (headphone);
    // Comes after the group was prepared and before the opening, so that just the opening is
    // measured.
    simulated->messages.clear();

    auto& p = open();
    EXPECT_TRUE (simulated->messages.empty());
    EXPECT_FALSE (window->confirmButton().isEnabled());
    EXPECT_DOUBLE_EQ (p.bandFrequency (0).getValue(), 1000.0);
    EXPECT_DOUBLE_EQ (p.bandGain (0).getValue(), -6.0);
    EXPECT_DOUBLE_EQ (p.bandQ (0).getValue(), 1.0);
    EXPECT_DOUBLE_EQ (p.leftTrimSlider().getValue(), -4.5);
    EXPECT_DOUBLE_EQ (p.rightTrimSlider().getValue(), -1.5);
    const auto level = uitest::filterSumAt (p.responseGraph(), 1000.0f);
    ASSERT_TRUE (level.has_value());
    EXPECT_NEAR (*level, -6.0f, 0.1f);
}

TEST_F (Z120HeadphonePage, ProfilerButtonShowsAndSwitchesTheProfiler)
{
    // The button's toggle state is the inverse of the stored flag. Enabled false gives a lit
    // button reading Profiler OFF; one click turns the light out and sets enabled to true.
    changeGroupUserEq ([] (Z120UserEq& eq) { eq.enabled = false; });
    auto& p = open();
    auto& button = p.profilerButton();
    EXPECT_TRUE (button.getToggleState()) << "lit while the profiler is off";
    EXPECT_EQ (button.getButtonText(), "Profiler OFF");

    simulated->messages.clear();
    button.triggerClick();
    uitest::pump (50);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "Profiler ON");
    // Switching sends the flag alone, without the filter list.
    EXPECT_EQ (simulated->messages, (Texts { R"({"ueq": {"enabled": true}})" }));
    EXPECT_TRUE (activeGroup().userEq.get().enabled);
    EXPECT_TRUE (simulated->userEq.enabled);
    EXPECT_EQ (window->tabButton (WindowZ120Acu::headphoneTab).getButtonText(), "Headphone*");

    // Opening the page anew shows that the button is set from the stored flag and has not merely
    // kept its state from the click.
    closeWith (window->confirmButton());
    auto& reopened = open();
    EXPECT_FALSE (reopened.profilerButton().getToggleState());
    EXPECT_EQ (reopened.profilerButton().getButtonText(), "Profiler ON");
}

TEST_F (Z120HeadphonePage, EachChangeSendsItsFieldAndMarksTheTab)
{
    // A band change sends that band's whole entry: setting Q to 2.5 also carries the unchanged
    // frequency and gain. The slope is split evenly over two filters in one message, so -7.0 goes
    // out as -3.5 for entry 2 and -3.5 for entry 3. The texts are compared exactly, so key order
    // and number format count too.
    const struct
    {
        const char* name;
        std::function<void (PanelZ120HPSettings&)> act;
        Texts messages;
    } cases[] = {
        { "band 2 Q", [] (PanelZ120HPSettings& p) { p.bandQ (1).setValue (2.5, juce::sendNotificationSync); },
          { R"({"ueq": {"filt": [{"id": "M", "sos": [{"x": 1, "owner": "DEVICE", "type": "NOTCH", "fc": 20.0, "g": 0.0, "q": 2.5}]}]}})" } },
        { "slope", [] (PanelZ120HPSettings& p) { p.slopeSlider().setValue (-7.0, juce::sendNotificationSync); },
          { R"({"ueq": {"filt": [{"id": "M", "sos": [{"x": 2, "owner": "DEVICE", "type": "SLOPE", "g": -3.5}, )"
            R"({"x": 3, "owner": "DEVICE", "type": "SLOPE", "g": -3.5}]}]}})" } },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        auto& p = open();
        simulated->messages.clear();
        row.act (p);
        EXPECT_EQ (simulated->messages, row.messages);
        EXPECT_EQ (window->tabButton (WindowZ120Acu::headphoneTab).getButtonText(), "Headphone*");
        EXPECT_TRUE (window->confirmButton().isEnabled());
        // Confirming keeps the change, so both cases add up in the group and can be checked
        // together after the loop.
        closeWith (window->confirmButton());
    }
    const auto stored = activeGroup().userEq.get().channel.bands;
    EXPECT_DOUBLE_EQ (stored[1].q, 2.5);
    EXPECT_DOUBLE_EQ (stored[2].g, -3.5);
    EXPECT_DOUBLE_EQ (stored[3].g, -3.5);
    // The two stored halves of -3.5 come back as one slider value of -7.0.
    EXPECT_DOUBLE_EQ (open().slopeSlider().getValue(), -7.0) << "the next opening";
}

TEST_F (Z120HeadphonePage, BandGainRedrawsTheFilterSum)
{
    // Only the centre frequency is prepared. The gain is still 0, so the curve stays flat until
    // the slider is moved.
    changeGroupUserEq ([] (Z120UserEq& eq) { eq.channel.bands[0].fc = 1000.0; });
    auto& p = open();
    p.bandGain (0).setValue (-6.0, juce::sendNotificationSync);
    // Read without pumping any messages, so the graph must already have followed the change when
    // setValue returns.
    const auto level = uitest::filterSumAt (p.responseGraph(), 1000.0f);
    ASSERT_TRUE (level.has_value());
    EXPECT_NEAR (*level, -6.0f, 0.1f);
    EXPECT_DOUBLE_EQ (simulated->userEq.bands[0].g, -6.0);
}

TEST_F (Z120HeadphonePage, TrimSendsTheWholeHeadphoneSection)
{
    // Gives the right side a value of its own, so that the message can be seen to carry the stored
    // trim of the side that was not moved.
    auto headphone = activeGroup().headphone.get();
    headphone.rGain = -1.5;
    activeGroup().headphone.set (headphone);
    auto& p = open();
    simulated->messages.clear();
    p.leftTrimSlider().setValue (-3.0, juce::sendNotificationSync);

    // Asserts that there is exactly one message before the first one is parsed.
    ASSERT_EQ (sectionsOf (simulated->messages), (Texts { "hp" }));
    const auto hp = juce::JSON::parse (juce::String (simulated->messages[0]))["hp"];
    EXPECT_DOUBLE_EQ ((double) hp["levels"]["lGain"], -3.0);
    EXPECT_DOUBLE_EQ ((double) hp["levels"]["rGain"], -1.5);
    // Moving one trim sends the complete section, unlike the user EQ, where only the entries
    // concerned are sent.
    for (const char* key : { "sn", "eqbp", "spl1vrms", "filt" })
        EXPECT_TRUE (hp.hasProperty (key)) << key;
    for (const char* key : { "trim", "lMute", "rMute" })
        EXPECT_TRUE (hp["levels"].hasProperty (key)) << key;
    EXPECT_DOUBLE_EQ (activeGroup().headphone.get().lGain, -3.0);
    EXPECT_EQ (window->tabButton (WindowZ120Acu::headphoneTab).getButtonText(), "Headphone*");
}

TEST_F (Z120HeadphonePage, ClosingKeepsOrSendsBackTheSnapshots)
{
    // Kept: nothing more is sent.
    {
        auto& p = open();
        p.slopeSlider().setValue (-4.0, juce::sendNotificationSync);
        // The slope has already been sent at this point. Clearing here leaves only what confirming
        // would add, and that must be nothing.
        simulated->messages.clear();
        closeWith (window->confirmButton());
        EXPECT_TRUE (simulated->messages.empty());
        EXPECT_DOUBLE_EQ (activeGroup().userEq.get().channel.bands[2].g, -2.0);
    }

    // Discarded with nothing changed: both snapshots, every key.
    const auto userEqAtOpening = activeGroup().userEq.get();
    // Both records are taken after the slope of -4.0 was confirmed, so the user EQ holds -2.0 in
    // bands 2 and 3, and not the initial 0.
    const auto headphoneAtOpening = activeGroup().headphone.get();
    open();
    simulated->messages.clear();
    closeWith (window->cancelButton());
    // The user EQ comes before the headphone section, and the indexes used below depend on that
    // order.
    ASSERT_EQ (sectionsOf (simulated->messages), (Texts { "ueq", "hp" }));
    const auto ueq = juce::JSON::parse (juce::String (simulated->messages[0]))["ueq"];
    EXPECT_TRUE (ueq.hasProperty ("enabled"));
    ASSERT_NE (ueq["filt"][0]["sos"].getArray(), nullptr);
    // The four entries are the two adjustable bands and the two halves of the slope.
    EXPECT_EQ (ueq["filt"][0]["sos"].getArray()->size(), 4);
    EXPECT_TRUE (juce::JSON::parse (juce::String (simulated->messages[1]))["hp"].hasProperty ("filt"));

    // Discarded after changes: the group holds the snapshots again.
    auto& p = open();
    // These changes reach the group at once, with -5.0 in each half of the slope, so the cancel
    // below has something to undo.
    p.slopeSlider().setValue (-10.0, juce::sendNotificationSync);
    p.leftTrimSlider().setValue (-8.0, juce::sendNotificationSync);
    // Cancelling after a change needs a scripted answer, which the unchanged page above did
    // without. With false the window closes and the changes are dropped.
    rig.prompts.answers = { false };
    closeWith (window->cancelButton());
    EXPECT_DOUBLE_EQ (activeGroup().userEq.get().channel.bands[2].g, userEqAtOpening.channel.bands[2].g);
    EXPECT_DOUBLE_EQ (activeGroup().userEq.get().channel.bands[3].g, userEqAtOpening.channel.bands[3].g);
    EXPECT_DOUBLE_EQ (activeGroup().headphone.get().lGain, headphoneAtOpening.lGain);
    // The simulated device is back at -2.0 as well, so the snapshot was sent out and not only put
    // back in the group.
    EXPECT_DOUBLE_EQ (simulated->userEq.bands[2].g, -2.0);
}

TEST_F (Z120HeadphonePage, WithoutAnActiveGroupTheAdaptersRecordsServe)
{
    // Marks the adapter's own record with a gain of -2.0, so that the page can be seen to read it
    // once no group is active.
    auto eq = adapter().ueq.get();
    eq.channel.bands[1].g = -2.0;
    adapter().setUserEq (eq, true);
    // Activating 0 leaves no group active, which the next line confirms before the page is opened.
    rig.setup().activateGroup (0);
    ASSERT_EQ (rig.controller().getActiveGroup(), nullptr);
    auto& p = open();
    EXPECT_DOUBLE_EQ (p.bandGain (1).getValue(), -2.0);
    simulated->messages.clear();
    p.bandGain (1).setValue (-5.0, juce::sendNotificationSync);
    p.rightTrimSlider().setValue (-2.0, juce::sendNotificationSync);
    // Each of the two changes sends one section, in the order in which they were made.
    EXPECT_EQ (sectionsOf (simulated->messages), (Texts { "ueq", "hp" }));
    EXPECT_DOUBLE_EQ (adapter().ueq.get().channel.bands[1].g, -5.0);
    EXPECT_DOUBLE_EQ (adapter().hp.get().rGain, -2.0);
    rig.prompts.answers = { false };
    closeWith (window->cancelButton());
    // Cancelling restores the values from the opening, so the gain returns to the prepared -2.0
    // and not to 0.
    EXPECT_DOUBLE_EQ (adapter().ueq.get().channel.bands[1].g, -2.0);
    EXPECT_DOUBLE_EQ (adapter().hp.get().rGain, 0.0);
}
} // namespace
} // namespace TAV_FILE_ID
