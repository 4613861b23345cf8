/*
 * Builds the main window around its content, restores its place on the screen and handles its
 * close button. The size and position travel through the application properties: closing writes
 * four keys, and the next construction reads them back. Closing does not destroy the window here;
 * it only calls the quit function given to the constructor.
 */
#include "AppGlobals.h"
#include "BinaryData.h"
#include "MainComponent.h"
#include "TAVv4Application.h"
#include "core/AppProperties.h"
#include "ui/common/DisplayInfo.h"
#include "ui/common/Prompts.h"

TAVv4Application::MainWindow::MainWindow (const juce::String& name, MainController& controller, std::function<void()> quit)
    : juce::DocumentWindow (name,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons, true),
      requestQuit (std::move (quit))
{
    setUsingNativeTitleBar (false);
    setIcon (juce::ImageCache::getFromMemory (BinaryData::icon64_png, BinaryData::icon64_pngSize));
    setTitleBarTextCentred (false);

    mainComponent = new MainComponent (controller, requestQuit);
    // The window now owns the content and takes its size from it. restoreBounds falls back on that
    // size, so it has to run after this line.
    setContentOwned (mainComponent, true);
    setResizable (true, true);

    restoreBounds();
    setVisible (true);
}

void TAVv4Application::MainWindow::restoreBounds()
{
    // A missing key, or no properties at all, yields the window's current value.
    auto stored = [] (const char* key, int current) {
        return appProperties != nullptr ? appProperties->getValue (key, juce::String (current)).getIntValue() : current;
    };
    int width = stored ("Window_Width", getWidth());
    int height = stored ("Window_Height", getHeight());
    const int x = stored ("Window_X", getX());
    const int y = stored ("Window_Y", getY());

    const auto& displays = uicommon::displayInfo();
    juce::Rectangle<int> area;
    for (const auto& userArea : displays.userAreas())
        area = area.isEmpty() ? userArea : area.getUnion (userArea);

    // If either side exceeds the combined area of the displays, both go back to the content's
    // size. A stored 2560 by 900 on a single 1920 by 1080 area drops the 900 too.
    if (area.getHeight() < height || area.getWidth() < width)
    {
        width = getWidth();
        height = getHeight();
    }

    // Only the top left corner is tested, with the edges counted as inside. With that same area, a
    // stored x of 2500 fails, and the window is centred on the main display at its current size,
    // not the stored one.
    if (x >= area.getX() && x <= area.getRight() && y >= area.getY() && y <= area.getBottom())
        setBounds (x, y, width, height);
    else
        setBounds (displays.mainUserArea().withSizeKeepingCentre (getWidth(), getHeight()));
}

void TAVv4Application::MainWindow::closeButtonPressed()
{
    auto* content = dynamic_cast<MainComponent*> (getContentComponent());
    const juce::Component* page = content != nullptr ? content->currentPage() : nullptr;
    // On the monitor control page the program closes without a question; with another page, or
    // none, the user must confirm. Answering No leaves before the bounds are saved.
    if (page == nullptr || page->getComponentID() != "MonitorController")
    {
        const bool close = uicommon::prompts().askQuestion (
            juce::MessageBoxIconType::QuestionIcon, TRANS ("Close TAV"),
            TRANS ("TAV application will be closed. Are you sure that you want to continue?"), TRANS ("Yes"), TRANS ("No"), this);
        if (! close)
            return;
    }

    if (appProperties != nullptr)
    {
        appProperties->setValue ("Window_Width", getWidth());
        appProperties->setValue ("Window_Height", getHeight());
        appProperties->setValue ("Window_X", getX());
        appProperties->setValue ("Window_Y", getY());
    }
    if (requestQuit)
        requestQuit();
}

void TAVv4Application::MainWindow::activeWindowStatusChanged()
{
    repaint();
}
