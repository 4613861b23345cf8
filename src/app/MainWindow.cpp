#include "AppGlobals.h"
#include "BinaryData.h"
#include "MainComponent.h"
#include "TAVv4Application.h"
#include "core/AppProperties.h"

TAVv4Application::MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (false);
    setIcon (juce::ImageCache::getFromMemory (BinaryData::icon64_png, BinaryData::icon64_pngSize));
    setTitleBarTextCentred (false);

    mainComponent = new MainComponent();
    setContentOwned (mainComponent, true);
    setResizable (true, true);

    restoreBounds();
    setVisible (true);
}

void TAVv4Application::MainWindow::restoreBounds()
{
    auto stored = [this] (const char* key, int current) {
        return appProperties != nullptr ? appProperties->getValue (key, juce::String (current)).getIntValue() : current;
    };
    int width = stored ("Window_Width", getWidth());
    int height = stored ("Window_Height", getHeight());
    const int x = stored ("Window_X", getX());
    const int y = stored ("Window_Y", getY());

    const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    if (area.getHeight() < height || area.getWidth() < width)
    {
        width = getWidth();
        height = getHeight();
    }

    if (x >= area.getX() && x <= area.getRight() && y >= area.getY() && y <= area.getBottom())
        setBounds (x, y, width, height);
    else
        centreWithSize (getWidth(), getHeight());
}

// The page's question before closing comes with the pages; the bounds are kept and the
// program quits.
void TAVv4Application::MainWindow::closeButtonPressed()
{
    if (appProperties != nullptr)
    {
        appProperties->setValue ("Window_Width", getWidth());
        appProperties->setValue ("Window_Height", getHeight());
        appProperties->setValue ("Window_X", getX());
        appProperties->setValue ("Window_Y", getY());
    }
    juce::JUCEApplicationBase::getInstance()->systemRequestedQuit();
}

void TAVv4Application::MainWindow::activeWindowStatusChanged()
{
    repaint();
}
