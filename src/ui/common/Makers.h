#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Adapter;
class MainController;
class NodeRecord;

namespace uicommon
{
// The pages and window contents one subsystem opens of another. Each is made by a maker that
// the application registers at start, so a page never depends on the folder of the page it
// opens; the maker hands the controller (and node, tile or adapter) to the constructor.
enum class PageKind
{
    layout,   // with MakerArguments::editMode
    group,
    monitorControlPanel,
    calibration,
    syncora,
};

enum class ContentKind
{
    nodeSettingsDialog,            // node and tile
    nodeInformationPopup,          // node and tile: the full information popup
    compactInformationPopup,       // node and tile: the compact one (ModelCatalogue::usesCompactInfoPopup)
    acousticEditor,                // node and tile
    testControls,                  // node and tile
    referenceControllerPopup,      // adapter and tile
    adapterPopup,                  // adapter (and tile when a cell opens it)
    groupReferenceControllerBlock, // tile, no node
    firmwareUpdateWindow,          // nothing: the firmware update window's content
};

struct MakerArguments
{
    NodeRecord* node = nullptr;
    juce::Component* tile = nullptr;
    Adapter* adapter = nullptr;
    bool editMode = false;
    // The page of the same kind that the new one replaces to show its state in another
    // language (Settings > Language); none for a fresh page.
    juce::Component* replacedPage = nullptr;
};

using Maker = std::function<std::unique_ptr<juce::Component> (MainController&, const MakerArguments&)>;

// An empty maker removes the kind's maker.
void registerPageMaker (PageKind kind, Maker maker);
void registerContentMaker (ContentKind kind, Maker maker);

// What the kind's maker makes; none (and one log line) when no maker is registered.
std::unique_ptr<juce::Component> makePage (PageKind kind, MainController& controller, const MakerArguments& arguments = {});
std::unique_ptr<juce::Component> makeContent (ContentKind kind, MainController& controller,
                                              const MakerArguments& arguments = {});

// The firmware update window: the firmware kind's content in a dialog over the main window,
// "Hovrin Firmware Update", 800 x 650. Without a maker nothing opens (the maker's log line).
void showFirmwareUpdateWindow (MainController& controller);
} // namespace uicommon
