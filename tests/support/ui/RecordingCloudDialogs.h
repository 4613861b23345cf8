#pragma once

#include "ui/common/CloudDialogs.h"

#include <functional>
#include <memory>

namespace uitest
{
// Cloud dialog makers installed while the object lives: each call is counted, and the content
// comes from `login` / `userInfo` (by default an empty component named after the dialog), given
// the controller the opener handed over.
class RecordingCloudDialogs
{
public:
    RecordingCloudDialogs();
    ~RecordingCloudDialogs();

    RecordingCloudDialogs (const RecordingCloudDialogs&) = delete;
    RecordingCloudDialogs& operator= (const RecordingCloudDialogs&) = delete;

    uicommon::CloudDialogs::Maker login;
    uicommon::CloudDialogs::Maker userInfo;
    int loginsMade = 0;
    int userInfosMade = 0;
};
} // namespace uitest
