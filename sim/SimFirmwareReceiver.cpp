/*
 * Plays the device's end of a firmware upload. receive() counts each frame by step, applies an
 * injected fault, stores the payload and acknowledges it. For nodes and USB adapters the data
 * frame that reaches the announced size also triggers the check and the flash; for the reference
 * controller that waits for flashOnReboot(). Both paths share uploadPending, which an init sets
 * and the first completed check clears, so one init leads to at most one flash.
 */
#include "SimFirmwareReceiver.h"
#include "SimFrameCodes.h"

#include "SimDevice.h"
#include "SimFirmwareImages.h"

#include <algorithm>
#include <numeric>

namespace sim
{
namespace
{
using codes::kMemory;
constexpr uint8_t kUploadSubCommand = 0x2F;
constexpr size_t kStepByte = 3;
constexpr size_t kFirstPosition = 4;
constexpr size_t kManifestBytes = 200;
constexpr size_t kReferenceDataStart = 1024;

uint32_t byteSum (std::vector<uint8_t>::const_iterator first, std::vector<uint8_t>::const_iterator last)
{
    // The uint32_t start value makes the sum wrap modulo 2^32, the same width as the announced sum
    // it is compared with.
    return std::accumulate (first, last, uint32_t { 0 }, [] (uint32_t sum, uint8_t byte) { return sum + byte; });
}

bool isReferenceController (const SimDeviceState& device)
{
    return device.role == SimRole::Adapter && device.generation == 6;
}

// The version text with its third ";" part's value ("S-1.2.0.0") replaced.
std::string withSoftwareVersion (const std::string& versionText, const std::array<int, 4>& version)
{
    const std::string number = std::to_string (version[0]) + "." + std::to_string (version[1]) + "."
                               + std::to_string (version[2]) + "." + std::to_string (version[3]);
    const auto first = versionText.find (';');
    const auto second = first == std::string::npos ? first : versionText.find (';', first + 1);
    if (second == std::string::npos)
        return versionText;
    const auto third = versionText.find (';', second + 1);
    const std::string part = versionText.substr (second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    const auto dash = part.find ('-');
    const std::string key = dash == std::string::npos ? std::string() : part.substr (0, dash + 1);
    return versionText.substr (0, second + 1) + key + number + (third == std::string::npos ? "" : versionText.substr (third));
}
} // namespace

bool SimFirmwareReceiver::isUploadFrame (const SimRequest& request)
{
    return request.isAddressed() && request.command() == kMemory && request.byte (2) == kUploadSubCommand;
}

void SimFirmwareReceiver::receive (SimDeviceState& device, const SimRequest& request, SimReply& reply)
{
    const auto step = static_cast<Step> (request.byte (kStepByte));
    int count = 0;
    switch (step)
    {
        case Step::Init: count = ++initFrames; break;
        case Step::Manifest: count = ++manifestFrames; break;
        case Step::Data: count = ++dataFrames; break;
        default:
            reply.frame ((uint8_t) device.address, kRefused);
            return;
    }
    // The frame was counted above before this test, so a fault hits once: with refuse (Step::Data,
    // 2) the second data frame is dropped, and its repetition counts as the third and is stored.
    if (fault.k > 0 && fault.step == step && fault.k == count)
    {
        if (! fault.silent)
            reply.frame ((uint8_t) device.address, kRefused);
        return;
    }

    const std::vector<uint8_t>& plain = request.plain;
    // The min keeps the iterator inside a frame shorter than four bytes; such a frame appends
    // nothing.
    const auto positions = plain.begin() + (std::ptrdiff_t) std::min (plain.size(), kFirstPosition);
    switch (step)
    {
        case Step::Init:
            announcedSize = request.bigEndianWord (kFirstPosition, 4);
            announcedSum = request.bigEndianWord (kFirstPosition + 4, 4);
            // Leftovers of an abandoned upload must go, or its bytes would count towards the new
            // size and sum.
            manifest.clear();
            data.clear();
            rejection.clear();
            uploadPending = true;
            break;
        case Step::Manifest:
            manifest.insert (manifest.end(), positions, plain.end());
            break;
        case Step::Data:
            data.insert (data.end(), positions, plain.end());
            break;
    }
    // The acknowledgement has to be queued before flashing, because flash() sets a node's address
    // to 0 and the reply must carry the old one.
    reply.frame ((uint8_t) device.address, kAck);

    if (step == Step::Data && ! isReferenceController (device) && flashIfComplete (device) && device.role == SimRole::Adapter)
        reply.restartLink (restartMs);
}

bool SimFirmwareReceiver::flashIfComplete (SimDeviceState& device)
{
    // Data arriving after the check has run is still acknowledged and appended, but it is not
    // judged until another init.
    if (! uploadPending || data.size() < announcedSize)
        return false;
    uploadPending = false;
    if (data.size() > announcedSize)
        rejection = "more data than announced";
    else if (byteSum (data.begin(), data.end()) != announcedSum)
        rejection = "checksum differs";
    else
    {
        flash (device);
        return true;
    }
    return false;
}

bool SimFirmwareReceiver::flashOnReboot (SimDeviceState& device)
{
    if (! uploadPending)
        return false;
    // Cleared before the checks, so a rejected upload is final: a second reboot request returns
    // false until a new init arrives.
    uploadPending = false;
    const size_t manifestEnd = std::min (manifest.size(), kManifestBytes);
    // Here the init announces only the manifest: the size must be 200 and the sum covers the first
    // 200 bytes, ignoring padding behind them. The data has no announced size and merely must not
    // be empty.
    if (announcedSize != kManifestBytes || manifest.size() < kManifestBytes)
        rejection = "manifest incomplete";
    else if (byteSum (manifest.begin(), manifest.begin() + (std::ptrdiff_t) manifestEnd) != announcedSum)
        rejection = "checksum differs";
    else if (data.empty())
        rejection = "no data";
    else
    {
        flash (device);
        return true;
    }
    return false;
}

void SimFirmwareReceiver::flash (SimDeviceState& device)
{
    ++flashes;
    if (const auto version = versionToFlash())
        device.versionText = withSoftwareVersion (device.versionText, *version);
    if (device.role == SimRole::Node)
        device.address = 0;   // restarts and waits to be found again
}

std::optional<std::array<int, 4>> SimFirmwareReceiver::versionToFlash() const
{
    if (flashVersion)
        return *flashVersion;
    for (const auto& image : simFirmwareImages())
    {
        const auto& bytes = image.bytes;
        const bool asNode = bytes == data;
        // The two size checks come first because the comparisons read 200 bytes of both buffers
        // and start at image byte 1024. A 1324-byte image therefore needs exactly 300 data bytes
        // to match; image bytes 200 to 1023 are not compared.
        const bool asReferenceController = bytes.size() > kReferenceDataStart && manifest.size() >= kManifestBytes
                                           && std::equal (bytes.begin(), bytes.begin() + (std::ptrdiff_t) kManifestBytes, manifest.begin())
                                           && std::equal (bytes.begin() + (std::ptrdiff_t) kReferenceDataStart, bytes.end(), data.begin(), data.end());
        if (asNode || asReferenceController)
            return image.version;
    }
    return std::nullopt;   // an image the simulator does not know: the version stays
}
} // namespace sim
