/*
 * Fills a DeviceInfo from the text files Linux exposes under /sys, /etc, /usr/lib and /proc,
 * joining every such path to a caller-supplied root. ReadDeviceInfo runs one reader per fact; they
 * share no state beyond that root, and a missing file falls back to another source, a zero or
 * "unknown" and is not reported as an error. The live calls uname and sysconf run only when the
 * sources ask for them, adding the kernel name and processor count and standing in for a memory
 * size that /proc did not give.
 */
#include "engine/platform/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine {
namespace {

// Makes one read of at most 4096 bytes, so longer files are cut there. Sysfs may report a size
// larger than the content, so gcount() decides the length. An empty file gives an empty string,
// while nullopt means the file could not be opened.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(4096, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string TrimCopy(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Keeps printable ASCII only, so firmware strings cannot carry control bytes
// into logs or analytics.
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s) {
        // Bytes from 0x80 up fail this test whether char is signed or not: they are either
        // negative or above 0x7f.
        if (c >= 0x20 && c < 0x7f) out += c;
    }
    // Trimming comes after the filter, so spaces left at the ends once control bytes are dropped
    // go too.
    return TrimCopy(out);
}

// The leading slash has to go because appending an absolute path with /= would discard the root:
// "/tmp/t" with "/sys/class/drm" gives "/tmp/t/sys/class/drm". The path passed in must not be
// empty.
std::filesystem::path Under(const std::string& root, std::string_view absolute) {
    std::filesystem::path p(root);
    p /= std::string(absolute.substr(1));
    return p;
}

// Device folders (holding vendor, device, boot_vga) of the graphics
// adapters: the DRM cards, else the PCI display controllers (class 0x03xxxx)
// for machines whose adapter has no DRM driver.
std::vector<std::filesystem::path> GpuCandidates(const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // For DRM cards the sort name is the number padded to eight digits, "00000002" for card2 and
    // "00000010" for card10, which makes text order numeric.
    std::vector<std::pair<std::string, fs::path>> found;  // (sort name, device folder)
    // With the error_code overloads a missing or unreadable folder just ends the loop instead of
    // throwing.
    for (fs::directory_iterator it(Under(root, "/sys/class/drm"), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "card0", not the connectors such as "card0-HDMI-A-1".
        if (name.rfind("card", 0) == 0 && name.size() > 4 &&
            std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // card2 before card10
            found.emplace_back(std::string(8 - std::min<std::size_t>(8, name.size() - 4), '0') + name.substr(4),
                               it->path() / "device");
        }
    }
    if (found.empty()) {
        ec.clear();
        for (fs::directory_iterator it(Under(root, "/sys/bus/pci/devices"), ec), end; !ec && it != end;
             it.increment(ec)) {
            auto cls = ReadSmallFile(it->path() / "class");
            // A class file holds text such as "0x030000"; the first two digits are the PCI base
            // class, and the rest may vary. The folder name, a PCI address, is the sort name here.
            if (cls && TrimCopy(*cls).rfind("0x03", 0) == 0) found.emplace_back(it->path().filename().string(), it->path());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& [name, path] : found) out.push_back(std::move(path));
    return out;
}

void ReadGpu(const std::string& root, DeviceInfo& info) {
    const auto candidates = GpuCandidates(root);
    // The adapter the firmware booted on wins; else the first one.
    const std::filesystem::path* chosen = candidates.empty() ? nullptr : &candidates.front();
    // The pointer refers into candidates, so that vector must stay unchanged until the ids are
    // read.
    for (const auto& dev : candidates) {
        if (auto bootVga = ReadSmallFile(dev / "boot_vga"); bootVga && TrimCopy(*bootVga) == "1") {
            chosen = &dev;
            break;
        }
    }
    if (!chosen) return;
    // A missing file leaves the default 0, and text that does not parse is stored as 0 as well.
    if (auto v = ReadSmallFile(*chosen / "vendor")) info.gpuVendorId = ParseHexId(*v).value_or(0);
    if (auto d = ReadSmallFile(*chosen / "device")) info.gpuDeviceId = ParseHexId(*d).value_or(0);
}

std::string ReadModel(const std::string& root) {
    const auto field = [&](std::string_view name) {
        auto text = ReadSmallFile(Under(root, "/sys/class/dmi/id") / std::string(name));
        return text ? Printable(*text) : std::string();
    };
    std::string vendor = field("sys_vendor");
    std::string product = field("product_name");
    if (product.empty()) product = field("board_name");
    std::string model;
    // With both names blank the model stays empty here and becomes "unknown" at the return.
    if (product.empty()) model = vendor;
    else if (vendor.empty() || product.rfind(vendor, 0) == 0) model = product;  // product names often repeat the vendor
    else model = vendor + " " + product;
    return model.empty() ? "unknown" : model;
}

std::string ReadOsName(const std::string& root) {
    auto text = ReadSmallFile(Under(root, "/etc/os-release"));
    // The second path is tried only when the first cannot be opened, not when it lacks a name.
    if (!text) text = ReadSmallFile(Under(root, "/usr/lib/os-release"));
    if (!text) return {};
    std::istringstream lines(*text);
    std::string line;
    std::string name;
    while (std::getline(lines, line)) {
        std::string_view view(line);
        const bool pretty = view.rfind("PRETTY_NAME=", 0) == 0;
        // NAME counts only while nothing has been found; a later PRETTY_NAME overwrites it and
        // ends the search, so the order of the two lines does not matter.
        if (!pretty && !(view.rfind("NAME=", 0) == 0 && name.empty())) continue;
        view.remove_prefix(view.find('=') + 1);
        // The length check keeps a lone quote from matching itself as both opening and closing
        // mark.
        if (view.size() >= 2 && (view.front() == '"' || view.front() == '\'') && view.back() == view.front()) {
            view = view.substr(1, view.size() - 2);
        }
        name = Printable(view);
        if (pretty) break;
    }
    return name;
}

std::uint64_t ReadMemInfoMB(const std::string& root) {
    auto text = ReadSmallFile(Under(root, "/proc/meminfo"));
    if (!text) return 0;
    std::istringstream lines(*text);
    std::string key;
    std::uint64_t kb = 0;
    while (lines >> key) {
        if (key == "MemTotal:") {
            // The file counts in KiB: 16384000 becomes 16000 MiB. An unreadable number gives 0,
            // which lets ReadDeviceInfo try sysconf.
            if (lines >> kb) return kb / 1024;
            return 0;
        }
        lines.ignore(1 << 20, '\n');
    }
    return 0;
}

}  // namespace

std::optional<std::int32_t> ParseHexId(std::string_view text) {
    std::string s = TrimCopy(text);
    std::string_view v(s);
    // A bare "0x" keeps its prefix and is then rejected at the x, which is no hex digit.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v.remove_prefix(2);
    // Eight digits fill 32 bits exactly, so the shifts below cannot push a digit out.
    if (v.empty() || v.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : v) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // "1a2" builds up as 0x1, 0x1a, 0x1a2.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

DeviceInfo ReadDeviceInfo(const DeviceInfoSources& sources) {
    DeviceInfo info;
    ReadGpu(sources.root, info);
    info.deviceModel = ReadModel(sources.root);

    std::string os = ReadOsName(sources.root);
    if (sources.useLiveSystemCalls) {
        utsname uts{};
        if (::uname(&uts) == 0) {
            const std::string kernel = Printable(std::string(uts.sysname) + " " + uts.release);
            os = os.empty() ? kernel : os + "; " + kernel;
        }
    }
    info.operatingSystem = os.empty() ? "unknown" : os;

    info.systemMemoryMB = ReadMemInfoMB(sources.root);
    if (sources.useLiveSystemCalls) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        // sysconf answers -1 on failure, hence the checks for positive values. As an example,
        // 4194304 pages of 4096 bytes give 16384 MiB.
        if (info.systemMemoryMB == 0 && pages > 0 && pageSize > 0) {
            info.systemMemoryMB = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / (1024 * 1024);
        }
        const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
        info.processorCount = cpus > 0 ? static_cast<int>(cpus) : 1;
    }
    return info;
}

}  // namespace engine
