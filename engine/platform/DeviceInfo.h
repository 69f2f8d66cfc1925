// Facts about the machine the game runs on, read once from the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DeviceInfo {
    // PCI ids of the primary graphics adapter (0 when none is found). Kept as
    // signed 32-bit values; an id above 0x7fffffff reads as a negative number
    // with the same bits.
    std::int32_t gpuVendorId = 0;
    std::int32_t gpuDeviceId = 0;
    // Vendor and product of the machine, e.g. "LENOVO 20XW"; "unknown" when
    // the firmware does not say.
    std::string deviceModel = "unknown";
    // e.g. "Debian GNU/Linux 12 (bookworm); Linux 6.1.0-13-amd64".
    std::string operatingSystem = "unknown";
    // Installed memory in MiB (0 when unknown).
    std::uint64_t systemMemoryMB = 0;
    // Logical processors (at least 1).
    int processorCount = 1;
};

// Where the facts are read from; tests point `root` at a fake tree.
struct DeviceInfoSources {
    std::string root = "/";  // prefix of /sys, /etc and /proc paths
    bool useLiveSystemCalls = true;  // uname, sysconf (off in tests)
};

DeviceInfo ReadDeviceInfo(const DeviceInfoSources& sources = {});

// Parses a sysfs id such as "0x10de\n" (hex, optional 0x prefix, surrounding
// space allowed) into its 32-bit pattern; nothing for anything else.
std::optional<std::int32_t> ParseHexId(std::string_view text);

}  // namespace engine
