#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The three rows of cloud backups that the open and replace dialogs offer: a name, a toggle of
// radio group 1 and a separator line above each. Filled once from the stored listing reply.
class CloudSetupRows
{
public:
    static constexpr int kRowCount = 3;
    static constexpr const char* kNoneSelected = "SetupNotSelected";

    // Where the rows go: x and width of each kind, y per row.
    struct Placement
    {
        int labelX, labelWidth, toggleX;
        std::array<int, kRowCount> rowY;
        std::array<int, kRowCount> separatorX, separatorY;
        int separatorWidth;
    };

    // Adds the controls to `owner`, which hears the row names' mouse clicks.
    CloudSetupRows (juce::Component& owner, const juce::StringArray& placeholderNames);

    // Empties and hides every row; then each of the first three "setups" entries of the reply
    // that is an object with a text "file" shows that text in its row. Separator 1 always shows.
    void fill (const juce::String& listingReply);
    void place (const Placement& placement);

    // The name of the first row whose toggle is on; kNoneSelected when none is.
    [[nodiscard]] juce::String selectedName() const;
    // Turns on, without a notification, the toggle of the row whose name `clicked` is.
    void selectRowNamed (const juce::Component* clicked);

    std::array<juce::Label, kRowCount> names;
    std::array<juce::ToggleButton, kRowCount> toggles;
    std::array<juce::Label, kRowCount> separators;
};
