#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

class MainController;

namespace platform
{
class HttpCancelToken;
}

// The About box: the program's picture and one line with the running version and whether the
// cloud knows a newer one. The cloud is asked on a worker of the box, so opening it never waits;
// the line shows the version alone until the answer comes.
class TAVAbout : public juce::Component
{
public:
    explicit TAVAbout (MainController& controller);
    // Cancels a request still running and waits for the worker.
    ~TAVAbout() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Label& getVersionLabel() const { return versionLabel; }

private:
    void showState (const juce::String& state);

    juce::Label versionLabel;
    std::unique_ptr<juce::Drawable> logo;
    std::shared_ptr<platform::HttpCancelToken> cancel;
    std::thread worker;
};
