#include "MainComponent.h"

#include "AppGlobals.h"
#include "core/MainController.h"

MainComponent* mainComponent = nullptr;

MainComponent::MainComponent()
{
    setSize (900, 650);
    ShellHost::install (this);
}

MainComponent::~MainComponent()
{
    if (getMainComponent() == this)
        ShellHost::install (nullptr);
    if (mainComponent == this)
        mainComponent = nullptr;
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    (void) makeVersionText();
}

void MainComponent::resized()
{
    if (page != nullptr)
        page->setBounds (getLocalBounds());
}

void MainComponent::setContentComponent (juce::Component* newPage)
{
    std::unique_ptr<juce::Component> old = std::move (page);
    page.reset (newPage);
    old.reset();
    if (page != nullptr)
    {
        addAndMakeVisible (*page);
        resized();
    }
}

juce::Component* MainComponent::currentPage()
{
    return page.get();
}

juce::String MainComponent::makeVersionText()
{
    juce::String text = "TAV  " + juce::String (kAppVersion);
    juce::String setupName;
    if (mainController != nullptr)
    {
        if (mainController->cloudEnvironment != "prod")
            text << " (" << mainController->cloudEnvironment << ")";
        setupName = mainController->getCurrentSetupName();
    }
    text << " [ " << (setupName.isEmpty() ? juce::String ("New") : setupName) << " ]";

    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        if (window->getName() != text)
            window->setName (text);
    return text;
}
