/*
 * Turns a panel of toggles and one slider into operating-mode calls on a node's model. The
 * controls themselves are the only state: a click or a slider move leads through the listener
 * callbacks to applyTestSignal, which reads them all afresh and passes one complete mode. The
 * constructor sets the starting values before it registers as a listener, and the destructor
 * passes the neutral mode. The model is looked up again under the node-list lock for each call, so
 * no pointer to it is kept once the lock is released.
 */
#include "TestControlContainer.h"

#include "SettingsDialogFrame.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <cmath>
#include <mutex>

namespace
{
constexpr int kTestPanelWidth = 400, kTestPanelHeight = 244;
constexpr int kTestSignalRadioGroup = 1;
constexpr double kLowestToneHz = 20.0, kHighestToneHz = 15000.0;
// The frequency argument of the neutral operating mode; no device plays it.
constexpr int kNeutralToneHz = 85;

// Which driver toggles a class uses: enabled, or (for a woofer extension) the tweeter hidden
// and the other two renamed for its front and rear woofers.
struct DriverToggleUse
{
    // The return lists in driverToggleUseFor fill these by position, so their order matters; a
    // shorter list leaves the rest false.
    bool tweeter = false, middle = false, woofer = false;
    bool wooferExtension = false;
};

// Matches the class name exactly. A class not listed here gets {} and so three disabled toggles,
// while a subwoofer class gives { false, false, true } and leaves only the woofer toggle usable.
DriverToggleUse driverToggleUseFor (const juce::String& className)
{
    using M = ModelCatalogue;
    if (className == M::kTwowayGen2 || className == M::kTwowayGen1)
        return { true, false, true };
    if (className == M::kThreewayGen2 || className == M::kThreewayGen1 || className == M::kThreewayGen1_1)
        return { true, true, true };
    if (className == M::kSubwooferGen2 || className == M::kSubwooferGen1 || className == M::kTESubwooferGen1)
        return { false, false, true };
    if (className == M::kWooferExtensionGen2)
        return { false, true, true, true };
    return {};
}
} // namespace

TestControlContainer::TestControlContainer (MainController& controllerToUse, std::shared_ptr<NodeRecord> nodeToTest)
    : controller (controllerToUse), node (std::move (nodeToTest))
{
    // The parameter has been moved from by now; only the member holds the node.
    jassert (node != nullptr);
    settingsframe::setUpCaption (c.signalsCaption, "Test Signals:");
    settingsframe::setUpToggle (c.off, "Off", "Turn the test signal generator OFF.");
    settingsframe::setUpToggle (c.pink, "Pink (500-2000 Hz)", "Turn the band limited pink noise ON.");
    settingsframe::setUpToggle (c.sine, "Sine Tone", "Turn tone generator ON at the selected frequency.");
    for (juce::ToggleButton* signal : { &c.off, &c.pink, &c.sine })
        signal->setRadioGroupId (kTestSignalRadioGroup);
    // Set silently and before the listeners are added below, so opening the panel passes no mode
    // to the model.
    c.off.setToggleState (true, juce::dontSendNotification);

    c.frequency.setSliderStyle (juce::Slider::LinearHorizontal);
    c.frequency.setTextBoxStyle (juce::Slider::TextBoxAbove, false, 80, 20);
    c.frequency.setRange (kLowestToneHz, kHighestToneHz, 1.0);
    c.frequency.setValue (kLowestToneHz, juce::dontSendNotification);

    settingsframe::setUpCaption (c.driversCaption, "Driver Mute:");
    settingsframe::setUpToggle (c.tweeter, "Tweeter", "Mute tweeter driver.");
    settingsframe::setUpToggle (c.middle, "Middle", "Mute mid frequency driver.");
    settingsframe::setUpToggle (c.woofer, "Woofer", "Mute woofer driver.");

    for (juce::Component* child : std::initializer_list<juce::Component*> { &c.signalsCaption, &c.off, &c.pink, &c.sine,
                                                                             &c.frequency, &c.driversCaption, &c.tweeter,
                                                                             &c.middle, &c.woofer })
        addAndMakeVisible (child);
    for (juce::Button* toggle : { &c.off, &c.pink, &c.sine, &c.tweeter, &c.middle, &c.woofer })
    {
        // A click flips the toggle (a signal toggle only ever turns on); the framework then tells.
        toggle->setClickingTogglesState (true);
        toggle->addListener (this);
    }
    c.frequency.addListener (this);
    // Runs resized(), which places the children set up above.
    setSize (kTestPanelWidth, kTestPanelHeight);
    updateDriverControls();
}

TestControlContainer::~TestControlContainer()
{
    // Members are destroyed only after this body, so the node is still held while the neutral mode
    // is passed on.
    sendNeutralOperatingMode();
}

void TestControlContainer::updateDriverControls()
{
    juce::String className;
    {
        // The lock covers only the copying of the class name; the controls are changed after it is
        // released.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        className = node->className();
    }
    const auto use = driverToggleUseFor (className);
    c.tweeter.setEnabled (use.tweeter);
    c.middle.setEnabled (use.middle);
    c.woofer.setEnabled (use.woofer);
    if (! use.wooferExtension)
        return;
    // Only the captions and tooltips of the other two change. They keep their arguments in the
    // mode call, so the front woofer's mute is passed as the middle driver's and the rear one's as
    // the woofer's.
    c.tweeter.setVisible (false);
    settingsframe::setUpToggle (c.middle, "Front Woofer", "Mute front woofer driver.");
    settingsframe::setUpToggle (c.woofer, "Rear Woofer", "Mute rear woofer driver.");
}

// Off has no argument of its own: while it is on, pink and sine are both false. The driver mutes
// are passed in the reverse of the panel's order, woofer, middle, tweeter, and the frequency goes
// along even when no tone is selected.
void TestControlContainer::applyTestSignal()
{
    const double sliderHz = c.frequency.getValue();
    // Casting NaN or infinity to int is undefined, so such a value becomes 20 Hz. Others are
    // clamped before the cast drops the fraction: 440.7 gives 440 and 16000.0 gives 15000.
    const int toneHz = std::isfinite (sliderHz) ? (int) juce::jlimit (kLowestToneHz, kHighestToneHz, sliderHz) : (int) kLowestToneHz;
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    DeviceModel* model = node->model();
    if (model == nullptr)
        return;
    // A device that does not acknowledge is not asked again.
    (void) model->setOperatingMode (false, c.pink.getToggleState(), false, c.sine.getToggleState(), false, false,
                                    c.woofer.getToggleState(), c.middle.getToggleState(), c.tweeter.getToggleState(), 0,
                                    toneHz);
}

// Ignores the controls and passes false for both signals and all three mutes, so a driver muted in
// the panel does not stay muted after it closes.
void TestControlContainer::sendNeutralOperatingMode()
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    if (DeviceModel* model = node->model())
        (void) model->setOperatingMode (false, false, false, false, false, false, false, false, false, 0, kNeutralToneHz);
}

void TestControlContainer::buttonClicked (juce::Button* button)
{
    // A click on a signal toggle first tells the toggle it switches off, then the clicked one:
    // each sends the state as it stands then, so the device leaves the old signal first.
    for (const juce::Button* toggle : { &c.off, &c.pink, &c.sine, &c.tweeter, &c.middle, &c.woofer })
        if (button == toggle)
            applyTestSignal();
}

void TestControlContainer::sliderValueChanged (juce::Slider* slider)
{
    // Not limited to the sine tone: with Off or Pink selected, a move passes the same mode again
    // with a new frequency.
    if (slider == &c.frequency)
        applyTestSignal();
}

void TestControlContainer::paint (juce::Graphics& g)
{
    settingsframe::paintBackground (*this, g);
}

void TestControlContainer::resized()
{
    // Both columns share the row positions 44, 74 and 104. The slider starts at 44 + 90 + 6 = 140
    // and ends at 188, inside the panel's height.
    constexpr int kLeftColumnX = 16, kRightColumnX = 216, kColumnWidth = 170, kButtonHeight = 24, kFirstRowY = 44;
    c.signalsCaption.setBounds (kLeftColumnX, 12, kColumnWidth, kButtonHeight);
    c.driversCaption.setBounds (kRightColumnX, 12, kColumnWidth, kButtonHeight);
    juce::ToggleButton* const signals[] { &c.off, &c.pink, &c.sine };
    juce::ToggleButton* const drivers[] { &c.tweeter, &c.middle, &c.woofer };
    for (int row = 0; row < 3; ++row)
    {
        signals[row]->setBounds (kLeftColumnX, kFirstRowY + row * 30, kColumnWidth, kButtonHeight);
        drivers[row]->setBounds (kRightColumnX, kFirstRowY + row * 30, kColumnWidth, kButtonHeight);
    }
    c.frequency.setBounds (kLeftColumnX, kFirstRowY + 3 * 30 + 6, kColumnWidth, 48);
}
