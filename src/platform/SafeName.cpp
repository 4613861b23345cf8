#include "SafeName.h"

namespace platform
{
bool isSafeFileName (const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find ("..") != std::string::npos)
        return false;
    for (const char c : name)
    {
        const auto u = (unsigned char) c;
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}
} // namespace platform
