/*
 * Wraps the test panel and a Close button as the content of a tool window, and makes that content
 * for a node named by the maker arguments. Closing deletes the parent window, which takes this
 * component and its panel along, and the panel's destructor then resets the device.
 */
#include "TestControlsComponent.h"

#include "DeviceSettingsDialogs.h"
#include "SettingsDialogFrame.h"

namespace
{
constexpr int kTestWindowWidth = 400, kTestWindowHeight = 300;
constexpr float kTestPanelShare = 0.8f;
constexpr int kTestCloseWidth = 150, kTestCloseHeight = 32, kTestCloseInset = 10;
} // namespace

TestControlsComponent::TestControlsComponent (MainController& controller, std::shared_ptr<NodeRecord> node)
    : container (controller, std::move (node))
{
    close.setButtonText (TRANS ("Close"));
    close.setTooltip (TRANS ("Close."));
    close.addListener (this);
    addAndMakeVisible (container);
    addAndMakeVisible (close);
    // Comes last because it runs resized(), which places both children.
    setSize (kTestWindowWidth, kTestWindowHeight);
}

void TestControlsComponent::buttonClicked (juce::Button* button)
{
    if (button != &close)
        return;
    // The tool window owns this content: deleting it ends the panel too.
    delete getParentComponent();
}

void TestControlsComponent::paint (juce::Graphics& g)
{
    settingsframe::paintBackground (*this, g);
}

void TestControlsComponent::resized()
{
    // At 300 high the panel gets 240, slightly less than the 244 it chose for itself; its lowest
    // control ends at 188 and still fits.
    container.setBounds (0, 0, getWidth(), juce::roundToInt (kTestPanelShare * (float) getHeight()));
    close.setBounds (getWidth() - kTestCloseWidth - kTestCloseInset, getHeight() - kTestCloseHeight - kTestCloseInset,
                     kTestCloseWidth, kTestCloseHeight);
}

namespace devicesettings
{
std::unique_ptr<juce::Component> makeTestControls (MainController& controller, const uicommon::MakerArguments& arguments)
{
    auto node = sharedNodeOf (controller, arguments);
    if (node == nullptr)
        return nullptr;
    return std::make_unique<TestControlsComponent> (controller, std::move (node));
}
} // namespace devicesettings
