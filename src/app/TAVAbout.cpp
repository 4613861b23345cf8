/*
 * Shows the program's picture with a version line and completes that line once a worker has asked
 * the cloud. The worker does not touch the label: it posts its answer to the message thread, where
 * a safe pointer drops it if the box has gone. The destructor joins the worker, so the controller
 * must outlive the box.
 */
#include "TAVAbout.h"

#include "BinaryData.h"
#include "cloud/Utils.h"
#include "platform/HttpClient.h"

namespace
{
// Two questions: a newer version on the first, else "not newer" confirmed by the second.
juce::String versionState (MainController& controller, const std::shared_ptr<platform::HttpCancelToken>& cancel)
{
    using State = Utils::LatestVersionState;
    if (Utils::latestVersionState (controller, cancel) == State::newer)
        return "(Update available)";
    // A tripped token spares the second request; the empty text tells the worker to post nothing.
    if (cancel->tripped())
        return {};
    if (Utils::latestVersionState (controller, cancel) == State::notNewer)
        return "(Up-to-date)";
    return "(No cloud connection)";
}
} // namespace

TAVAbout::TAVAbout (MainController& controller) : cancel (std::make_shared<platform::HttpCancelToken>())
{
    setName ("About TAV");
    versionLabel.setFont (juce::Font (12.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    versionLabel.setText (Utils::kRunningVersion, juce::dontSendNotification);
    addAndMakeVisible (versionLabel);
    setSize (484, 435);

    worker = std::thread ([&controller, token = cancel, box = juce::Component::SafePointer<TAVAbout> (this)] {
        const juce::String state = versionState (controller, token);
        if (state.isEmpty() || token->tripped())
            return;
        juce::MessageManager::callAsync ([box, state] {
            if (box != nullptr)
                box->showState (state);
        });
    });
}

TAVAbout::~TAVAbout()
{
    // Tripped before the join, so closing the box does not wait for a request to run its full
    // course.
    cancel->trip();
    if (worker.joinable())
        worker.join();
}

void TAVAbout::showState (const juce::String& state)
{
    // The state text is itself the translation key, and TRANS returns it unchanged when the
    // language has no entry.
    versionLabel.setText (juce::String (Utils::kRunningVersion) + " " + TRANS (state), juce::dontSendNotification);
}

void TAVAbout::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    logo = juce::Drawable::createFromImageData (BinaryData::plashscreen5_png, BinaryData::plashscreen5_pngSize);
    if (logo == nullptr)
        return;
    const auto picture = logo->getDrawableBounds();
    // Half of the space left over goes on each side: in a box 484 wide, a picture 400 wide starts
    // at 42.
    logo->drawAt (g, (float) juce::roundToInt (((float) getWidth() - picture.getWidth()) / 2.0f),
                  (float) juce::roundToInt (((float) getHeight() - picture.getHeight()) / 2.0f), 1.0f);
}

void TAVAbout::resized()
{
    versionLabel.setBounds (0, 224, getWidth(), 24);
}
