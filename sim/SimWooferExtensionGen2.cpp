/*
 * Stores the coefficient sets a woofer unit is sent, in three banks chosen by byte 2 of a DSP
 * parameter frame and indexed by the band in byte 3. Bands start as 1, 0, 0, 0, 0 and keep that
 * until a frame replaces them. The reset frame is only counted: the banks stay as they are.
 */
#include "SimWooferExtensionGen2.h"
#include "SimFrameCodes.h"

#include "SimGen2Frames.h"

#include <algorithm>
#include <iterator>

namespace sim
{
namespace
{
using codes::kDspParameter;
using codes::kMemory;
using codes::kBiquad;
constexpr uint8_t kBwBand = 0x11;
constexpr uint8_t kFwBand = 0x12;

template <size_t N>
void keepBand (std::array<std::array<float, 5>, N>& bands, const SimRequest& request)
{
    const uint8_t band = request.byte (3);
    // N comes from the bank, so band 20 is kept in biquadBands (26) but ignored in the other two
    // (20).
    if (band < N)
        (void) gen2::readBiquad (request, bands[band]);   // a short frame changes nothing
}
} // namespace

SimWooferExtensionGen2Settings::SimWooferExtensionGen2Settings() : SimGen2Settings (48000)
{
    // This bank has its own loop because its array size, and so its pointer type, differs from the
    // other two, and one braced list needs a single type.
    for (auto* bank : { &biquadBands })
        for (auto& band : *bank)
            band = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (auto* bank : { &bwBands, &fwBands })
        for (auto& band : *bank)
            band = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

void SimWooferExtensionGen2::recordOwnFrame (const SimRequest& request)
{
    if (request.command() == kDspParameter)
    {
        switch (request.byte (2))
        {
            case kBiquad: keepBand (settings.biquadBands, request); break;
            case kBwBand: keepBand (settings.bwBands, request); break;
            case kFwBand: keepBand (settings.fwBands, request); break;
            default: break;
        }
    }
    else if (request.command() == kMemory && request.byte (2) == 0x34 && request.byte (3) == 0x01)
    {
        ++settings.coefficientResetCount;
    }
}

bool isWooferExtensionGen2ModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "N920A", "N910A", "DUZI870D" };
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}
} // namespace sim
