/*
 * Tests the list of filter rows that edits a device's filters or a group's profile shelves. An
 * edit in a row takes effect through a host among the row's parent components, played here by a
 * test editor and a test profiler that note what they are told. Painting works the other way and
 * brings values and enabled state from the model or group back into the controls, so the tests
 * repaint before they read them. One fixture builds lists for offline models; the other runs them
 * on a simulated network and checks the request frames or the recorded model calls.
 */
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "node/NodeRecord.h"
#include "sim/SimBiquad.h"
#include "sim/SimTwowayGen2.h"
#include "support/RecordingModel.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/PageRig.h"
#include "ui/device/FilterContainerComponent.h"
#include "ui/device/FilterControlComponent.h"
#include "ui/device/FilterHosts.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Strings = std::vector<std::string>;

// A device of no network: a model of the class, offline, on a node of its own.
struct StandaloneDevice
{
    explicit StandaloneDevice (const juce::String& className)
        : model (ModelFactory::createForClassName (className, nullptr))
    {
        // The node gets a plain pointer; ownership of the model stays with this struct.
        node->setModel (model.get());
    }
    // A list may share the node beyond the life of this struct, so the pointer is taken back
    // before the model is destroyed.
    ~StandaloneDevice() { node->setModel (nullptr); }

    // Declared before the node, so it is built first and destroyed last.
    std::unique_ptr<DeviceModel> model;
    std::shared_ptr<NodeRecord> node = std::make_shared<NodeRecord>();
};

// Stands in for the acoustic editor: holds a filter list and counts the changes it is told.
struct TestEditor : juce::Component, DeviceFilterHost
{
    void filterChanged() override { ++changes; }
    // The node's model now, as the editor names it while its group plays.
    DeviceModel* modelToEdit (const NodeRecord& target) override { return target.model(); }
    // Making the list a child is what lets its rows find this host. The editor then takes the
    // list's size, so that a paint reaches each row.
    void hold (std::unique_ptr<FilterContainerComponent> newList)
    {
        list = std::move (newList);
        addAndMakeVisible (*list);
        setSize (list->getWidth(), list->getHeight());
    }
    std::unique_ptr<FilterContainerComponent> list;
    int changes = 0;
};

// Stands in for the profiler: records the calls of its rows in order.
struct TestProfiler : juce::Component, ProfileFilterHost
{
    void selectManualPreset() override { calls.push_back ("selectManualPreset"); }
    void updateGraph() override { calls.push_back ("updateGraph"); }
    // Editing and display name the same group here. A test has to set it before it changes a row.
    GroupRecord* groupToEdit() override { return named; }
    GroupRecord* groupShown() override { return named; }
    GroupRecord* named = nullptr;   // the group the profiler works on
    // One list for both calls, so that a test can check their order as well.
    Strings calls;
};

// Done for its effect on the rows, which take over current values and enabled state while they
// paint; the image itself is thrown away.
void paintOnce (juce::Component& component)
{
    // An image needs at least one pixel in each direction, which a component without a size would
    // not give.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
}

// Paints the component on a clear image; true when anything was drawn inside the area.
bool drawsInside (juce::Component& component, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        // The inner block ends the Graphics object before the pixels are read.
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }
    // The image started fully transparent, so a pixel with any alpha was painted. The area has to
    // lie within the component's bounds, which are the image's too.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                return true;
    return false;
}

Strings captionsOf (const FilterContainerComponent& list)
{
    Strings captions;
    for (const auto& row : list.rows())
        captions.push_back (row->caption().getText().toStdString());
    return captions;
}

// What a row shows for one band: caption, frequency range, highest gain, Q shown.
struct RowLook
{
    std::string caption;
    double minFrequency;
    double maxFrequency;
    double maxGain;
    // False for shelves, which have no Q control to show, and true for notches.
    bool showsQ;
};

// Expected looks of a run of notch bands, both ends included: "Notch", 1 and 4 with the suffix "+"
// give "Notch 1+" to "Notch 4+".
std::vector<RowLook> numbered (const std::string& word, int first, int last, double minHz, double maxHz, double maxGain,
                               const std::string& suffix = "")
{
    std::vector<RowLook> rows;
    for (int n = first; n <= last; ++n)
        rows.push_back ({ word + " " + std::to_string (n) + suffix, minHz, maxHz, maxGain, true });
    return rows;
}

std::vector<RowLook> join (std::initializer_list<std::vector<RowLook>> parts)
{
    std::vector<RowLook> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// A plus in the caption marks a band that may boost, with a highest gain above 0; the others can
// only cut.
const std::vector<RowLook> kGen2Shelves { { "Low Shelf 1+", 10, 21000, 6, false },
                                          { "Low Shelf 2", 10, 21000, 0, false },
                                          { "High Shelf 1+", 10, 21000, 3, false },
                                          { "High Shelf 2", 10, 21000, 0, false } };
// Differs from the second generation in its first low shelf, which cannot boost here and so has no
// plus.
const std::vector<RowLook> kGen1Shelves { { "Low Shelf 1", 10, 21000, 0, false },
                                          { "Low Shelf 2", 10, 21000, 0, false },
                                          { "High Shelf 1+", 10, 21000, 3, false },
                                          { "High Shelf 2", 10, 21000, 0, false } };

class FilterRows : public ::testing::Test
{
protected:
    // No devices are passed: these tests need the controller, while their nodes are made by hand.
    void SetUp() override { ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter)); }

    // The last argument is the partner device; null means that there is none.
    std::unique_ptr<FilterContainerComponent> listOf (const StandaloneDevice& device)
    {
        return std::make_unique<FilterContainerComponent> (rig.controller(), device.node, nullptr);
    }

    uitest::PageRig rig;
};

// ---- rows and captions ----

TEST_F (FilterRows, CaptionsRangesAndQOfEachClass)
{
    const struct
    {
        const char* className;
        // The order counts too: shelves first where the class has them, then the notches.
        // TwowayGen2 has 4 + 4 + 12 = 20 rows, TwowayGen1 has 4 + 2 + 2 = 8.
        std::vector<RowLook> rows;
    } classes[] = {
        { "TwowayGen2", join ({ kGen2Shelves, numbered ("Notch", 1, 4, 10, 21000, 6, "+"), numbered ("Notch", 5, 16, 10, 21000, 0) }) },
        { "WooferExtensionGen2", join ({ kGen2Shelves, numbered ("Notch", 1, 4, 10, 21000, 6, "+") }) },
        { "TwowayGen1", join ({ kGen1Shelves, numbered ("LF Notch", 1, 2, 10, 1000, 0), numbered ("HF Notch", 1, 2, 10, 21000, 0) }) },
        { "ThreewayGen1", join ({ kGen1Shelves, numbered ("LF Notch", 1, 4, 10, 1000, 0), numbered ("HF Notch", 1, 2, 10, 21000, 0) }) },
        { "SubwooferGen2", numbered ("Notch", 1, 20, 10, 120, 0) },
        { "TEMonitorGen1", numbered ("Notch", 1, 2, 20, 18000, 0) },
    };
    for (const auto& expected : classes)
    {
        SCOPED_TRACE (expected.className);
        const StandaloneDevice device (expected.className);
        const auto list = listOf (device);
        // Fatal, because the loop below indexes the rows by the expected count.
        ASSERT_EQ (list->rows().size(), expected.rows.size());
        for (size_t i = 0; i < expected.rows.size(); ++i)
        {
            const auto& want = expected.rows[i];
            auto& row = *list->rows()[i];
            SCOPED_TRACE (want.caption);
            EXPECT_EQ (row.caption().getText().toStdString(), want.caption);
            EXPECT_EQ (row.frequencyControl().getMinimum(), want.minFrequency);
            EXPECT_EQ (row.frequencyControl().getMaximum(), want.maxFrequency);
            EXPECT_EQ (row.gainControl().getMinimum(), -20.0);
            EXPECT_EQ (row.gainControl().getMaximum(), want.maxGain);
            EXPECT_EQ (row.qControl().isVisible(), want.showsQ);
            // The Q limits are set on hidden Q controls as well.
            EXPECT_EQ (row.qControl().getMinimum(), 0.1);
            EXPECT_EQ (row.qControl().getMaximum(), 20.0);
            for (auto* control : { &row.frequencyControl(), &row.gainControl(), &row.qControl() })
                EXPECT_DOUBLE_EQ (control->getInterval(), 0.1);
        }
    }
}

TEST_F (FilterRows, FirstGenerationListsItsHfNotchesLast)
{
    const StandaloneDevice device ("twowaygen1");   // class names are compared without regard to case
    const auto list = listOf (device);
    std::vector<int> ids;
    for (const auto& row : list->rows())
        ids.push_back (row->band().id);
    // Row order is not band order here. After the shelves 0 to 3 come bands 5 and 7 as the LF
    // notches, then bands 4 and 6 as the HF notches.
    EXPECT_EQ (ids, (std::vector<int> { 0, 1, 2, 3, 5, 7, 4, 6 }));
    EXPECT_EQ (captionsOf (*list)[4], "LF Notch 1");
}

TEST_F (FilterRows, DeviceRowIsBuiltAsAnIncDecRowWithTheBandsValues)
{
    const StandaloneDevice device ("TwowayGen2");
    FilterBand band;
    // Bands 0 to 3 are the shelves, so id 5 is the second notch and the caption becomes "Notch
    // 2+".
    band.id = 5;
    band.type = "NOTCH";
    band.frequency = 250.0;
    band.gain = -4.5;
    band.q = 2.5;
    // Owner and sample rate are filled in to show further down that the row does not take them
    // over.
    band.owner = "GROUP";
    band.sampleRate = 12000.0;
    FilterControlComponent row (rig.controller(), device.node, nullptr, band);

    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 650, 25));
    EXPECT_EQ (row.caption().getText(), "Notch 2+");
    EXPECT_FLOAT_EQ (row.caption().getFont().getHeight(), 15.0f);
    EXPECT_EQ (row.caption().getJustificationType(), juce::Justification::centredLeft);
    EXPECT_FALSE (row.caption().isEditableOnSingleClick() || row.caption().isEditableOnDoubleClick());
    EXPECT_EQ (row.caption().getBounds(), juce::Rectangle<int> (0, 0, 100, 25));

    const struct
    {
        juce::Slider* control;
        const char* tooltip;
        double value;
        // The controls are 150 wide with 20 between them: 100, then 100 + 150 + 20 = 270, then 270
        // + 150 + 20 = 440.
        int x;
    } controls[] = { { &row.frequencyControl(), "Filter frequency.", 250.0, 100 },
                     { &row.gainControl(), "Filter gain.", -4.5, 270 },
                     { &row.qControl(), "Filter Q-value.", 2.5, 440 } };
    for (const auto& expected : controls)
    {
        SCOPED_TRACE (expected.tooltip);
        auto& control = *expected.control;
        EXPECT_EQ (control.getSliderStyle(), juce::Slider::IncDecButtons);
        EXPECT_EQ (control.getTextBoxPosition(), juce::Slider::TextBoxLeft);
        EXPECT_EQ (control.getTextBoxWidth(), 80);
        EXPECT_TRUE (control.isTextBoxEditable());
        EXPECT_FALSE (control.isScrollWheelEnabled());
        EXPECT_EQ (control.getTooltip(), expected.tooltip);
        EXPECT_DOUBLE_EQ (control.getValue(), expected.value);
        EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (expected.x, 0, 150, 25));
    }

    // Only the five fields are copied; the rest is a new band's.
    const FilterBand fresh;
    EXPECT_EQ (row.band().id, 5);
    EXPECT_EQ (row.band().type, "NOTCH");
    EXPECT_EQ (row.band().frequency, 250.0);
    EXPECT_EQ (row.band().gain, -4.5);
    EXPECT_EQ (row.band().q, 2.5);
    EXPECT_EQ (row.band().owner, fresh.owner);
    EXPECT_EQ (row.band().sampleRate, fresh.sampleRate);
}

// ---- the list's layout ----

TEST_F (FilterRows, ListHeightFollowsItsRows)
{
    const struct
    {
        const char* className;
        // A header of 24 plus 35 for each row: 20 rows make 724 and 8 rows make 304. The two
        // classes without filter rows are left with the header.
        int height;
    } cases[] = { { "SubwooferGen2", 24 + 35 * 20 }, { "AesEbuDev", 24 }, { "UnKnowDevice", 24 }, { "TwowayGen1", 24 + 35 * 8 } };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.className);
        const StandaloneDevice device (expected.className);
        const auto list = listOf (device);
        EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (0, 0, 600, expected.height));
    }

    // A node without a model gets the header alone.
    const auto list = std::make_unique<FilterContainerComponent> (rig.controller(), std::make_shared<NodeRecord>(), nullptr);
    EXPECT_TRUE (list->rows().empty());
    EXPECT_EQ (list->getHeight(), 24);
}

TEST_F (FilterRows, HeaderAndRowsLayOutAndAreCutToTheWidth)
{
    const StandaloneDevice device ("TwowayGen1");
    const auto list = listOf (device);
    for (auto* header : { &list->frequencyHeader(), &list->gainHeader(), &list->qHeader() })
    {
        EXPECT_TRUE (header->isVisible());
        EXPECT_FLOAT_EQ (header->getFont().getHeight(), 15.0f);
        EXPECT_EQ (header->getJustificationType(), juce::Justification::centredLeft);
    }
    EXPECT_EQ (list->frequencyHeader().getText(), "Frequency (Hz)");
    EXPECT_EQ (list->gainHeader().getText(), "Gain (dB)");
    EXPECT_EQ (list->qHeader().getText(), "Q");

    const struct
    {
        // A header is 120 wide, cut at the list's right edge, and the next one starts 20 after its
        // end. At width 300 the gain header at 240 keeps 60, so Q starts at 240 + 60 + 20 = 320
        // with no width left. At 50 even the first start, normally 100, is pulled in to 50.
        int width;
        juce::Rectangle<int> frequency, gain, q;
    } widths[] = {
        { 600, { 100, 0, 120, 24 }, { 240, 0, 120, 24 }, { 380, 0, 120, 24 } },
        { 300, { 100, 0, 120, 24 }, { 240, 0, 60, 24 }, { 320, 0, 0, 24 } },
        { 50, { 50, 0, 0, 24 }, { 70, 0, 0, 24 }, { 90, 0, 0, 24 } },
    };
    for (const auto& expected : widths)
    {
        SCOPED_TRACE (expected.width);
        // The height of 10 does not last: the list sets its own from the number of rows, and just
        // the width is taken.
        list->setSize (expected.width, 10);
        EXPECT_EQ (list->getHeight(), 24 + 35 * 8);
        EXPECT_EQ (list->frequencyHeader().getBounds(), expected.frequency);
        EXPECT_EQ (list->gainHeader().getBounds(), expected.gain);
        EXPECT_EQ (list->qHeader().getBounds(), expected.q);
        // Rows are 25 high but 35 apart, which leaves a gap of 10 below each.
        for (size_t i = 0; i < list->rows().size(); ++i)
            EXPECT_EQ (list->rows()[i]->getBounds(), juce::Rectangle<int> (0, 24 + 35 * (int) i, expected.width, 25)) << i;
    }
}

TEST_F (FilterRows, ProfileListHasTwoBoostingShelvesAndNoQ)
{
    GroupRecord group;
    // Given a group instead of a node, the list becomes the narrower profile list: 400 wide and 24
    // + 2 * 35 = 94 high.
    const auto list = std::make_unique<FilterContainerComponent> (rig.controller(), &group);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (0, 0, 400, 24 + 2 * 35));
    EXPECT_FALSE (list->qHeader().isVisible());
    EXPECT_EQ (captionsOf (*list), (Strings { "Low Shelf 1+", "High Shelf 1+" }));
    for (const auto& row : list->rows())
    {
        EXPECT_EQ (row->frequencyControl().getMinimum(), 10.0);
        EXPECT_EQ (row->frequencyControl().getMaximum(), 21000.0);
        EXPECT_EQ (row->gainControl().getMaximum(), 3.0);   // the low shelf too
        EXPECT_FALSE (row->qControl().isVisible());
        EXPECT_TRUE (row->frequencyControl().getTooltip().isEmpty());
    }
}

// ---- outside the hosts ----

TEST_F (FilterRows, NodeWithoutModelChangesNothingAndKeepsSharedShelvesEnabled)
{
    StandaloneDevice device ("TwowayGen2");
    TestEditor editor;
    // The list is built while the model is still there; without one it would have no rows to edit.
    editor.hold (listOf (device));
    device.node->setModel (nullptr);   // the model went while the editor was open

    auto& lowShelf = *editor.list->rows()[0];
    // With no model to name, the host is not told of a change, although the control itself moved.
    lowShelf.gainControl().setValue (-3.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.changes, 0);
    // Painting must cope with the missing model as well, and must not disable the shared shelves
    // on its account.
    paintOnce (editor);
    EXPECT_TRUE (lowShelf.frequencyControl().isEnabled());
    EXPECT_TRUE (lowShelf.gainControl().isEnabled());
}

TEST_F (FilterRows, WheelOverAControlScrollsTheListAndKeepsTheValue)
{
    const StandaloneDevice device ("TwowayGen2");
    // On the window background, as the acoustic editor shows it.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        }
    } backdrop;
    juce::Viewport viewport;
    backdrop.setSize (600, 300);
    backdrop.addAndMakeVisible (viewport);
    viewport.setSize (600, 300);
    // The viewport becomes the owner of the list, hence release() together with true.
    viewport.setViewedComponent (listOf (device).release(), true);
    // 24 + 35 * 20 = 724 inside a window of 300, so there is something to scroll.
    ASSERT_EQ (viewport.getViewedComponent()->getHeight(), 724);

    auto& list = *dynamic_cast<FilterContainerComponent*> (viewport.getViewedComponent());
    auto& gain = list.rows()[2]->gainControl();
    const double before = gain.getValue();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (source, { 10.0f, 10.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &gain, &gain, now,
                                  { 10.0f, 10.0f }, now, 0, false);
    juce::MouseWheelDetails wheel {};
    // A negative delta means down, which raises the view position from 0.
    wheel.deltaY = -0.5f;
    // The row's controls have their wheel turned off, so the slider hands the event up through its
    // parents until the viewport scrolls. With the wheel on, scrolling the list would alter filter
    // values in passing.
    gain.mouseWheelMove (event, wheel);

    EXPECT_EQ (gain.getValue(), before);
    EXPECT_GT (viewport.getViewPositionY(), 0);

    // Back to the top, so that the picture shows the header and the first rows.
    viewport.setViewPosition (0, 0);
    EXPECT_TRUE (uitest::saveScreenshot (backdrop, "filter-list"));
}

// ---- on the simulated network ----

constexpr uint32_t kMonitor = 1001;   // V830A, TwowayGen2
constexpr uint32_t kWoofer = 1002;    // N920A, WooferExtensionGen2
constexpr uint32_t kPartner = 1003;   // V845B, ThreewayGen2
constexpr uint32_t kOutside = 1004;   // V830A, out of the group

class FilterRowsOnNetwork : public ::testing::Test
{
protected:
    void start (bool recordAll = false)
    {
        // The hook has to be in place before the rig starts the devices, so that their models are
        // recording ones.
        if (recordAll)
            recordingModels.emplace();
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, { { kMonitor, "V830A", 1, 0, true },
                                                                         { kWoofer, "N920A", 1, 1, true },
                                                                         { kPartner, "V845B", 1, 2, true },
                                                                         { kOutside, "V830A", 1, 3, false } }));
        ASSERT_NE (rig.controller().getActiveGroup(), nullptr);
    }

    // An unknown id is reported as a failure, but the null pointer still goes back to the caller.
    std::shared_ptr<NodeRecord> node (uint32_t id)
    {
        auto found = rig.controllerRig.node (id);
        EXPECT_NE (found, nullptr) << id;
        return found;
    }

    // The request frames each device received since the last clear, without the address, cut
    // to command, subcommand and band.
    Strings framesTo (uint32_t id)
    {
        const int address = node (id)->address();
        Strings frames;
        // The first byte of a request is the address. In the hex text it takes two digits and a
        // space, so 8 characters from position 3 on leave, for instance, "10 0E 04".
        for (const auto& request : rig.controllerRig.network().log())
            if (! request.plain.empty() && request.plain[0] == address)
                frames.push_back (request.plainHex().substr (3, 8));
        return frames;
    }

    void clearLog() { rig.controllerRig.network().clearLog(); }

    // A partner id of 0 stands for no partner and becomes a null node.
    std::unique_ptr<FilterContainerComponent> listFor (uint32_t id, uint32_t partner = 0)
    {
        return std::make_unique<FilterContainerComponent> (rig.controller(), node (id), partner != 0 ? node (partner) : nullptr);
    }

    FilterControlComponent& rowCaptioned (FilterContainerComponent& list, const juce::String& caption)
    {
        for (const auto& row : list.rows())
            if (row->caption().getText() == caption)
                return *row;
        // After reporting the failure the first row is returned, so that the reference is valid
        // and the test can go on. The list must have at least one row.
        ADD_FAILURE() << caption;
        return *list.rows().front();
    }

    // Declared before the rig, so the hook is destroyed after it.
    std::optional<RecordingModel::FactoryHook> recordingModels;
    uitest::PageRig rig;
};

TEST_F (FilterRowsOnNetwork, NotchQChangeSendsTheRowsFrequencyGainAndQ)
{
    start();
    TestEditor editor;
    editor.hold (listFor (kMonitor));
    auto& notch = rowCaptioned (*editor.list, "Notch 1+");
    // Frequency and gain are set silently, which leaves the Q change as the single edit that has
    // to carry all three values.
    notch.frequencyControl().setValue (315.0, juce::dontSendNotification);
    notch.gainControl().setValue (-6.5, juce::dontSendNotification);
    clearLog();

    notch.qControl().setValue (4.2, juce::sendNotificationSync);
    // One frame for the whole band instead of one for each value. The first notch follows the four
    // shelves, so its band byte is 04.
    EXPECT_EQ (framesTo (kMonitor), (Strings { "10 0E 04" }));
    EXPECT_EQ (editor.changes, 1);
    // What the device took is the peaking filter of the row's three values at its 48 kHz.
    const auto expected = sim::biquad::peaking (315.0, -6.5, 4.2, 48000.0);
    // Index 4 is the same band as byte 04 in the frame. Casting to a reference throws if the
    // simulated device is of another type.
    const auto& taken = dynamic_cast<sim::SimTwowayGen2&> (rig.controllerRig.device (kMonitor)).settings.bands[4];
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (taken[i], expected[i], 1e-5) << i;

    clearLog();
    // The second high shelf is the last of the four shelves, band 03. The change counter runs on
    // from 1 to 2.
    rowCaptioned (*editor.list, "High Shelf 2").gainControl().setValue (-2.0, juce::sendNotificationSync);
    EXPECT_EQ (framesTo (kMonitor), (Strings { "10 0E 03" }));
    EXPECT_EQ (editor.changes, 2);
}

TEST_F (FilterRowsOnNetwork, WooferExtensionRowsGoToThePartnerToo)
{
    start();
    TestEditor editor;
    editor.hold (listFor (kWoofer, kPartner));
    const struct
    {
        const char* caption;
        Strings unit;
        // The partner can number the same filter differently: "Notch 2+" is band 05 on the woofer
        // unit but hex 11, which is 17, on the partner, 12 further on. The first low shelf is 00
        // on both.
        Strings partner;
    } cases[] = { { "Notch 2+", { "10 0E 05" }, { "10 0E 11" } }, { "Low Shelf 1+", { "10 0E 00" }, { "10 0E 00" } } };
    int changes = 0;
    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.caption);
        clearLog();
        rowCaptioned (*editor.list, expected.caption).gainControl().setValue (-1.5, juce::sendNotificationSync);
        EXPECT_EQ (framesTo (kWoofer), expected.unit);
        EXPECT_EQ (framesTo (kPartner), expected.partner);
        // Two devices are written, yet the editor hears of a single change.
        EXPECT_EQ (editor.changes, ++changes);
    }
}

TEST_F (FilterRowsOnNetwork, RowOutsideAnyHostSendsNothing)
{
    start();
    // The list is given no parent, so its rows find no host and an edit stays in the control.
    const auto list = listFor (kMonitor);
    clearLog();
    rowCaptioned (*list, "Notch 1+").qControl().setValue (3.0, juce::sendNotificationSync);
    EXPECT_TRUE (framesTo (kMonitor).empty());
}

TEST_F (FilterRowsOnNetwork, SharedShelvesFollowTheProfilerPreset)
{
    start();
    TestEditor editor;
    editor.hold (listFor (kMonitor));
    // Rows 0 and 2 are the first low and first high shelf, the two shared with the profiler; row 1
    // is the second low shelf, which is not.
    auto& lowShelf = *editor.list->rows()[0];
    auto& highShelf = *editor.list->rows()[2];
    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        rig.controller().getActiveGroup()->setRoomResponse (2);   // sets the members' High Shelf 1
        float frequency = 150.0f, gain = 2.5f;
        // Written straight to the model, past the rows, so the controls can learn of it only by
        // painting.
        node (kMonitor)->model()->setLowShelf (0, &frequency, &gain, false);
    }
    // The notice stands where a shelf row has no Q control, right of the gain control.
    const auto noticeOf = [] (const FilterControlComponent& row) { return juce::Rectangle<int> (445, row.getY(), 140, 25); };
    // Each of these calls paints the whole editor and thereby refreshes the rows. The checks of
    // enabled state and values below rely on that.
    EXPECT_TRUE (drawsInside (editor, noticeOf (lowShelf)));
    EXPECT_TRUE (drawsInside (editor, noticeOf (highShelf)));
    // The second low shelf belongs to the device alone: it shows no notice and stays editable
    // under a preset.
    EXPECT_FALSE (drawsInside (editor, noticeOf (*editor.list->rows()[1])));
    for (auto* row : { &lowShelf, &highShelf })
    {
        EXPECT_FALSE (row->frequencyControl().isEnabled());
        EXPECT_FALSE (row->gainControl().isEnabled());
    }
    EXPECT_TRUE (editor.list->rows()[1]->gainControl().isEnabled());
    EXPECT_DOUBLE_EQ (lowShelf.frequencyControl().getValue(), 150.0);
    EXPECT_DOUBLE_EQ (lowShelf.gainControl().getValue(), 2.5);
    // These are the values that preset 2 put on the members' first high shelf.
    EXPECT_DOUBLE_EQ (highShelf.frequencyControl().getValue(), 6000.0);
    EXPECT_DOUBLE_EQ (highShelf.gainControl().getValue(), -4.0);

    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        rig.controller().getActiveGroup()->setRoomResponse (0);
    }
    // Has to come before the checks below, because this paint is what makes the rows see preset 0
    // and become editable again.
    EXPECT_FALSE (drawsInside (editor, noticeOf (lowShelf)));
    for (auto* row : { &lowShelf, &highShelf })
    {
        EXPECT_TRUE (row->frequencyControl().isEnabled());
        EXPECT_TRUE (row->gainControl().isEnabled());
    }
    EXPECT_DOUBLE_EQ (highShelf.gainControl().getValue(), 0.0);
}

TEST_F (FilterRowsOnNetwork, ProfileRowChangesItsProfilersGroupShelfOnItsMembers)
{
    start (true);
    auto& setup = rig.setup();
    GroupRecord* first = nullptr;
    GroupRecord* second = nullptr;
    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        first = setup.getActiveGroupRecord();
        // A new group becomes the active one, which is how its record is fetched on the next line.
        // Group 1 is then made active again.
        setup.addGroup();
        second = setup.getActiveGroupRecord();
        setup.activateGroup (1);
    }
    // Fatal, since with one and the same record the test could not tell which group an edit went
    // to.
    ASSERT_NE (first, second);
    FilterBand secondLow, secondHigh;
    // Kept for comparison, to show after the edit that the second group was left alone.
    second->shelves (secondLow, secondHigh);
    // Drops the calls made while starting and switching groups, so that the ones recorded from
    // here on come from the row.
    for (uint32_t id : { kMonitor, kWoofer, kPartner, kOutside })
        rig.controllerRig.recordedModel (id)->calls.clear();
    controllertest::CountingListener broadcasts;
    rig.controller().filterSettingsChanged.addChangeListener (&broadcasts);

    // Built from the second group, the rows act on the group their profiler names.
    TestProfiler profiler;
    profiler.named = first;
    auto list = std::make_unique<FilterContainerComponent> (rig.controller(), second);
    profiler.addAndMakeVisible (*list);
    auto& lowShelf = *list->rows()[0];
    // Silent, so that the gain change is the single edit and has to carry the new frequency as
    // well.
    lowShelf.frequencyControl().setValue (180.0, juce::dontSendNotification);
    lowShelf.gainControl().setValue (2.5, juce::sendNotificationSync);

    FilterBand low, high, afterLow, afterHigh;
    first->shelves (low, high);
    EXPECT_EQ (low.frequency, 180.0);
    EXPECT_EQ (low.gain, 2.5);
    // The row's own copy of the band is brought up to date along with the group.
    EXPECT_EQ (lowShelf.band().frequency, 180.0);
    second->shelves (afterLow, afterHigh);
    EXPECT_EQ (afterLow.frequency, secondLow.frequency);
    EXPECT_EQ (afterLow.gain, secondLow.gain);
    // The three devices in the group each get the shelf exactly once, with both new values; the
    // device outside gets none.
    for (uint32_t id : { kMonitor, kWoofer, kPartner })
        EXPECT_EQ (rig.controllerRig.recordedModel (id)->callsStartingWith ("setLowShelf"), (Strings { "setLowShelf(0,180,2.5,0)" })) << id;
    EXPECT_TRUE (rig.controllerRig.recordedModel (kOutside)->callsStartingWith ("setLowShelf").empty());
    // The order is part of the check: the preset turns to manual before the graph is updated.
    EXPECT_EQ (profiler.calls, (Strings { "selectManualPreset", "updateGraph" }));
    // JUCE posts change messages and merges those sent before delivery into one. Dispatching here
    // delivers it at once, so the count can be read without pumping.
    rig.controller().filterSettingsChanged.dispatchPendingMessages();
    EXPECT_EQ (broadcasts.count, 1);

    // The shelf changed elsewhere shows at the next paint.
    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        // The low shelf goes back as it was read, so that the high shelf alone changes.
        high.frequency = 7000.0;
        high.gain = -1.5;
        first->applyShelves (low, high);
    }
    // The profiler had no size until now, and a paint would have reached none of its rows. 400 by
    // 200 has room for the list of 400 by 94.
    profiler.setSize (400, 200);
    paintOnce (profiler);
    auto& highShelf = *list->rows()[1];
    EXPECT_DOUBLE_EQ (highShelf.frequencyControl().getValue(), 7000.0);
    EXPECT_DOUBLE_EQ (highShelf.gainControl().getValue(), -1.5);
    EXPECT_EQ (highShelf.band().gain, -1.5);
    // The controller outlives this local listener, which must be taken off before the test
    // returns.
    rig.controller().filterSettingsChanged.removeChangeListener (&broadcasts);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
