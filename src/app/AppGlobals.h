#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;
class MainController;

// The program-wide objects the application creates at start-up and deletes at shut-down.
extern MainController* mainController;
extern juce::FileLogger* fileLogger;
extern juce::String logFilePath;
extern MainComponent* mainComponent;
// Set while command 20 keeps the main window hidden.
extern bool uiHidden;

inline constexpr const char* kAppName = "TAVv5";
inline constexpr const char* kAppVersion = "5.1.1";
