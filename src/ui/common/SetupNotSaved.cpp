/*
 * Shows one fixed warning box through prompts(), either waiting for the user or returning at once;
 * both forms share the two texts below, which go through TRANS at each call.
 */
#include "SetupNotSaved.h"

#include "Prompts.h"

namespace uicommon
{
namespace
{
const char* const kSetupNotSavedTitle = "Error";
const char* const kSetupNotSavedText = "The setup could not be saved.";
} // namespace

void showSetupNotSavedBox (juce::Component* associatedComponent)
{
    prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS (kSetupNotSavedTitle),
                              TRANS (kSetupNotSavedText), associatedComponent);
}

void showSetupNotSavedBoxAsync()
{
    prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS (kSetupNotSavedTitle),
                                   TRANS (kSetupNotSavedText), nullptr);
}
} // namespace uicommon
