#include "SetupModel.h"

#include "OldLayoutGrids.h"
#include "node/NodeRecord.h"

namespace
{
// The outermost ring the layout grid positions cells on.
constexpr int kLargestDrawnRing = 6;
} // namespace

void SetupModel::fixUpOldVersion()
{
    const Lock lock (nodeListLock);
    for (const auto& group : groups)
    {
        const auto& members = group->getMembers();

        // Woofer systems were recorded as phase-alignment partners.
        for (const auto& extension : members)
        {
            if (! extension->getClassName().containsIgnoreCase ("WooferExtension"))
                continue;
            const juce::String partnerSerial = extension->getPhaseCalibratedWith();
            for (const auto& partner : members)
            {
                if (partner->getSerialText() != partnerSerial)
                    continue;
                extension->setWooferSystemSerial (partner->getSerialText());
                partner->setWooferSystemSerial (extension->getSerialText());
                extension->setPhaseCalibratedWith ({});
                partner->setPhaseCalibratedWith ({});
            }
        }

        // The subwoofer's partner now names the subwoofer.
        for (const auto& subwoofer : members)
        {
            if (! subwoofer->getClassName().containsIgnoreCase ("subwoofer"))
                continue;
            const juce::String partnerSerial = subwoofer->getPhaseCalibratedWith();
            for (const auto& partner : members)
                if (partner->getSerialText() == partnerSerial)
                    partner->setPhaseCalibratedWith (subwoofer->getSerialText());
        }
    }
}

bool SetupModel::convertOldLayout()
{
    if (! magic.containsIgnoreCase ("TAVv3"))
        return false;

    const Lock lock (nodeListLock);
    const int oldGridSize = gridSize;
    int largestRing = 2;
    if (oldGridSize == 9 || oldGridSize == 7 || oldGridSize == 5)
    {
        for (const auto& node : nodes)
        {
            // Cells the old grid kept empty and places outside it keep the position as read.
            int ring = node->ring();
            int index = node->index();
            if (const auto cell = oldlayout::hexCellOf (oldGridSize, ring, index))
            {
                ring = cell->ring;
                index = cell->index;
            }
            if (oldGridSize != 9 && ring < 0)
                continue;
            // A ring past the largest grid the program draws has no cell to show the node in.
            if (ring > kLargestDrawnRing)
            {
                node->placeInLayout (-1, -1, -1, true);
                continue;
            }
            // The index goes into the layer as well: documents rely on it.
            node->placeInLayout (ring, index, index, true);
            largestRing = juce::jmax (largestRing, ring);
        }
    }

    gridSize = largestRing + 1;
    static const char* const styles[] = { "small", "medium", "large" };
    setLayoutStyle (largestRing <= 4 ? styles[largestRing - 2] : "huge");
    return true;
}
