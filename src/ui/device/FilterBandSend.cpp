/*
 * Sends one filter band to a device model, picking the setter by band type and turning the band's
 * id into the index that setter expects. Woofer-style notch-only groups and monitors are handled;
 * for other groups nothing is sent.
 */
#include "FilterBandSend.h"

#include "devices/DeviceModel.h"

namespace
{
constexpr int kBandSendFirstHighShelfId = 2;
constexpr int kBandSendFirstNotchId = 4;
// Notch n of a woofer extension is notch n + 12 of its partner: id - 4 + 12.
constexpr int kBandSendPartnerNotchOffset = 8;
const char* const kBandSendLowShelf = "LOWSHELF";
const char* const kBandSendHighShelf = "HISHELF";
const char* const kBandSendNotch = "NOTCH";
} // namespace

namespace filterrows
{
void sendBand (DeviceModel& model, ClassGroup group, const juce::String& type, int id, bool toPartner, float frequencyHz,
               float gainDb, float q, bool noStore)
{
    // The setters take pointers, so they get local copies.
    float f = frequencyHz, g = gainDb, qv = q;
    if (group == ClassGroup::notchOnly)
    {
        if (type == kBandSendNotch)
            model.setNotch (id, &f, &g, &qv, noStore);
        return;
    }
    if (! isMonitor (group))
        return;
    // A low shelf id passes unchanged, high shelf id 2 becomes 0, and notch id 4 becomes 0, or 12
    // for the partner.
    if (type == kBandSendLowShelf)
        model.setLowShelf (id, &f, &g, noStore);
    else if (type == kBandSendHighShelf)
        model.setHighShelf (id - kBandSendFirstHighShelfId, &f, &g, noStore);
    else if (type == kBandSendNotch)
        model.setNotch (toPartner ? id + kBandSendPartnerNotchOffset : id - kBandSendFirstNotchId, &f, &g, &qv, noStore);
}
} // namespace filterrows
