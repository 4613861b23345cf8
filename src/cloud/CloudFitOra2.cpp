#include "CloudFitOra2.h"

CloudFitOra2::CloudFitOra2 (CloudFitOra2Owner* ownerWindow, MainController& mainController)
    : CloudSessionJob (cloud::fitOra2ClientValues(), mainController),
      owner (ownerWindow)
{
    if (owner == nullptr)
        return;
    onProgressFetched = [this] { owner->updateProgressFromStatusFile(); };
    onTransfer = [this] (int64_t done, int64_t total) { owner->transferProgress (done, total); };
}
