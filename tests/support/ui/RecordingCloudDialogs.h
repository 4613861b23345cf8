#pragma once

#include "ui/common/CloudDialogs.h"

#include <functional>
#include <memory>

namespace uitest
{
// Cloud dialog makers installed while the object lives: each call is counted, and the content
// comes from `login` / `userInfo` (by default an empty component named after the dialog).
class RecordingCloudDialogs
{
public:
    RecordingCloudDialogs();
    ~RecordingCloudDialogs();

    RecordingCloudDialogs (const RecordingCloudDialogs&) = delete;
    RecordingCloudDialogs& operator= (const RecordingCloudDialogs&) = delete;

    std::function<std::unique_ptr<juce::Component>()> login;
    std::function<std::unique_ptr<juce::Component>()> userInfo;
    int loginsMade = 0;
    int userInfosMade = 0;
};
} // namespace uitest
