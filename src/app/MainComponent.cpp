#include "MainComponent.h"

#include "AppGlobals.h"
#include "core/MainController.h"

MainComponent* mainComponent = nullptr;

MainComponent* getMainComponent()
{
    return mainComponent;
}

MainComponent::MainComponent()
{
    setSize (900, 650);
}

MainComponent::~MainComponent()
{
    if (mainComponent == this)
        mainComponent = nullptr;
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    (void) makeVersionText();
}

juce::String makeVersionText()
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

    if (mainComponent != nullptr)
        if (auto* window = mainComponent->getTopLevelComponent(); window != nullptr && window != mainComponent)
            if (window->getName() != text)
                window->setName (text);
    return text;
}
