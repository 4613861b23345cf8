/*
 * Checks and runs firmware updates for a node. Traits of the node's class name select one of two
 * updater kinds. The state check creates the matching updater on first use and keeps it in the
 * record, and an update then drives that same object on the calling thread. A node whose class has
 * neither trait, or that gets no updater, yields -1 from the check and false from the update.
 */
#include "NodeRecord.h"

#include "devices/ModelCatalogue.h"

namespace
{
enum class UpdaterKind
{
    None,
    Gen1,
    Gen2
};

// The first-generation trait is tested first, so it wins for a class that carries both.
UpdaterKind updaterFor (const juce::String& className)
{
    if (ModelCatalogue::hasTrait (className, ModelCatalogue::ClassTrait::Gen1Firmware))
        return UpdaterKind::Gen1;
    if (ModelCatalogue::hasTrait (className, ModelCatalogue::ClassTrait::Gen2Firmware))
        return UpdaterKind::Gen2;
    return UpdaterKind::None;
}

// Records copy this pointer when they are constructed, so a later install reaches existing records
// only through setFirmwareUpdaterFactory.
FirmwareUpdaterFactory* installedFactory = nullptr;
} // namespace

FirmwareUpdaterFactory* FirmwareUpdaterFactory::installed()
{
    return installedFactory;
}

void FirmwareUpdaterFactory::install (FirmwareUpdaterFactory* factory)
{
    installedFactory = factory;
}

Gen1UpdaterSeam* NodeRecord::gen1Updater()
{
    // A factory that returns null leaves the member null, so the next call asks it again.
    if (updaterGen1_ == nullptr && updaterFactory != nullptr)
        updaterGen1_ = updaterFactory->createGen1();
    return updaterGen1_.get();
}

Gen2UpdaterSeam* NodeRecord::gen2Updater()
{
    if (updaterGen2_ == nullptr && updaterFactory != nullptr)
        updaterGen2_ = updaterFactory->createGen2();
    return updaterGen2_.get();
}

int NodeRecord::getFirmwareUpdateState (juce::String& statusText)
{
    switch (updaterFor (className()))
    {
        case UpdaterKind::Gen1:
            if (auto* updater = gen1Updater())
                return updater->getUpdateState (versionText_.get(), statusText);
            break;
        case UpdaterKind::Gen2:
            if (auto* updater = gen2Updater())
                return updater->getUpdateState (versionText_.get(), statusText);
            break;
        case UpdaterKind::None:
            break;
    }
    return -1;
}

bool NodeRecord::updateFirmware (platform::ProgressReporter* window)
{
    juce::String statusText;
    // Called for its side effect: it creates the updater that the switch below takes straight from
    // the member. The returned state is not a condition for updating.
    getFirmwareUpdateState (statusText);

    // Without an address every exchange of the update would go unanswered.
    if (address_ == 0)
        return false;

    switch (updaterFor (className()))
    {
        case UpdaterKind::Gen1:
            if (auto* updater = updaterGen1_.get())
                return flashGen1 (*updater, window);
            break;
        case UpdaterKind::Gen2:
            if (auto* updater = updaterGen2_.get())
                return uploadGen2 (*updater, window);
            break;
        case UpdaterKind::None:
            break;
    }
    return false;
}

bool NodeRecord::flashGen1 (Gen1UpdaterSeam& updater, platform::ProgressReporter* window)
{
    juce::String imageName ("Not available");
    // When no image matches, the name set above stays and is what openImageStream gets.
    updater.lookupGen1FirmwareImage (versionText_.get(), imageName);

    updater.setEngine (engine_);
    updater.setWindow (window);
    updater.setNode (this);
    updater.clearFailed();
    updater.fillStoredSettings();
    if (! updater.openImageStream (imageName) || ! updater.loadImage())
        return false;

    // A text listed for this unique id takes precedence over the record's own serial number.
    const auto listed = unitLists->gen1FlashSerialTexts.find (uniqueId_);
    updater.setSerialText (listed != unitLists->gen1FlashSerialTexts.end() ? listed->second : serialNumber_.get());
    updater.run();
    return ! updater.hasFailed();
}

bool NodeRecord::uploadGen2 (Gen2UpdaterSeam& updater, platform::ProgressReporter* window)
{
    juce::String imageName ("Not available");
    (void) updater.lookupImage (versionText_.get(), imageName);   // no image found: the name stays as set

    // Preparing a busy updater would replace the stream of the upload that is running.
    if (updater.isBusy())
        return false;
    // The updater keeps a pointer to this member, so the record must outlive the upload.
    if (! updater.prepare (&address_, imageName, engine_.load(), window))
        return false;
    // Start refuses only while busy (checked above); the outcome is the updater's own.
    return updater.start() && ! updater.hasFailed();
}
