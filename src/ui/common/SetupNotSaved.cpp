#include "SetupNotSaved.h"

#include "Prompts.h"

namespace uicommon
{
void showSetupNotSavedBox (juce::Component* associatedComponent)
{
    prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"), TRANS ("The setup could not be saved."),
                              associatedComponent);
}
} // namespace uicommon
