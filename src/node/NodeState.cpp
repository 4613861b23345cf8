/*
 * Turns a node's state text and layout cell into model settings and mute/indicator requests.
 * Changes of state text end in updateState, which goes on to applyStateTable and sendMuteLed when
 * the model is online and the state code gate allows it. Placement first stores the cell, derives
 * label, calibration pair and channels from it, and only then sets the state. Group membership is
 * read while the state bytes are chosen, so it has to be set before updateState runs.
 */
#include "NodeRecord.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"

namespace
{
using Capability = ModelCatalogue::Capability;

// The groupAudio value that selects the analog branch of setLayoutMode; other values take the
// digital one.
constexpr int kAnalogGroupAudio = 4;
constexpr double kSilentLevelDb = -120.0;

// The mute/indicator byte in terms of sendMuteLed's four values.
struct MuteLedBits
{
    // Each constant's name is the hex byte that sendMuteLed builds from it: k0D is not audible (1)
    // plus bit2 (4) plus bit3 (8), which gives 13.
    bool audible, bit1, bit2, bit3;
};
constexpr MuteLedBits k07 { false, true, true, false };
constexpr MuteLedBits k05 { false, false, true, false };
constexpr MuteLedBits k0D { false, false, true, true };
constexpr MuteLedBits k0C { true, false, true, true };
constexpr MuteLedBits k04 { true, false, true, false };
constexpr MuteLedBits k08 { true, false, false, true };
constexpr MuteLedBits k09 { false, false, false, true };
constexpr MuteLedBits k03 { false, true, false, false };
constexpr MuteLedBits k0F { false, true, true, true };

// A layout cell's default channel label and its calibration pair.
struct CellLabel
{
    juce::String label;      // empty for positions the layout never produces
    // Stays 0 for center cells, which have no mirror cell.
    int pair = 0;
    bool rightSide = false;
};

// Right-side labels of ring r for indexes 1 .. 3r-1; the mirror cell 6r - i takes the left form.
enum class LabelKind
{
    Front,
    Side,
    Surround,
    Rear
};

// Expects i in 1 .. 3 * ring - 1, which cellLabel ensures. In ring 3, for example, 1 to 4 are
// front, 5 to 7 surround and 8 rear. The default case serves ring 5.
LabelKind labelKindOf (int ring, int i)
{
    switch (ring)
    {
        case 1: return i == 1 ? LabelKind::Front : LabelKind::Surround;
        case 2: return i <= 2 ? LabelKind::Front : i == 3 ? LabelKind::Side : i == 4 ? LabelKind::Surround : LabelKind::Rear;
        case 3: return i <= 4 ? LabelKind::Front : i <= 7 ? LabelKind::Surround : LabelKind::Rear;
        case 4: return i <= 5 ? LabelKind::Front : i == 6 ? LabelKind::Side : i <= 10 ? LabelKind::Surround : LabelKind::Rear;
        default: return i <= 7 ? LabelKind::Front : i <= 13 ? LabelKind::Surround : LabelKind::Rear;
    }
}

const char* labelOf (LabelKind kind, bool right)
{
    switch (kind)
    {
        case LabelKind::Front: return right ? "Right " : "Left ";
        case LabelKind::Side: return right ? "Right Side " : "Left Side ";
        case LabelKind::Surround: return right ? "Surround Right " : "Surround Left ";
        case LabelKind::Rear: return right ? "Rear Right " : "Rear Left ";
    }
    return "";
}

// Ring r has 6r cells, counted from the front center at index 0 through the right side to the rear
// center at 3r and back along the left. Ring 2, index 10 lies on the left with i = 12 - 10 = 2, so
// it becomes "Left " with pair 2 + 2 = 4. Its mirror, index 2, becomes "Right " with the same
// pair.
CellLabel cellLabel (int ring, int index)
{
    // Number of pairs in the rings further in. Ring r adds 3r - 1 pairs, so rings 1 to 5 start
    // after 0, 2, 7, 15 and 26, and no pair number occurs in two rings.
    static constexpr int kPairOffset[] = { 0, 0, 2, 7, 15, 26 };
    if (ring == 0)
        return index == 0 ? CellLabel { "Center ", 0, false } : CellLabel {};
    // This bound also keeps ring inside kPairOffset.
    if (ring < 1 || ring > 5 || index < 0 || index >= 6 * ring)
        return {};
    if (index == 0)
        return { "Center ", 0, false };
    if (index == 3 * ring)
        return { "Rear Center ", 0, false };

    const bool right = index < 3 * ring;
    const int i = right ? index : 6 * ring - index;
    return { labelOf (labelKindOf (ring, i), right), kPairOffset[ring] + i, right };
}
} // namespace

void NodeRecord::sendMuteLed (bool audible, bool bit1, bool bit2, bool bit3)
{
    if (! isModelOnline())
        return;

    // These models are muted through their level: muted sends -120 dB, audible sends the
    // sensitivity the model reports. The three other bits have no effect here.
    if (ModelCatalogue::has (modelCode_.get(), Capability::MutedThroughLevel))
    {
        model_.load()->setLevelSensitivity (audible ? model_.load()->getLevelSensitivity() : kSilentLevelDb, true);
        return;
    }

    if (engine_ == nullptr)
        return;
    // Bit 0 is inverted: it is set when the node is not audible.
    const auto bits = (uint8_t) ((audible ? 0 : 1) | (bit1 ? 2 : 0) | (bit2 ? 4 : 0) | (bit3 ? 8 : 0));
    HNetMessage muteLedMessage;
    hnet::encodeRequest (muteLedMessage, (uint8_t) address_, HNetCommand::MuteLed, { bits });
    (void) engine_.load()->exchange (muteLedMessage);   // reply not examined
}

void NodeRecord::updateState()
{
    if (model_ == nullptr)
        return;

    // A node without a ring cannot be in the group. This runs before the table, whose choices
    // depend on inGroup().
    if (ring_ < 0)
        model_.load()->setGroupOn (false);

    // Classes with this trait get state bytes only while statusMode_ is 1; for the others, being
    // online is enough.
    const bool gatedByStateCode = ModelCatalogue::hasTrait (className(), ModelCatalogue::ClassTrait::StateCodeGate);
    if (model_.load()->isOnline() && (statusMode_ == 1 || ! gatedByStateCode))
        applyStateTable();

    // Called for its side effect of refreshing pictureKey_; the result is not needed.
    pictureKey();
}

// Sends the byte or bytes for the current state text. An unknown text sends nothing, and neither
// do "muted" and "soloed" outside the group.
void NodeRecord::applyStateTable()
{
    const auto send = [this] (const MuteLedBits& b) { sendMuteLed (b.audible, b.bit1, b.bit2, b.bit3); };
    const bool member = inGroup();
    const bool ledsOn = ledsOff_ == 0;

    if (state_.get() == "notplaced")
        send (k07);
    else if (state_.get() == "layout")
        send (k05);
    else if (state_.get() == "layout_flashing")
    {
        // The muted form goes first and the audible one last, so the node is left audible.
        send (k0D);
        send (k0C);
    }
    else if (state_.get() == "layout_flashing_mute")
        send (k0D);
    else if (state_.get() == "normal")
    {
        // The text is corrected for the next call, while this call still picks its byte from the
        // membership read at the top.
        if (! member)
            state_ = "groupoff";
        send (member ? (ledsOn ? k04 : k08) : (ledsOn ? k07 : k09));
    }
    else if (state_.get() == "normal_flashing")
        send (k0C);
    else if (state_.get() == "muted" && member)
        send (k03);
    else if (state_.get() == "soloed" && member)
        send (k04);
    else if (state_.get() == "ingroup")
    {
        if (! member)
            state_ = "groupoff";
        send (member ? k05 : k07);
    }
    else if (state_.get() == "ingroup_flashing")
    {
        if (! member)
            state_ = "groupoff_flashing";
        send (member ? k0D : k0F);
    }
    else if (state_.get() == "groupoff")
    {
        if (ledsOn)
        {
            // Two requests that differ only in bit1; the node stays muted through both.
            send (k05);
            send (k07);
        }
        else
            send (k09);
    }
    else if (state_.get() == "groupoff_flashing")
        send (k0F);
    else if (state_.get().isEmpty())
        send (k07);
}

// The text is stored even without a model, but then nothing is sent.
void NodeRecord::setState (const juce::String& text)
{
    state_ = text;
    updateState();
}

// Leaving the group forces the "groupoff" state. Joining keeps the text as it is, so a node in
// "groupoff" goes on sending that state's bytes until another state is set.
void NodeRecord::setInGroup (bool on)
{
    if (model_ != nullptr)
        model_.load()->setGroupOn (on);
    if (! on)
        state_ = "groupoff";
    updateState();
}

// Chooses input mode, group membership and state for a placed node from the group's audio kind and
// the model's capabilities. The capability tests run in order and the first match decides.
void NodeRecord::setLayoutMode (int groupAudio)
{
    if (model_ == nullptr)
        return;
    // An unplaced node only leaves the group; its input mode and state text are not touched.
    if (ring_ < 0 || index_ < 0 || layer_ < 0)
    {
        model_.load()->setGroupOn (false);
        return;
    }

    // Every input mode set here is only stored in the model.
    const auto storeInput = [this] (int mode) { model_.load()->setInputMode (mode, false, false, false, false); };

    if (groupAudio == kAnalogGroupAudio)
    {
        if (ModelCatalogue::has (modelCode_.get(), Capability::OutOfGroupOnAnalog))
        {
            model_.load()->setGroupOn (false);
            storeInput (0);
            state_ = "groupoff";
        }
        else
        {
            storeInput (4);
            model_.load()->setMultiChannelAesEbu (0, false);
            state_ = "layout";
        }
        updateState();
        return;
    }

    if (ModelCatalogue::has (modelCode_.get(), Capability::OutOfGroupOnDigital))
    {
        model_.load()->setGroupOn (false);
        storeInput (0);
        state_ = "groupoff";
    }
    else if (ModelCatalogue::has (modelCode_.get(), Capability::InGroupOnDigitalInput3))
    {
        storeInput (3);
        model_.load()->setGroupOn (true);
        state_ = "layout";
    }
    else if (ModelCatalogue::has (modelCode_.get(), Capability::DigitalInput3))
    {
        storeInput (3);
        state_ = "layout";
    }
    else if (isTeChannel())
    {
        // A TE channel uses the input held in its own record rather than a fixed mode.
        storeInput (teInput_);
        state_ = "layout";
    }
    else
    {
        storeInput (model_.load()->getAesEbuChannel (1));
        state_ = "layout";
    }
    updateState();
    updateState();
}

void NodeRecord::muteAllDrivers()
{
    if (model_ != nullptr)
        model_.load()->setOperatingMode (false, false, false, false, false, true, false, false, false, 0, 0);
}

// Stores the cell and rebuilds everything that depends on it. Both coordinates negative means the
// node is taken out of the layout. With keepGroup, a placed node's membership is left to the
// caller.
void NodeRecord::placeInLayout (int ring, int index, int layer, bool keepGroup)
{
    ring_ = ring;
    index_ = index;
    layer_ = layer;
    // A node taken out of the layout keeps this bare name; a placed one gets its label below.
    name_ = modelCode_.get();

    if (ring < 0 && index < 0)
    {
        // ring_ is already negative here, so updateState inside this call also takes the node out
        // of the group.
        setState ("notplaced");
        muteAllDrivers();
        updateState();
        return;
    }

    const CellLabel cell = cellLabel (ring, index);
    if (model_ != nullptr)
    {
        // Both cells of a mirrored left and right pair get the same ID.
        model_.load()->setCalibrationGroupId (cell.pair);

        // Default channel: 2 on the right, 1 on the left and for center cells. The capability
        // branches below may replace it, so they have to come later.
        if (type_.get() != ModelCatalogue::kTypeSubwoofer && type_.get() != ModelCatalogue::kTypeAesEbuInterface && ! isTeChannel())
            model_.load()->setAesEbuChannels (cell.rightSide ? 2 : 1, 0, 0, 0, true, false);

        // False when just one coordinate or the layer is negative; the node then leaves the group
        // even with keepGroup.
        const bool placed = ring >= 0 && index >= 0 && layer >= 0;
        if (! placed)
            model_.load()->setGroupOn (false);
        else if (! keepGroup)
            model_.load()->setGroupOn (true);

        const auto setGroupUnlessKept = [this, keepGroup] (bool on) {
            if (! keepGroup)
                model_.load()->setGroupOn (on);
        };
        if (ModelCatalogue::has (modelCode_.get(), Capability::PlacedSubwooferChannel3))
        {
            // Overrides the pair set above, so such a model belongs to no pair wherever it is
            // placed.
            model_.load()->setCalibrationGroupId (0);
            model_.load()->setAesEbuChannels (3, 0, 0, 0, true, false);
            setGroupUnlessKept (true);
        }
        else if (ModelCatalogue::has (modelCode_.get(), Capability::PlacedAllChannels3))
        {
            model_.load()->setCalibrationGroupId (0);
            model_.load()->setAesEbuChannels (3, 3, 3, 3, true, false);
            setGroupUnlessKept (false);
        }
        else if (isTeChannel())
            setGroupUnlessKept (false);
        else if (ModelCatalogue::has (modelCode_.get(), Capability::PlacedInterface4Channels3))
        {
            model_.load()->setAesEbuChannels (3, 3, 3, 3, true, false);
            setGroupUnlessKept (false);
        }
        else if (ModelCatalogue::has (modelCode_.get(), Capability::PlacedInterface8Channels3))
        {
            model_.load()->setAesEbuChannels8 (3, 3, 3, 3, 3, 3, 3, 3, true, false);
            setGroupUnlessKept (false);
        }
        else if (ModelCatalogue::has (modelCode_.get(), Capability::PlacedAlsoChannel3))
            model_.load()->setAesEbuChannels (3, 0, 0, 0, true, false);
    }

    // TE outputs are named in twos: 1 and 2 give "1A" and "1B", 3 and 4 give "2A" and "2B". The
    // 64-bit step keeps the + 1 from overflowing at the largest int. The labels end in a space, so
    // they join directly.
    if (isTeChannel())
        name_ = cell.label + juce::String (((juce::int64) teOutput_ + 1) / 2) + (teOutput_ % 2 != 0 ? "A" : "B");
    else
        name_ = cell.label + modelCode_.get();

    // The name and model settings are complete by now, and the node starts out muted in its new
    // cell.
    setState ("layout_flashing_mute");
    muteAllDrivers();
    updateState();
}

// If the catalogue has no picture for this type and model, the last key found stays in use.
juce::String NodeRecord::pictureKey()
{
    const juce::String key = ModelCatalogue::pictureKeyFor (type_.get(), modelCode_.get());
    if (key.isNotEmpty())
        pictureKey_ = key;
    return pictureKey_.get();
}
