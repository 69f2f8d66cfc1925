/*
 * Checks how ReadDeviceInfo turns files of a Linux system tree into GPU ids, model, operating
 * system and memory. Most tests write a small fake tree into a temporary directory with Put, pass
 * that directory as the root and switch live system calls off, so the expected values do not
 * depend on the host. The last test reads the real machine instead and therefore checks only loose
 * bounds. ParseHexId is tested on its own because sysfs stores ids as hex text.
 */
#include "engine/platform/DeviceInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"

namespace engine {
namespace {

// The result is a signed 32-bit value, so ids with the top bit set come out negative: 0xffffffff
// is -1. Nine digits do not fit and give no value, and neither does a prefix without digits or a
// stray letter after valid ones.
TEST(ParseHexId, Table) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"0x10de\n", 4318},   {"10DE", 4318},         {" 0x7 ", 7},          {"0x8086", 0x8086},
        {"0xffffffff", -1},   {"0x80000000", INT32_MIN}, {"0x", std::nullopt}, {"", std::nullopt},
        {"zz", std::nullopt}, {"0x123456789", std::nullopt}, {"0x1g", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseHexId(text), expected) << '"' << text << '"';
}

// Creates the parent directories first, since an ofstream does not create them and would write
// nothing.
void Put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST(DeviceInfo, ReadsFactsFromTheSystemTree) {
    test::TempDir root;
    // card0 is a secondary adapter; card1 is the one the firmware booted on.
    Put(root / "sys/class/drm/card0/device/vendor", "0x8086\n");
    Put(root / "sys/class/drm/card0/device/device", "0x9bc4\n");
    Put(root / "sys/class/drm/card0/device/boot_vga", "0\n");
    Put(root / "sys/class/drm/card1/device/vendor", "0x10de\n");
    Put(root / "sys/class/drm/card1/device/device", "0x1c82\n");
    // The boot flag has to win over card order here: taking the first card would report 0x8086.
    Put(root / "sys/class/drm/card1/device/boot_vga", "1\n");
    Put(root / "sys/class/drm/card1-HDMI-A-1/enabled", "enabled\n");
    Put(root / "sys/class/dmi/id/sys_vendor", "LENOVO\n");
    // The control character must not reach the model string, which is expected to end at "20XW".
    Put(root / "sys/class/dmi/id/product_name", "20XW\x01\n");
    Put(root / "etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    Put(root / "proc/meminfo", "MemTotal:       16318412 kB\nMemFree:  1000 kB\n");

    const DeviceInfo info = ReadDeviceInfo({.root = root.path(), .useLiveSystemCalls = false});
    EXPECT_EQ(info.gpuVendorId, 4318);
    EXPECT_EQ(info.gpuDeviceId, 0x1c82);
    EXPECT_EQ(info.deviceModel, "LENOVO 20XW");
    EXPECT_EQ(info.operatingSystem, "Debian GNU/Linux 12 (bookworm)");
    // Whole megabytes, rounded down: 16318412 / 1024 gives 15935.
    EXPECT_EQ(info.systemMemoryMB, 16318412u / 1024u);
}

TEST(DeviceInfo, FirstCardWithoutBootFlagAndModelWithoutRepeat) {
    test::TempDir root;
    // Compared as text, "card10" would come before "card2" and the result would be 0x1002, so the
    // card numbers must be compared as numbers.
    Put(root / "sys/class/drm/card10/device/vendor", "0x1002");
    Put(root / "sys/class/drm/card2/device/vendor", "0x1af4");
    Put(root / "sys/class/drm/card2/device/device", "0x1050");
    Put(root / "sys/class/dmi/id/sys_vendor", "QEMU");
    // The product name already starts with the vendor, so the vendor is not put in front again as
    // it is for "LENOVO 20XW".
    Put(root / "sys/class/dmi/id/product_name", "QEMU Standard PC");
    Put(root / "etc/os-release", "NAME=Arch\n");
    const DeviceInfo info = ReadDeviceInfo({.root = root.path(), .useLiveSystemCalls = false});
    EXPECT_EQ(info.gpuVendorId, 0x1af4);  // card2 sorts before card10
    EXPECT_EQ(info.gpuDeviceId, 0x1050);
    EXPECT_EQ(info.deviceModel, "QEMU Standard PC");
    EXPECT_EQ(info.operatingSystem, "Arch");
}

// With no drm directory the PCI list is used. The top byte of the class code selects the device:
// 0x03 is a display controller, while 0x02 is passed over although it is listed first.
TEST(DeviceInfo, FallsBackToPciDisplayControllers) {
    test::TempDir root;
    Put(root / "sys/bus/pci/devices/0000:00:01.0/class", "0x020000\n");  // network
    Put(root / "sys/bus/pci/devices/0000:00:01.0/vendor", "0x1af4\n");
    Put(root / "sys/bus/pci/devices/0000:00:02.0/class", "0x030000\n");  // VGA
    Put(root / "sys/bus/pci/devices/0000:00:02.0/vendor", "0x1234\n");
    Put(root / "sys/bus/pci/devices/0000:00:02.0/device", "0x1111\n");
    const DeviceInfo info = ReadDeviceInfo({.root = root.path(), .useLiveSystemCalls = false});
    EXPECT_EQ(info.gpuVendorId, 0x1234);
    EXPECT_EQ(info.gpuDeviceId, 0x1111);
}

TEST(DeviceInfo, EmptySystemGivesDefaults) {
    test::TempDir root;
    const DeviceInfo info = ReadDeviceInfo({.root = root.path(), .useLiveSystemCalls = false});
    EXPECT_EQ(info.gpuVendorId, 0);
    EXPECT_EQ(info.gpuDeviceId, 0);
    EXPECT_EQ(info.deviceModel, "unknown");
    EXPECT_EQ(info.operatingSystem, "unknown");
    EXPECT_EQ(info.systemMemoryMB, 0u);
}

TEST(DeviceInfo, LiveSystemHasMemoryAndProcessors) {
    const DeviceInfo info = ReadDeviceInfo();
    EXPECT_GT(info.systemMemoryMB, 0u);
    EXPECT_GE(info.processorCount, 1);
    EXPECT_NE(info.operatingSystem.find("Linux"), std::string::npos) << info.operatingSystem;
}

}  // namespace
}  // namespace engine
