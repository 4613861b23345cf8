/*
 * Opens a node's acoustic editor and test controls. Both calls take the same path: a content maker
 * builds the component for the node and tile, and a tool window of fixed size receives it under a
 * title made from nodeWindowName().
 */
#include "NodeToolWindows.h"

#include "node/NodeRecord.h"
#include "ui/common/Makers.h"
#include "ui/common/ShellHost.h"

namespace devicesettings
{
namespace
{
constexpr int kAcousticEditorWindowWidth = 900, kAcousticEditorWindowHeight = 600;
constexpr int kTestControlsWindowWidth = 400, kTestControlsWindowHeight = 300;

std::unique_ptr<juce::Component> makeNodeToolContent (uicommon::ContentKind kind, MainController& controller,
                                                      NodeRecord& node, juce::Component* tile)
{
    uicommon::MakerArguments arguments;
    // Node and tile travel as plain pointers, which keep neither of them alive.
    arguments.node = &node;
    arguments.tile = tile;
    return uicommon::makeContent (kind, controller, arguments);
}
} // namespace

juce::String nodeWindowName (const NodeRecord& node)
{
    // A node named "Left" with serial number 123 and unique id 7 gives "Left - 123/7".
    return node.name() + " - " + node.serialNumber() + "/" + juce::String (node.uniqueId());
}

void openAcousticEditor (MainController& controller, NodeRecord& target, juce::Component* tile)
{
    auto editor = makeNodeToolContent (uicommon::ContentKind::acousticEditor, controller, target, tile);
    // Checked before release(), which gives up ownership here and hands the bare pointer on to the
    // window call.
    if (editor == nullptr)
        return;
    // The title is the same in every language.
    openInToolWindow (editor.release(), "Acoustic editor - " + nodeWindowName (target), 0, kAcousticEditorWindowWidth,
                      kAcousticEditorWindowHeight);
}

void openTestControls (MainController& controller, NodeRecord& node, juce::Component* tile)
{
    auto controls = makeNodeToolContent (uicommon::ContentKind::testControls, controller, node, tile);
    if (controls == nullptr)
        return;
    openInToolWindow (controls.release(), TRANS ("Test Controls") + " - " + nodeWindowName (node), 0,
                      kTestControlsWindowWidth, kTestControlsWindowHeight);
}
} // namespace devicesettings
