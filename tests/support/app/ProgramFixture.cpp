#include "ProgramFixture.h"

#include "app/AppGlobals.h"
#include "app/TAVv4Application.h"
#include "core/MainController.h"
#include "ui/common/ShellHost.h"

namespace apptest
{
ProgramFixture::ProgramFixture() = default;

ProgramFixture::~ProgramFixture()
{
    stopProgram();
}

bool ProgramFixture::startProgram (const juce::String& commandLine)
{
    stopProgram();
    application = std::make_unique<TAVv4Application>();
    application->initialise (commandLine);
    const bool up = application->getMainWindow() != nullptr && mainContent() != nullptr;
    EXPECT_TRUE (up) << "the program did not show its main window for: " << commandLine;
    return up;
}

void ProgramFixture::stopProgram()
{
    if (application == nullptr)
        return;
    application->shutdown();
    application.reset();
}

juce::Component* ProgramFixture::mainContent() const
{
    if (application == nullptr || application->getMainWindow() == nullptr)
        return nullptr;
    return application->getMainWindow()->getContentComponent();
}

juce::Component* ProgramFixture::currentPage() const
{
    auto* host = getMainComponent();
    return host != nullptr ? host->currentPage() : nullptr;
}

juce::File ProgramFixture::setupFilesFolder() const
{
    return mainController != nullptr ? juce::File (mainController->getSetupFilesFolder()) : juce::File();
}
} // namespace apptest
