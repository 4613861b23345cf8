// The setup model's membership work: toggling a node in the active group, bass management and
// the subwoofers' AES/EBU pairing, ordering the node list by layout, replacing a device, and the
// queries over the nodes. Device acknowledgements are not looked at here: each device reports its
// own result, and the walk goes on with the next.
#include "SetupModel.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <utility>

namespace
{
using Capability = ModelCatalogue::Capability;

constexpr int kAnalogInput = 4;
constexpr int kFullBand = 1;                  // crossover value: no bass management
constexpr int kBassManagedCrossover = 85;     // Hz, the group crossover once a subwoofer manages bass
constexpr int kStoredSwitchPauseMs = 100;
// Ring numbers run from 0 to this value and index kRingOrder directly, so a higher limit also
// needs new rows there. A row left at zero would list index 0 twice.
constexpr int kOuterRing = 5;

bool isPlacedOnRing (const NodeRecord& node)
{
    return node.ring() >= 0;
}

bool isSubwoofer (const NodeRecord& node)
{
    return ModelCatalogue::isSubwooferClass (node.className());
}

// The value starts at 0, so a device that leaves it unwritten reads as neither full band (1) nor
// bass managed (above 1) in the checks below.
int crossoverOf (DeviceModel& model)
{
    int value = 0;
    model.getCrossoverFrequency (&value);
    return value;
}

// Takes the model out of the group and shows it so.
void leaveGroup (NodeRecord& node)
{
    // A node without a model still gets the "groupoff" state; only the member's own switch is
    // skipped.
    if (DeviceModel* model = node.model())
        model->setGroupOn (false);
    node.setState ("groupoff");
}

// The index order of ring r's loudspeakers: front arc from left to right, then the rest from the
// rear left to the rear right. first = s(r), frontEnd = m(r).
struct RingOrder
{
    int first;
    int frontEnd;
};
// Row 0 only fills the slot for ring 0, because both order functions return early for that ring.
constexpr RingOrder kRingOrder[kOuterRing + 1] { { 0, 0 }, { 5, 1 }, { 10, 2 }, { 14, 4 }, { 19, 5 }, { 23, 7 } };

std::vector<int> loudspeakerIndexOrder (int ring)
{
    if (ring == 0)
        return { 0 };
    // Ring r has 6 * r places, and the three loops together give each index once. Ring 2 has first
    // 10 and frontEnd 2, so the order is 10, 11, then 0, 1, 2, then 9 down to 3.
    const auto [first, frontEnd] = kRingOrder[ring];
    std::vector<int> order;
    for (int i = first; i < 6 * ring; ++i)
        order.push_back (i);
    for (int i = 0; i <= frontEnd; ++i)
        order.push_back (i);
    for (int i = first - 1; i > frontEnd; --i)
        order.push_back (i);
    return order;
}

std::vector<int> subwooferIndexOrder (int ring)
{
    if (ring == 0)
        return { 0 };
    // Subwoofers go once round the ring from the same starting place, without the reversed rear
    // part. Ring 2 gives 10, 11, then 0 to 9.
    const int first = kRingOrder[ring].first;
    std::vector<int> order;
    for (int i = first; i < 6 * ring; ++i)
        order.push_back (i);
    for (int i = 0; i < first; ++i)
        order.push_back (i);
    return order;
}
} // namespace

// ---- membership ----

void SetupModel::toggleNodeInActiveGroup (NodeRecord& node)
{
    // The bass management query called below locks nodeListLock again on the same thread, so this
    // lock has to be re-entrant.
    const Lock lock (nodeListLock);
    GroupRecord* active = activeGroupRecord();
    // Taken before the membership changes, because the group crossover is touched further down
    // only when this answer flips.
    const bool wasBassManaged = hasBassManagedSubwoofer();
    const int inputType = active != nullptr ? active->inputType() : 0;
    const bool in = node.inGroup();
    const bool analog = inputType == kAnalogInput;

    node.setLayoutMode (inputType);

    const juce::String className = node.className();
    if (ModelCatalogue::has (node.modelCode(), Capability::TogglesOnlyInAnalogGroup))
    {
        // In an analog group the node toggles normally. With any other input type, or with no
        // active group, it ends up out of the group whatever its membership was.
        if (analog)
            node.setInGroup (! in);
        else
            leaveGroup (node);
    }
    else if (ModelCatalogue::leavesAnalogGroupWhenToggled (className))
    {
        if (analog)
            leaveGroup (node);
        else
            node.setInGroup (! in);
    }
    else if (ModelCatalogue::isAesEbuInterfaceClass (className))
    {
        // An AES/EBU interface is forced out of an analog group and toggles in the others.
        node.setInGroup (analog ? false : ! in);
    }
    else if (className == ModelCatalogue::kWooferExtensionGen2)
    {
        node.setInGroup (! in);
        DeviceModel& extension = *node.model();
        const juce::String partnerSerial = extension.getWooferSystemSerial();
        // The extension names its partner by serial text, and the first node whose model carries
        // that text is taken. The extension's own link is not cleared here, so the next toggle can
        // find the same partner again.
        for (const auto& each : nodes)
        {
            DeviceModel* partner = each->model();
            if (partner == nullptr || partner->getSerialText() != partnerSerial)
                continue;
            // The flag holds the membership before the toggle, so true means the extension has
            // just left. The partner then returns to full band and loses its link.
            if (in)
            {
                (void) partner->setBassExtensionXO (kFullBand, false);
                partner->setWooferSystemSerial ({});
            }
            else
            {
                int mode = 0, crossover = 0;
                // On joining, the partner takes over the extension's crossover and is linked back
                // to it. The mode is read only because the call returns both values.
                extension.getBassExtension (&mode, &crossover);
                (void) partner->setBassExtensionXO (crossover, false);
                partner->setWooferSystemSerial (extension.getSerialText());
            }
            break;
        }
    }
    else
    {
        node.setInGroup (! in);
    }

    const bool isBassManaged = hasBassManagedSubwoofer();
    if (active == nullptr || isBassManaged == wasBassManaged)
        return;
    int crossover = 0;
    bool globalMode = false;
    active->getCrossover (crossover, globalMode);
    // Without global mode the group's crossover stays as it is, even when bass management has just
    // started or ended.
    if (! globalMode)
        return;
    if (isBassManaged)
    {
        active->setCrossover (kBassManagedCrossover, globalMode);
        active->clearSubwooferBypass();
    }
    else
    {
        active->setCrossover (kFullBand, globalMode);
    }
}

void SetupModel::refreshBassManagement()
{
    const Lock lock (nodeListLock);
    GroupRecord* active = activeGroupRecord();
    if (active == nullptr)
        return;
    // Decided once, before any device is written, so the writes in the loop cannot change the
    // branch for later nodes.
    const bool bassManaged = hasBassManagedSubwoofer();
    int groupCrossover = 0;
    bool globalMode = false;
    active->getCrossover (groupCrossover, globalMode);

    bool anyModel = false;
    for (const auto& node : nodes)
    {
        DeviceModel* model = node->model();
        if (model == nullptr)
            continue;
        anyModel = true;
        // Without bass management each model goes to full band. With it, only devices still at 1
        // are changed: with a global crossover of 85, a device at 1 moves to 85 while one at 100
        // keeps its own value.
        if (! bassManaged)
        {
            (void) model->setCrossoverFrequency (kFullBand, false);
            subwooferBypass = false;
        }
        else if (crossoverOf (*model) == kFullBand)
        {
            (void) model->setCrossoverFrequency (globalMode ? groupCrossover : kFullBand, false);
            subwooferBypass = false;
        }
    }
    // Once for the group rather than once per node: every push after the first would send the
    // same value to the same members again.
    if (! bassManaged && anyModel && globalMode)
        active->setCrossover (kFullBand, globalMode);
}

void SetupModel::updateSubwooferAesEbuPairing()
{
    const Lock lock (nodeListLock);
    int type = 0;
    for (const auto& node : nodes)
    {
        if (! node->inGroup())
            continue;
        // The first node in the group with a non-zero type decides. If there is none, the type
        // stays 0 and is still sent, which replaces an earlier pairing.
        type = ModelCatalogue::aesEbuInterfaceType (node->className());
        if (type != 0)
            break;
    }
    // Membership is not checked here, so second-generation subwoofers outside the group get the
    // type too.
    for (const auto& node : nodes)
        if (node->className() == ModelCatalogue::kSubwooferGen2)
            (void) node->model()->setMultiChannelAesEbu (type, false);
}

// ---- ordering and replacing ----

template <typename Predicate>
void SetupModel::takeForward (size_t& next, Predicate&& takes)
{
    for (size_t i = next; i < nodes.size(); ++i)
    {
        if (! takes (*nodes[i]))
            continue;
        // Everything before next is already in its final place. The node swapped back to i was
        // rejected earlier in this scan, so it needs no second look, but the untaken nodes can
        // change their order: taking C from A, B, C gives C, B, A.
        std::swap (nodes[next], nodes[i]);
        ++next;
    }
}

void SetupModel::sortNodesByLayout()
{
    const Lock lock (nodeListLock);
    size_t next = 0;
    // Loudspeakers of rings 0 to 5 come first, then subwoofers of the same rings. One shared next
    // runs through both passes, so nodes that match no place collect at the end of the list.
    for (const bool subwoofers : { false, true })
    {
        for (int ring = 0; ring <= kOuterRing; ++ring)
        {
            const auto order = subwoofers ? subwooferIndexOrder (ring) : loudspeakerIndexOrder (ring);
            for (const int index : order)
                takeForward (next, [&] (const NodeRecord& node) {
                    return isPlacedOnRing (node) && isSubwoofer (node) == subwoofers && node.ring() == ring
                           && node.index() == index;
                });
            pairTwoBoxHalves();
        }
    }
}

void SetupModel::pairTwoBoxHalves()
{
    const auto snapshot = copyNodeList();
    for (const auto& upper : snapshot)
    {
        DeviceModel* upperModel = upper->model();
        if (upperModel == nullptr || ! ModelCatalogue::isTwoBoxUpperHalf (upper->modelCode()))
            continue;
        // Empty for an unread serial number, which pairs with nothing.
        const juce::String lowerSerial = ModelCatalogue::otherHalfSerialNumber (upper->modelCode(), upper->serialNumber());
        for (const auto& lower : snapshot)
        {
            DeviceModel* lowerModel = lower->model();
            // Without the empty check, a lower half whose own serial number is empty would match
            // an upper half whose number is unread.
            if (lowerModel == nullptr || ! ModelCatalogue::isTwoBoxLowerHalf (lower->modelCode())
                || lowerSerial.isEmpty() || lower->serialNumber() != lowerSerial)
                continue;
            // The halves are matched by the nodes' serial numbers, but the link stored on each
            // side is the other model's serial text, the same key toggleNodeInActiveGroup searches
            // by.
            upperModel->setWooferSystemSerial (lowerModel->getSerialText());
            lowerModel->setWooferSystemSerial (upperModel->getSerialText());
        }
    }
}

void SetupModel::swapNodes (int i, int j)
{
    const Lock lock (nodeListLock);
    const int count = (int) nodes.size();
    // Negative positions must be refused before the casts to size_t, which would turn them into
    // huge indexes. A refused call leaves the list unchanged.
    if (i < 0 || j < 0 || i >= count || j >= count)
        return;
    std::swap (nodes[(size_t) i], nodes[(size_t) j]);
}

bool SetupModel::nodesHaveSameModel (const NodeRecord& a, const NodeRecord& b)
{
    // The test is not symmetric: the first node must be unseen, while the second may be in either
    // state.
    return ! a.seen() && a.modelCode() == b.modelCode();
}

bool SetupModel::replaceNodeIdentity (NodeRecord& a, NodeRecord& b)
{
    const Lock lock (nodeListLock);
    if (! nodesHaveSameModel (a, b))
        return false;
    // Both ids are copied first, since setting one node's id would otherwise lose the value the
    // other needs.
    const int64_t idOfA = a.uniqueId();
    const int64_t idOfB = b.uniqueId();
    a.setUniqueId (idOfB);
    b.setUniqueId (idOfA);
    // The second node now stands for the absent device, so it takes over the unseen state and that
    // device's serial number.
    b.setSeen (false);
    b.setSerialNumber (a.serialNumber());
    for (const auto& group : groups)
    {
        for (const auto& member : group->getMembers())
        {
            // The members of every group are renamed, not just the active one's. The else matters:
            // two separate tests would turn idOfA into idOfB and straight back again.
            if (member->getUniqueId() == idOfA)
                member->setUniqueId (idOfB);
            else if (member->getUniqueId() == idOfB)
                member->setUniqueId (idOfA);
        }
    }
    return true;
}

bool SetupModel::isSubwooferGen1 (const NodeRecord& node)
{
    return node.className() == ModelCatalogue::kSubwooferGen1;
}

// ---- queries ----

bool SetupModel::hasSubwoofer() const
{
    const Lock lock (nodeListLock);
    for (const auto& node : nodes)
        if (isPlacedOnRing (*node) && isSubwoofer (*node) && node->inGroup())
            return true;
    return false;
}

bool SetupModel::hasBassManagedSubwoofer() const
{
    const Lock lock (nodeListLock);
    if (activeGroupRecord() == nullptr)
        return false;
    // One placed subwoofer in the group with a crossover above 1 is enough. Membership is tested
    // before the crossover is read, so models outside the group are not asked.
    for (const auto& node : nodes)
        if (isPlacedOnRing (*node) && isSubwoofer (*node) && node->inGroup() && crossoverOf (*node->model()) > kFullBand)
            return true;
    return false;
}

// This is not the opposite of hasBassManagedSubwoofer: with two subwoofers at 1 and 85 both return
// true. It also needs no active group.
bool SetupModel::hasSubwooferWithCrossoverSetting1() const
{
    const Lock lock (nodeListLock);
    for (const auto& node : nodes)
        if (isPlacedOnRing (*node) && isSubwoofer (*node) && node->inGroup() && crossoverOf (*node->model()) == kFullBand)
            return true;
    return false;
}

bool SetupModel::hasWooferExtension() const
{
    const Lock lock (nodeListLock);
    for (const auto& node : nodes)
        if (isPlacedOnRing (*node) && node->className() == ModelCatalogue::kWooferExtensionGen2 && node->inGroup())
            return true;
    return false;
}

bool SetupModel::hasWooferSystemInGroup() const
{
    const Lock lock (nodeListLock);
    for (const auto& node : nodes)
        if (isPlacedOnRing (*node) && ModelCatalogue::namesWooferSystemFamily (node->modelCode()) && node->inGroup())
            return true;
    return false;
}

bool SetupModel::hasX610Node() const
{
    const Lock lock (nodeListLock);
    // Neither placement nor group membership counts here; a listed node with the capability is
    // enough.
    for (const auto& node : nodes)
        if (ModelCatalogue::has (node->modelCode(), Capability::X610Node))
            return true;
    return false;
}

bool SetupModel::hasAesChannelAssigned() const
{
    const Lock lock (nodeListLock);
    for (const auto& node : nodes)
    {
        DeviceModel* model = node->model();
        if (model != nullptr && ! ModelCatalogue::has (node->modelCode(), Capability::X610Node)
            && model->getAesEbuChannel (1) > 0)
            return true;
    }
    return false;
}

bool SetupModel::isListed (const NodeRecord& node) const
{
    // Compares addresses, not contents, and takes no lock itself, so the caller must hold
    // nodeListLock.
    for (const auto& each : nodes)
        if (each.get() == &node)
            return true;
    return false;
}

bool SetupModel::inGroupWithState (const NodeRecord& node, const char* state) const
{
    const Lock lock (nodeListLock);
    // The list check comes first, so the node's fields are read only once its address is found in
    // the list. A node holds one state text, so it cannot count as muted and soloed at once.
    return isListed (node) && node.inGroup() && node.state() == state;
}

bool SetupModel::isNodeMuted (const NodeRecord& node) const
{
    return inGroupWithState (node, "muted");
}

bool SetupModel::isNodeSoloed (const NodeRecord& node) const
{
    return inGroupWithState (node, "soloed");
}

void SetupModel::countInGroupSubwoofers (int& out) const
{
    const Lock lock (nodeListLock);
    out = 0;
    // Unplaced subwoofers count too, unlike in hasSubwoofer, but the device must have been seen.
    for (const auto& node : nodes)
        if (isSubwoofer (*node) && node->seen() && node->inGroup())
            ++out;
}

int SetupModel::countUnstoredDevices()
{
    const Lock lock (nodeListLock);
    const GroupRecord* group = activeGroupRecord();
    int unstored = 0;
    if (group == nullptr)
        return unstored;
    // One device at a time; the count ends when another group became active in a gap.
    for (const auto& node : copyNodeList())
    {
        // Stopping early returns the count so far, so the result can be lower than the full
        // number.
        if (! nextStepOf (*group))
            break;
        if (! node->inGroup() || ! node->hasStoredSwitch())
            continue;
        // The broadcast and the wait are repeated for each device that has a stored switch, so ten
        // of them take at least a second. The switch is read only after the wait.
        if (engine != nullptr)
            engine->broadcastCommand4();
        // Waited out without the lock; the node may have lost its model meanwhile.
        if (! pauseReleased (kStoredSwitchPauseMs, group))
            break;
        if (DeviceModel* model = node->model(); model != nullptr && ! model->isStoredSwitchOn())
            ++unstored;
    }
    return unstored;
}
