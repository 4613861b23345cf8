#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GroupRecord;
class MainController;

// The summary of the active group preset in a read-only box the user can copy from, and the
// editor of the group's description, which Save writes to the setup file.
class GroupPresetInfo : public juce::Component,
                        public juce::Button::Listener
{
public:
    explicit GroupPresetInfo (MainController& controller);
    ~GroupPresetInfo() override;

    // Writes the active group's summary into the summary box and remembers the group.
    void buildSummary();

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void buttonClicked (juce::Button* button) override;

private:
    void startEditing();
    void saveDescription();
    void showViewing();

    MainController& controller;
    GroupRecord* summarisedGroup = nullptr;   // not owned: the active group when last built

    juce::TextEditor summaryBox;
    juce::TextButton closeButton;
    juce::Label heading;
    juce::TextEditor descriptionEditor;
    juce::TextButton editButton;
    juce::TextButton cancelButton;
};
