/*
 * Builds the help window from a close button, a hint text and a column of topic buttons. The
 * constructor sets up every child first and sets the size last, which triggers the first layout in
 * resized. Clicks arrive in buttonClicked, which does nothing with them.
 */
#include "HelpComponent.h"

namespace
{
constexpr int kTopicRadioGroup = 1;

// The constructor reads one name per topic button by index, so this table needs at least as many
// entries as topicButtons. The English names double as translation keys.
const char* const kTopicNames[] { "Placement", "Cabling", "Layout", "Group", "FitOra", "Syncora", "ZudovaVuz" };

const char* const kStoreHint =
    "Store the current group acoustic settings to the memories of the RUX monitors and subwoofers. Set optional "
    "settings, like ZPS Power Saving, before storing . Stored settings will be activated when the RUX monitors and "
    "subwoofers have the Stored Switch in the ON position (if available on back panel), and are powered up without "
    "TAV.";
} // namespace

HelpComponent::HelpComponent()
{
    setName ("TAV Help");
    closeButton.setButtonText (TRANS ("Close"));
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    storeHintLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    storeHintLabel.setJustificationType (juce::Justification::topLeft);
    storeHintLabel.setEditable (false, false, false);
    storeHintLabel.setText (TRANS (kStoreHint), juce::dontSendNotification);
    addAndMakeVisible (storeHintLabel);

    for (size_t i = 0; i < topicButtons.size(); ++i)
    {
        auto& button = topicButtons[i];
        button.setButtonText (TRANS (kTopicNames[i]));
        button.setClickingTogglesState (true);
        // The shared group id makes switching one topic on switch the others off, which works only
        // among children of the same parent.
        button.setRadioGroupId (kTopicRadioGroup);
        button.addListener (this);
        addAndMakeVisible (button);
    }
    setSize (800, 600);
}

HelpComponent::~HelpComponent() = default;

void HelpComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void HelpComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    closeButton.setBounds (w - 155, h - 88, 150, 32);
    storeHintLabel.setBounds (184, h - 568, 640, 72);
    // Positions count from the right and bottom edges: at 800 by 600 the column starts at x 0 and
    // y 32.
    topicButtons[0].setBounds (w - 800, h - 568, 150, 32);
    topicButtons[1].setBounds (w - 800, h - 512, 150, 32);
    // These four sit 56 apart, at y 176, 232, 288 and 344 for a height of 600.
    for (int i = 0; i < 4; ++i)
        topicButtons[(size_t) (2 + i)].setBounds (w - 800, h - 424 + 56 * i, 150, 32);
    topicButtons[6].setBounds (w - 800, h - 192, 150, 32);
}

void HelpComponent::buttonClicked (juce::Button*)
{
    // The window closes through its own close button; the topics have no pages.
}
