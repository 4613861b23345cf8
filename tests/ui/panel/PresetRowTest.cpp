/*
 * Checks the row of group preset buttons on MonitorControllerComponent against a simulated
 * network: captions, on states, colours, tooltips, clicks, reordering and layout. Each test calls
 * start() first, shapes the setup with groups() and the connectors with output(), and builds the
 * page with openPage(). Later changes of the data reach the buttons through rebuildPresetButtons()
 * or an event the page listens to, and the helpers then read the buttons back. With a reference
 * controller three output buttons stand in front, so group n sits at position n + 2 instead of n -
 * 1. Group data is shared with other threads, so the helpers that read or change it hold
 * nodeListMutex.
 */
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "sim/SimReferenceController.h"
#include "ui/panel/MonitorControllerComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Names = std::vector<juce::String>;
using Positions = std::vector<int>;
using AddressOne = uitest::PageRig::AddressOne;

constexpr uint32_t kFirst = 0x400201, kSecond = 0x400202, kMainUnit = 0x400203;
// Opaque ARGB values, compared with the colour a button takes when on: amber for group buttons
// while the group is muted, green otherwise.
constexpr juce::uint32 kGreen = 0xFF007A53, kAmber = 0xFFB47814;
// Compared character by character, the two closing newlines included: the tests look for it at the
// start of a tooltip and also join it to the text without it.
const juce::String kMutedPrefix (
    "GROUP MUTED: RUX monitors in the group are muted as a selected output level is Z120 controlled\n\n");

// "G1", "G2", ...
Names numberedNames (int count)
{
    // Numbers start at 1 as group numbers do, so names[0] belongs to group 1; a count of 0 gives
    // an empty list.
    Names names;
    for (int n = 1; n <= count; ++n)
        names.push_back ("G" + juce::String (n));
    return names;
}

// The monitor control panel's group preset row on the page rig's network.
class PresetRow : public ::testing::Test
{
protected:
    ~PresetRow() override
    {
        page.reset();
        // The modifier state is a JUCE static shared by every test in the process, so it is
        // cleared in case a test ended with Ctrl held.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    // Returns void because ASSERT_TRUE can only be used in such a function. Without arguments the
    // network has a plain adapter and one V830A.
    void start (AddressOne addressOne = AddressOne::adapter,
                std::vector<uitest::RigNode> nodes = { { kFirst, "V830A", 1, 0, true } })
    {
        ASSERT_TRUE (rig.start (addressOne, nodes));
    }

    NodeListLock& mutex() { return rig.controller().nodeListMutex; }
    Adapter& adapter() { return *rig.controller().getAdapter(); }
    // Works only after start (AddressOne::referenceController): the cast is to a reference, so any
    // other kind of device at 0 throws std::bad_cast.
    sim::SimReferenceController& simulated()
    {
        return dynamic_cast<sim::SimReferenceController&> (rig.controllerRig.network().device (0));
    }

    // The setup's groups get these names (groups are added as needed); group `active` is active.
    void groups (const Names& names, int active)
    {
        const Lock lock (mutex());
        SetupModel& setup = rig.setup();
        // Groups are added but never removed. Three names given to a setup with four groups rename
        // the first three and leave the fourth as it was.
        while (setup.groupCount() < (int) names.size())
            setup.addGroup();
        // Group records are counted from 1 and the names from 0, hence the + 1. `active` is a
        // group number, so it counts from 1 as well.
        for (size_t i = 0; i < names.size(); ++i)
            setup.groupRecord ((int) i + 1)->setName (names[i]);
        setup.activateGroup (active);
    }

    // Reads the order from the setup and not from the page, so a swap shows here even if the row
    // was not rebuilt.
    Names groupOrder()
    {
        const Lock lock (mutex());
        Names names;
        for (int n = 1; n <= rig.setup().groupCount(); ++n)
            names.push_back (rig.setup().groupRecord (n)->name());
        return names;
    }

    // Needs an active group, as the pointer from getActiveGroup() is followed at once. The name is
    // copied out before the lock goes.
    juce::String activeName()
    {
        const Lock lock (mutex());
        return rig.controller().getActiveGroup()->name();
    }

    // Reads the whole connector record, changes three fields and writes it back, so the other
    // fields keep their values. Both flags default to true: output ("NONE") after a call with adjA
    // false turns adjA on again. The page shows the change only after a rebuild or
    // updateFromSystemState().
    void output (const char* out, bool adjA = true, bool adjD = true)
    {
        auto connectors = adapter().connectorSettings();
        connectors.out = out;
        connectors.adjA = adjA;
        connectors.adjD = adjD;
        adapter().conn.set (connectors);
    }

    // The row's first content comes from the constructor, so groups and outputs a test wants there
    // must be set before this call. page is null until then, and the button helpers below need it.
    MonitorControllerComponent& openPage()
    {
        page = std::make_unique<MonitorControllerComponent> (rig.controller());
        return *page;
    }

    // Positions count from the start of the row, with output buttons and hidden buttons included;
    // at() throws for one past the end.
    juce::TextButton& button (int position) { return *page->presetButtons.at ((size_t) position); }

    // Hidden buttons are skipped, so three groups on a row of fifteen buttons give three captions.
    Names shownCaptions()
    {
        Names captions;
        for (const auto& each : page->presetButtons)
            if (each->isVisible())
                captions.push_back (each->getButtonText());
        return captions;
    }

    // Visibility is not asked here, so a hidden button that was left on shows up in the result
    // too.
    Positions onPositions()
    {
        Positions on;
        for (size_t i = 0; i < page->presetButtons.size(); ++i)
            if (page->presetButtons[i]->getToggleState())
                on.push_back ((int) i);
        return on;
    }

    // Unlike onPositions() this skips hidden buttons, whose tooltips nobody can see.
    Positions prefixedPositions()
    {
        Positions prefixed;
        for (size_t i = 0; i < page->presetButtons.size(); ++i)
            if (page->presetButtons[i]->isVisible() && page->presetButtons[i]->getTooltip().startsWith (kMutedPrefix))
                prefixed.push_back ((int) i);
        return prefixed;
    }

    // This is the colour the button would have when on, so it can be checked for buttons that are
    // off or hidden.
    juce::uint32 onColour (int position)
    {
        return button (position).findColour (juce::TextButton::buttonOnColourId).getARGB();
    }

    // A click as the user makes it, with Ctrl held or not.
    void click (int position, bool ctrl = false)
    {
        juce::ModifierKeys::currentModifiers = ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)
                                                    : juce::ModifierKeys();
        // triggerClick() only posts a message. The modifiers must stay set until pump() has let
        // the handler run, or a Ctrl click would arrive as a plain one.
        button (position).triggerClick();
        uitest::pump (30);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    // Declared before page, so that it is destroyed after it: the page works on the rig's
    // controller.
    uitest::PageRig rig;
    std::unique_ptr<MonitorControllerComponent> page;
};

// The reorder menu as the page offers it: each item's text and whether it can be chosen.
struct MenuItemSeen
{
    // Copied out of the menu, so that a test can compare the items after the showPresetMenu hook
    // has returned.
    int id;
    juce::String text;
    bool enabled;
    bool operator== (const MenuItemSeen& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled;
    }
};

std::vector<MenuItemSeen> itemsOf (juce::PopupMenu& menu)
{
    std::vector<MenuItemSeen> items;
    // next() has to be called before the first getItem(). Submenus are not entered, as the
    // iterator does that only when asked to.
    juce::PopupMenu::MenuItemIterator iterator (menu);
    while (iterator.next())
    {
        const auto& item = iterator.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled });
    }
    return items;
}

// GoogleTest finds this by its name in the type's own namespace and uses it in failure messages;
// otherwise it would print the item's raw bytes.
void PrintTo (const MenuItemSeen& item, std::ostream* out)
{
    *out << item.id << " " << item.text << (item.enabled ? " enabled" : " disabled");
}

// The ids are also the answers: a showPresetMenu hook that returns 1 picks the move up, 2 the move
// down, and 0 stands for a dismissed menu.
std::vector<MenuItemSeen> reorderMenu (bool upEnabled, bool downEnabled)
{
    return { { 1, "Move Group Preset Up", upEnabled }, { 2, "Move Group Preset Down", downEnabled } };
}
} // namespace

TEST_F (PresetRow, RowWithoutTheReferenceController)
{
    start();
    groups ({ "Music", "Film", "Mix" }, 2);
    auto& p = openPage();

    // Fifteen buttons exist whatever the number of groups. With three groups, positions 3 to 14
    // are hidden and disabled but keep their radio group and colour, ready for a group added
    // later.
    ASSERT_EQ (p.presetButtons.size(), 15u);
    EXPECT_FALSE (p.presetRowHasOutputs());
    EXPECT_EQ (shownCaptions(), (Names { "Music", "Film", "Mix" }));
    EXPECT_EQ (onPositions(), (Positions { 1 }));
    for (int position = 0; position < 15; ++position)
    {
        SCOPED_TRACE (position);
        EXPECT_EQ (button (position).isEnabled(), position < 3);
        // Buttons with the same radio group id switch each other off, which keeps one group preset
        // on at a time.
        EXPECT_EQ (button (position).getRadioGroupId(), 12);
        EXPECT_TRUE (button (position).getClickingTogglesState());
        EXPECT_EQ (onColour (position), kGreen);
    }
    EXPECT_EQ (button (0).getTooltip(), p.buildPresetTooltip (0));
    EXPECT_FALSE (button (0).getTooltip().startsWith ("GROUP MUTED"));

    // Names are compared: of two groups named alike the later one's button shows on.
    for (int active : { 1, 2 })
    {
        groups ({ "A", "A", "Mix" }, active);
        p.rebuildPresetButtons();
        // Positions 0 and 1 both carry the active name "A", so with group 1 active the button at 1
        // is on and not the one at 0.
        EXPECT_EQ (onPositions(), (Positions { 1 })) << "group " << active << " active";
    }

    // A group added later gets a working button at the next rebuild.
    groups ({ "A", "B", "C", "D" }, 1);
    p.rebuildPresetButtons();
    // Position 3 was hidden and disabled until now; the fourth name made groups() add a group.
    EXPECT_TRUE (button (3).isVisible());
    EXPECT_TRUE (button (3).isEnabled());
    EXPECT_EQ (button (3).getButtonText(), "D");
}

TEST_F (PresetRow, SixteenGroupsShowFifteen)
{
    start();
    // Group 16 would need position 15, but the row ends at 14. No other button may show on in its
    // place.
    groups (numberedNames (16), 16);
    auto& p = openPage();
    EXPECT_EQ (p.presetButtons.size(), 15u);
    EXPECT_EQ (shownCaptions().size(), 15u);
    EXPECT_TRUE (onPositions().empty()) << "the active group has no button";
}

TEST_F (PresetRow, ReferenceControllerOutputsAndMutedGroups)
{
    start (AddressOne::referenceController);
    groups ({ "Music", "Film", "Mix" }, 2);
    output ("HEADPHONE");
    auto& p = openPage();
    // Three output buttons and fifteen group buttons.
    ASSERT_EQ (p.presetButtons.size(), 18u);
    EXPECT_TRUE (p.presetRowHasOutputs());
    // Outputs and groups have radio groups of their own, so choosing an output leaves the active
    // group's button on.
    for (int position = 0; position < 18; ++position)
        EXPECT_EQ (button (position).getRadioGroupId(), position < 3 ? 11 : 12) << position;

    // The six visible buttons: three outputs, then the three groups.
    const Positions all { 0, 1, 2, 3, 4, 5 };
    // Film is the second group, so its button is 3 + 1 = 4 in each row, beside the selected
    // output's own. HEADPHONE mutes the group here, ANALOG does so only with adjA. The name is
    // matched without regard to case, and "NONE" or an unknown name selects no output and mutes
    // nothing.
    const struct
    {
        const char* out;
        bool adjA;
        Names shown;
        Positions on;
        juce::uint32 groupColour;
        // With ANALOG muting the group, the phones button at 0 is the one visible button without
        // the prefix; with HEADPHONE it has the prefix too.
        Positions prefixed;
    } rows[] = {
        { "HEADPHONE", true, { "HEADPHONE", "ANALOG (Adj)", "DIGITAL (Adj)", "Music", "Film", "Mix" }, { 0, 4 }, kAmber, all },
        { "ANALOG", false, { "HEADPHONE", "ANALOG (TAV)", "DIGITAL (Adj)", "Music", "Film", "Mix" }, { 1, 4 }, kGreen, {} },
        { "ANALOG", true, { "HEADPHONE", "ANALOG (Adj)", "DIGITAL (Adj)", "Music", "Film", "Mix" }, { 1, 4 }, kAmber,
          { 1, 2, 3, 4, 5 } },
        { "headphone", true, { "HEADPHONE", "ANALOG (Adj)", "DIGITAL (Adj)", "Music", "Film", "Mix" }, { 0, 4 }, kAmber, all },
        { "NONE", true, { "HEADPHONE", "ANALOG (Adj)", "DIGITAL (Adj)", "Music", "Film", "Mix" }, { 4 }, kGreen, {} },
        { "foo", true, { "HEADPHONE", "ANALOG (Adj)", "DIGITAL (Adj)", "Music", "Film", "Mix" }, { 4 }, kGreen, {} },
    };
    // The rows share one page, so each also checks that the previous one leaves nothing behind:
    // the second has to turn amber back to green and take the prefixes away.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.out) + (row.adjA ? " adjA" : ""));
        // adjD keeps its default of true, which is why the digital caption reads "(Adj)"
        // throughout the table.
        output (row.out, row.adjA);
        p.rebuildPresetButtons();
        EXPECT_EQ (shownCaptions(), row.shown);
        EXPECT_EQ (onPositions(), row.on);
        EXPECT_EQ (prefixedPositions(), row.prefixed);
        // The muted colour is for group buttons; the outputs stay green even while they carry the
        // prefix.
        for (int position = 0; position < 3; ++position)
            EXPECT_EQ (onColour (position), kGreen) << position;
        // Runs to 17, so the hidden group buttons must have the colour as well.
        for (int position = 3; position < 18; ++position)
            EXPECT_EQ (onColour (position), row.groupColour) << position;
    }
    // The prefix stands before the button's own text.
    output ("HEADPHONE");
    p.rebuildPresetButtons();
    // buildPresetTooltip() gives the text without the prefix; the rebuild puts the prefix in front
    // when it sets the button's tooltip.
    EXPECT_EQ (button (3).getTooltip(), kMutedPrefix + p.buildPresetTooltip (3));
    EXPECT_EQ (button (0).getTooltip(), kMutedPrefix + "Z120A Vozuvodav Uruderizud phones output.");

    // A theme change keeps the muted colour.
    p.sendLookAndFeelChange();
    // No rebuild comes between, so the colour has to survive the page's own handling of the theme
    // change.
    EXPECT_EQ (onColour (3), kAmber);
}

TEST_F (PresetRow, OutputTooltips)
{
    start (AddressOne::referenceController);
    auto& p = openPage();
    // The wording differs between the rows in more than the level control, for example "with TAV
    // Network" and "by the TAV Network", so each text is compared whole.
    const struct
    {
        int position;
        bool adj;
        const char* text;
    } rows[] = {
        { 0, true, "Z120A Vozuvodav Uruderizud phones output." },
        { 1, true, "Z120A Vozuvodav Uruderizud analog output. The system level is controlled by the TAV Network." },
        { 1, false, "Z120 Vozuvodav Uruderizud analog output. The system level is controlled with TAV Network." },
        { 2, true, "Z120A Vozuvodav Uruderizud Digital output. The system level is controlled by the Vozuvodav "
                   "Uruderizud adjusting the output signal level." },
        { 2, false, "Z120A Vozuvodav Uruderizud Digital output. The system level is controlled by the TAV Network." },
    };
    for (const auto& row : rows)
    {
        // With no output selected the text still depends on the flags. No rebuild is needed, as
        // buildPresetTooltip() reads the connector settings when it is called.
        output ("NONE", row.adj, row.adj);
        EXPECT_EQ (p.buildPresetTooltip (row.position), row.text) << row.position << " " << row.adj;
    }
}

TEST_F (PresetRow, GroupNamesAndActiveNumberGoToTheReferenceController)
{
    start (AddressOne::referenceController);
    groups ({ "Music", "Film", "Mix" }, 2);
    auto& p = openPage();

    Z120GroupSettings record;
    // The adapter's record has the right names but group 1 as active, while the setup has group 2.
    // Only that difference may be sent, so the message holds "active" and no names.
    record.active = 1;
    record.name = { "Music", "Film", "Mix", "" };
    adapter().group.set (record);
    // Drops what starting and opening the page sent, so the log holds the rebuild's messages
    // alone.
    simulated().messages.clear();
    p.rebuildPresetButtons();
    EXPECT_EQ (simulated().messages, (std::vector<std::string> { R"({"group": {"active": 2}})" }));

    // Just after the controller itself reported a connector change nothing goes back.
    adapter().group.set (record);
    // The record says group 1 again while group 2 is active, so there is something to send and
    // only this mark holds it back. Without the difference an empty log would prove nothing.
    adapter().lastChange.set ("Connectors");
    simulated().messages.clear();
    p.rebuildPresetButtons();
    EXPECT_TRUE (simulated().messages.empty());
}

TEST_F (PresetRow, GroupTooltips)
{
    start (AddressOne::adapter, { { kMainUnit, "V845B", 1, 0, true }, { kFirst, "V830A", 1, 1, true },
                                  { kSecond, "V830A", 1, 2, true } });
    auto& p = openPage();

    // Sets the flag by reading a one-line setup record, the text form in which a setup holds it.
    const auto setFlag = [] (DeviceModel& model, int flag) {
        const juce::String text ("CalibrationStatusFlag:" + juce::String (flag) + "\n");
        // The stream does not copy the text (the last argument is false), so `text` has to live
        // until the record is read.
        juce::MemoryInputStream record (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        (void) model.readSetupRecord (record);
    };
    // Flags by member order; every member in the group unless said.
    const auto members = [&] (std::vector<int> flags, std::vector<bool> inGroup = { true, true, true }) {
        // The caller holds the lock. Values go to members by position: { 4, 2, 3 } gives 4 to the
        // main unit, which is the first member.
        GroupRecord& group = *rig.controller().getActiveGroup();
        for (size_t i = 0; i < flags.size(); ++i)
            setFlag (*group.getMembers().at (i), flags[i]);
        for (size_t i = 0; i < inGroup.size(); ++i)
            group.getMembers().at (i)->setGroupOn (inGroup[i]);
    };
    GroupRecord* group = nullptr;
    const auto baseline = [&] {
        // The changes in the table below use `group`, which is null until this has run.
        group = rig.controller().getActiveGroup();
        group->setCalibrationTexts ("", "Calibrated");
        // The baseline sets back everything a row may change, group membership included, so that
        // no row depends on the one before it. A new row that touches another setting needs a line
        // here.
        members ({ 3, 3, 3 });
        group->setGroupAudio (4);
        group->setCrossover (85, true);
        group->setRoomResponse (0);
        group->setVideoDelay (0);
        group->setGroupSensitivity (0.0f);
        group->setDelayCompensation (1);
    };
    // The tooltip for the baseline: audio 4 reads as Analog, room response 0 as None and delay
    // compensation 1 as OFF.
    const juce::String expected ("Calibrated: Yes (FitOra 2)\nSignal: Analog\n\nBass Management: Global, 85Hz\n"
                                 "Tonal Balance Profiler: None\n\nSystem Delay: 0ms\nGroup Sensitivity: 0.0dB\n\n"
                                 "Extended Phase Linearity: OFF\n");
    {
        const Lock lock (mutex());
        baseline();
        // The rows that take the main unit out of the group rely on it being at index 0.
        ASSERT_EQ (group->getMembers().at (0)->getSerialText(), rig.controllerRig.node (kMainUnit)->serialText())
            << "the main unit is the first member";
    }
    EXPECT_EQ (p.buildPresetTooltip (0), expected);

    // Replacing this with nothing removes the line but leaves the blank line above it, so the
    // tooltip then ends in two newlines.
    const juce::String noLine7 ("Extended Phase Linearity: OFF\n");
    // Flags count only for members in the group: 3, 3, 2 with the last one out still reads "FitOra
    // 2", while 1, 3, 1 reads "FitOra 1" and a 4 among them adds "Modified". With no member in the
    // group the bracket goes altogether. The phase line goes as soon as the main unit is out.
    const struct
    {
        const char* what;
        std::function<void()> change;
        // Pairs of old and new text; an empty list means the tooltip stays as it is. Every
        // occurrence is replaced, so a fragment must be found just once: "0ms" stands only in the
        // System Delay line.
        std::vector<std::pair<juce::String, juce::String>> replaced;
    } rows[] = {
        { "not calibrated", [&] { group->setCalibrationTexts ("", "not calibrated!"); },
          { { "Calibrated: Yes (FitOra 2)", "Calibrated: No" } } },
        { "flags 1, 3, 1", [&] { members ({ 1, 3, 1 }); }, { { "(FitOra 2)", "(FitOra 1)" } } },
        { "flags 4, 2", [&] { members ({ 4, 2, 3 }); }, { { "(FitOra 2)", "(FitOra 2 - Modified)" } } },
        { "flags 3, 2 out of the group", [&] { members ({ 3, 3, 2 }, { true, true, false }); }, {} },
        { "none in the group", [&] { members ({ 3, 3, 3 }, { false, false, false }); },
          { { "Calibrated: Yes (FitOra 2)", "Calibrated: Yes" }, { noLine7, "" } } },
        { "main unit out of the group", [&] { members ({ 3, 3, 3 }, { false, true, true }); }, { { noLine7, "" } } },
        { "digital", [&] { group->setGroupAudio (1); }, { { "Signal: Analog", "Signal: Digital" } } },
        { "full band", [&] { group->setCrossover (1, true); }, { { "Global, 85Hz", "Global, Full Band" } } },
        { "individual", [&] { group->setCrossover (85, false); }, { { "Global, 85Hz", "Individual" } } },
        { "profile 3", [&] { group->setRoomResponse (3); }, { { "Profiler: None", "Profiler: Video Screen: 6kHz, +3.0dB" } } },
        { "profile 7", [&] { group->setRoomResponse (7); }, {} },
        { "delay", [&] { group->setVideoDelay (12); }, { { "0ms", "12ms" } } },
        { "sensitivity", [&] { group->setGroupSensitivity (-3.0f); }, { { "0.0dB", "-3.0dB" } } },
        { "compensation", [&] { group->setDelayCompensation (2); }, { { "Linearity: OFF", "Linearity: ON" } } },
    };
    for (const auto& row : rows)
    {
        {
            // The lock covers the change alone and is let go before the page builds the tooltip.
            const Lock lock (mutex());
            baseline();
            row.change();
        }
        juce::String text = expected;
        for (const auto& [from, to] : row.replaced)
            text = text.replace (from, to);
        EXPECT_EQ (p.buildPresetTooltip (0), text) << row.what;
    }
}

TEST_F (PresetRow, OnlyTheExactMainUnitCodesShowPhaseLinearity)
{
    // V845B in the test above brings the phase line; V845A differs in the last letter alone and
    // must not.
    start (AddressOne::adapter, { { kMainUnit, "V845A", 1, 0, true } });
    auto& p = openPage();
    EXPECT_FALSE (p.buildPresetTooltip (0).contains ("Extended Phase Linearity"));
    EXPECT_TRUE (p.buildPresetTooltip (0).endsWith ("Group Sensitivity: 0.0dB\n\n"));
}

TEST_F (PresetRow, ClicksActivateAndReorder)
{
    start();
    groups ({ "A", "B", "C" }, 1);
    auto& p = openPage();

    // Without outputs position 1 is group 2.
    click (1);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    EXPECT_EQ (onPositions(), (Positions { 1 }));

    groups ({ "A", "B", "C" }, 1);
    p.rebuildPresetButtons();
    // Kept across the move, because the member check further down asks for A's record and not for
    // whichever group is number 1 by then.
    GroupRecord* const a = rig.setup().groupRecord (1);
    std::vector<MenuItemSeen> seen;
    bool lockFree = false;
    bool activeShownDuringMenu = false;
    // The hook captures this by reference, so later steps change the answer without setting a new
    // hook.
    int answer = 2;
    p.showPresetMenu = [&] (juce::PopupMenu& menu) {
        seen = itemsOf (menu);
        // Group numbers start at 1 and positions at 0, hence the - 1 on a row without outputs.
        activeShownDuringMenu = button (rig.setup().getActiveGroupIndex() - 1).getToggleState();
        // The try must come from another thread: on the clicking thread it would not show whether
        // that thread itself holds the lock. The join before the return makes lockFree plain to
        // read afterwards.
        std::thread other ([&] {
            if (mutex().try_lock())
            {
                lockFree = true;
                mutex().unlock();
            }
        });
        other.join();
        return answer;
    };

    // A is group 1, so it can move down but not up. The answer 2 turns A, B, C into B, A, C.
    click (0, true);
    EXPECT_EQ (seen, reorderMenu (false, true));
    EXPECT_TRUE (lockFree) << "no lock held while the menu shows";
    EXPECT_TRUE (activeShownDuringMenu);
    EXPECT_EQ (groupOrder(), (Names { "B", "A", "C" }));
    EXPECT_EQ (activeName(), "A");
    // The active number follows the group: A was 1 and is now 2.
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    EXPECT_EQ (shownCaptions(), (Names { "B", "A", "C" }));
    EXPECT_EQ (onPositions(), (Positions { 1 })) << "A's button, moved down, still on";
    {
        const Lock lock (mutex());
        // The devices still play A: the model each node uses must be one of the members of A's own
        // record, compared by address.
        for (const auto& node : rig.controllerRig.nodes())
        {
            const auto& members = a->getMembers();
            EXPECT_NE (std::find_if (members.begin(), members.end(),
                                     [&] (const auto& member) { return member.get() == node->model(); }),
                       members.end());
        }
    }

    // Dismissed: the order stays, the row is built again.
    answer = 0;
    {
        const Lock lock (mutex());
        // Changed without telling the page, so the new caption can only come from a rebuild after
        // the dismissed menu.
        rig.setup().groupRecord (3)->setName ("Renamed");
    }
    click (2, true);
    EXPECT_EQ (seen, reorderMenu (true, false)) << "the last group cannot move down";
    EXPECT_EQ (groupOrder(), (Names { "B", "A", "Renamed" }));
    EXPECT_EQ (shownCaptions(), (Names { "B", "A", "Renamed" }));
    // The click itself switched position 2 on; the rebuild has to give the state back to the
    // active group's button.
    EXPECT_EQ (onPositions(), (Positions { 1 }));

    // A disabled item answered all the same moves nothing.
    answer = 1;
    // "Up" is disabled for the first group, but the hook returns its id all the same, so the page
    // has to check the move itself.
    click (0, true);
    EXPECT_EQ (groupOrder(), (Names { "B", "A", "Renamed" }));
}

TEST_F (PresetRow, ReferenceControllerClicks)
{
    start (AddressOne::referenceController);
    groups ({ "A", "B", "C" }, 1);
    auto& p = openPage();

    std::vector<MenuItemSeen> seen;
    p.showPresetMenu = [&] (juce::PopupMenu& menu) {
        seen = itemsOf (menu);
        return 0;
    };
    // Position 3 is the first group here, so the menu offers no move up.
    click (3, true);
    EXPECT_EQ (seen, reorderMenu (false, true));

    click (4);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    // Positions come in rising order and groups stand after the outputs, so the last one is the
    // group's, whether or not an output is on too.
    EXPECT_EQ (onPositions().back(), 4);

    // Clicking the selected output switches it off: DIGITAL becomes NONE. "analog" does not count
    // as selected for this, so the click on position 1 writes "ANALOG" and does not switch it off,
    // although the row shows names without regard to case.
    const struct
    {
        const char* before;
        int position;
        const char* after;
        Positions outputsOn;
    } rows[] = {
        { "DIGITAL", 2, "NONE", {} },
        { "HEADPHONE", 1, "ANALOG", { 1 } },
        { "analog", 1, "ANALOG", { 1 } },
        { "NONE", 0, "HEADPHONE", { 0 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.before) + " -> " + row.after);
        output (row.before);
        p.rebuildPresetButtons();
        // Cleared after the rebuild, which may send messages of its own, so that the first message
        // below comes from the click.
        simulated().messages.clear();
        click (row.position);
        EXPECT_EQ (adapter().connectorSettings().out, row.after);
        // The adapter's record alone would not show that the change left the program; the
        // simulated device must have taken it too.
        EXPECT_EQ (simulated().connectors.out, row.after) << "sent";
        Positions on;
        for (int position = 0; position < 3; ++position)
            if (button (position).getToggleState())
                on.push_back (position);
        EXPECT_EQ (on, row.outputsOn);
        ASSERT_FALSE (simulated().messages.empty());
        EXPECT_TRUE (juce::String (simulated().messages.front()).contains (R"("in24dBu")")) << "the whole record, forced";
    }
}

TEST_F (PresetRow, FollowsActivationsAndRefreshesItsOutputs)
{
    start (AddressOne::referenceController);
    groups ({ "A", "B", "C" }, 1);
    auto& p = openPage();

    std::thread other ([&] { rig.controller().activateNextGroup(); });
    other.join();
    // The page hears of the change through the message loop, which only runs while this thread
    // pumps.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return button (4).getToggleState(); }));

    // The active group's tooltip: position n + 2.
    button (3).setTooltip ("kept");
    button (4).setTooltip ("old");
    // Group 2 is active, so position 4 alone may be written; the marker text at 3 shows that the
    // rest of the row is left alone.
    p.refreshCurrentPresetTooltip();
    EXPECT_EQ (button (4).getTooltip(), p.buildPresetTooltip (4));
    EXPECT_EQ (button (3).getTooltip(), "kept");

    output ("DIGITAL", false);
    // This has to bring the outputs' captions and on states up to date without a rebuild by the
    // test.
    p.updateFromSystemState();
    EXPECT_EQ (button (1).getButtonText(), "ANALOG (TAV)");
    EXPECT_FALSE (button (0).getToggleState());
    EXPECT_FALSE (button (1).getToggleState());
    EXPECT_TRUE (button (2).getToggleState());
}

// The USB link opens on a thread of its own: a panel built before the adapter's kind is known
// gets the output buttons once the reference controller comes online, and a row built for the
// reference controller loses them once another kind of adapter does. While no adapter is known
// a rebuild keeps the row as it is.
TEST_F (PresetRow, FollowsTheAdapterKindOnceKnown)
{
    start (AddressOne::referenceController);
    groups ({ "Music", "Film" }, 2);
    output ("ANALOG", false);
    std::atomic<int>& kind = adapter().generationCode;
    // Set before the page is built, so that its constructor finds no known adapter and makes the
    // row without outputs.
    kind.store (AdapterNone);
    auto& p = openPage();
    // The only resize in this test: the heights checked later must come from the page laying
    // itself out again when the row changes.
    p.setSize (900, 600);
    ASSERT_FALSE (p.presetRowHasOutputs());
    const auto comesOnline = [&] (int generation) {
        kind.store (generation);
        // Calls the listeners before it returns, so the row can be checked without pumping.
        rig.controller().adapterConnected.sendSynchronousChangeMessage();
    };
    const auto radioGroups = [&] {
        std::vector<int> ids;
        for (const auto& each : p.presetButtons)
            ids.push_back (each->getRadioGroupId());
        return ids;
    };

    comesOnline (AdapterReferenceController);
    ASSERT_EQ (p.presetButtons.size(), 18u);
    EXPECT_TRUE (p.presetRowHasOutputs());
    EXPECT_EQ (shownCaptions(), (Names { "HEADPHONE", "ANALOG (TAV)", "DIGITAL (Adj)", "Music", "Film" }));
    // The analog output at 1, and Film, the second group, at 3 + 1 = 4.
    EXPECT_EQ (onPositions(), (Positions { 1, 4 }));
    std::vector<int> withOutputs (18, 12);
    std::fill (withOutputs.begin(), withOutputs.begin() + 3, 11);
    EXPECT_EQ (radioGroups(), withOutputs);
    // Three outputs at a step of 57 from 114 would put the next button at 285; the wider gap makes
    // it 312.
    EXPECT_EQ (button (3).getY(), 312) << "laid out with the outputs";
    EXPECT_EQ (button (3).getTooltip(), p.buildPresetTooltip (3));

    kind.store (AdapterNone);
    p.rebuildPresetButtons();
    EXPECT_TRUE (p.presetRowHasOutputs()) << "kept while no adapter is known";

    comesOnline (AdapterLegacy);
    ASSERT_EQ (p.presetButtons.size(), 15u);
    EXPECT_FALSE (p.presetRowHasOutputs());
    EXPECT_EQ (shownCaptions(), (Names { "Music", "Film" }));
    EXPECT_EQ (onPositions(), (Positions { 1 }));
    EXPECT_EQ (radioGroups(), std::vector<int> (15, 12));
    // With the outputs gone the first group moves up to where the first output stood.
    EXPECT_EQ (button (0).getY(), 114);
}

TEST_F (PresetRow, ColumnLayout)
{
    start();
    groups (numberedNames (15), 1);
    auto& p = openPage();
    p.setSize (900, 600);
    EXPECT_EQ (button (0).getBounds(), juce::Rectangle<int> (692, 114, 198, 32));
    EXPECT_EQ (button (1).getBounds(), juce::Rectangle<int> (692, 171, 198, 32));
    // Buttons are 57 apart: 114 + 8 * 57 = 570, which leaves 30 of the usual 32 before the bottom
    // at 600. The next would start at 627, so it gets no height.
    EXPECT_EQ (button (8).getBounds(), juce::Rectangle<int> (692, 570, 198, 30)) << "what is left of the page";
    EXPECT_EQ (button (9).getHeight(), 0);
    p.setSize (400, 600);
    // The right edge stays 10 from the page's edge: 692 + 198 = 890 of 900, and 208 + 182 = 390 of
    // 400. On the narrow page the column gives up width as well.
    EXPECT_EQ (button (0).getX(), 208);
    EXPECT_EQ (button (0).getWidth(), 182);
}

TEST_F (PresetRow, ColumnLayoutWithOutputs)
{
    start (AddressOne::referenceController);
    auto& p = openPage();
    p.setSize (900, 600);
    // 114 + 2 * 57 = 228. The first group follows 84 lower, and from there the step is 57 again.
    EXPECT_EQ (button (2).getY(), 228);
    EXPECT_EQ (button (3).getY(), 312) << "a wider gap after the outputs";
    EXPECT_EQ (button (4).getY(), 369);
}

// The row is rebuilt on the message thread while another thread activates and reorders.
TEST_F (PresetRow, RebuildsWhileAnotherThreadActivatesAndReorders)
{
    start();
    groups ({ "A", "B", "C" }, 1);
    auto& p = openPage();

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread other ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            // Runs through groups 1, 2, 3. This is called without the lock, unlike the swap below,
            // which works on the setup directly.
            rig.controller().activateGroup (1 + i % 3);
            {
                const Lock lock (mutex());
                (void) rig.setup().swapGroups (i % 3, (i + 1) % 3);
            }
            ++rounds;
        }
    });
    for (int i = 0; i < 500; ++i)
    {
        p.rebuildPresetButtons();
        (void) p.buildPresetTooltip (i % 3);
    }
    // Makes sure the other thread ran at least once before it is stopped, and handles the messages
    // its activations post meanwhile.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return rounds.load() > 0; }));
    stop.store (true);
    other.join();
    // Handles what the last rounds posted, after the join, when nothing changes the setup any
    // more.
    uitest::pump (30);

    p.rebuildPresetButtons();
    EXPECT_EQ (shownCaptions().size(), 3u);
    // Which group ends up active depends on timing, so the expected position is taken from the
    // setup.
    EXPECT_EQ (onPositions(), (Positions { rig.setup().getActiveGroupIndex() - 1 }));
}

TEST_F (PresetRow, Screenshot)
{
    start (AddressOne::referenceController);
    groups ({ "Music", "Film", "Mix" }, 2);
    output ("HEADPHONE");
    auto& p = openPage();
    p.setSize (900, 600);
    EXPECT_TRUE (uitest::saveScreenshot (p, "preset-row"));
}
} // namespace
} // namespace TAV_FILE_ID
