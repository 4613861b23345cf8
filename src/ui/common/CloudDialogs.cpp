/*
 * Keeps one set of dialog makers, empty until the first install; each install replaces both makers
 * together.
 */
#include "CloudDialogs.h"

namespace uicommon
{
namespace
{
CloudDialogs& installedDialogs()   // message thread only
{
    static CloudDialogs dialogs;
    return dialogs;
}
} // namespace

void installCloudDialogs (CloudDialogs dialogs)
{
    installedDialogs() = std::move (dialogs);
}

const CloudDialogs& cloudDialogs()
{
    return installedDialogs();
}
} // namespace uicommon
