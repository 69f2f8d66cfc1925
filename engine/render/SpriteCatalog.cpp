/*
 * Maps sprite addresses to files under a data root and remembers the size, border and scale of
 * each sprite asked about. An address is checked as text before a path is built from it. Info
 * caches its answer on first request, and the setters call it first so that the entry they change
 * exists. The placeholder style table is loaded when first needed and kept until the root changes
 * or another table is set. Callers share one instance made on demand, while the switch for printed
 * addresses lives outside it and survives a reset.
 */
#include "engine/render/SpriteCatalog.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Placeholder.h"

namespace engine {

namespace {
bool g_showAddresses = false;

std::unique_ptr<SpriteCatalog>& Slot() {
    // Built on first use, so it also works when called during static initialisation elsewhere.
    static std::unique_ptr<SpriteCatalog> slot;
    return slot;
}

// Width and height from a PNG file's IHDR chunk.
bool ReadPngSize(const std::filesystem::path& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    // PNG numbers are big-endian: bytes 0, 0, 1, 44 give 300. A value with its top bit set turns
    // negative and fails the range check below.
    auto be = [&](int o) { return (b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]; };
    w = be(16);
    h = be(20);
    return w > 0 && h > 0 && w < 65536 && h < 65536;
}
}  // namespace

SpriteCatalog& SpriteCatalog::Instance() {
    auto& s = Slot();
    if (!s) s.reset(new SpriteCatalog());
    return *s;
}

// References obtained from the old instance dangle after this.
void SpriteCatalog::ResetInstance() { Slot().reset(); }

SpriteCatalog::SpriteCatalog() = default;

std::filesystem::path SpriteCatalog::DataRoot() const { return root_.empty() ? Assets::Root() : root_; }

// Forgets all that may depend on the old root, including borders and scales set by hand and a
// table given to SetStyles.
void SpriteCatalog::SetDataRoot(std::filesystem::path root) {
    root_ = std::move(root);
    infos_.clear();
    styles_.reset();
    styleErrors_.clear();
}

void SpriteCatalog::ShowPlaceholderAddresses(bool show) { g_showAddresses = show; }
bool SpriteCatalog::placeholderAddressesShown() { return g_showAddresses; }

const PlaceholderStyles& SpriteCatalog::Styles() {
    if (styles_) return *styles_;
    // An empty table is stored before reading, so a missing file is not looked for again on later
    // calls.
    styles_.emplace();
    std::error_code ec;
    const std::filesystem::path file = DataRoot() / kPlaceholderStylesAddress;
    if (!std::filesystem::exists(file, ec)) return *styles_;
    std::ifstream in(file, std::ios::binary);
    std::string text;
    // A directory can open as a stream on some systems, hence the check of the file type.
    if (std::filesystem::is_regular_file(file, ec) && in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!std::filesystem::is_regular_file(file, ec) || in.bad()) {
        styleErrors_.push_back(file.string() + ": cannot be read as a file");
    } else {
        *styles_ = PlaceholderStyles::Parse(text, file.string(), styleErrors_);
    }
    for (const std::string& e : styleErrors_) Log::Error("placeholder styles: " + e);
    return *styles_;
}

const std::vector<std::string>& SpriteCatalog::styleErrors() {
    // Called for its side effect: loading the table fills the error list.
    Styles();
    return styleErrors_;
}

void SpriteCatalog::SetStyles(PlaceholderStyles styles) {
    styles_ = std::move(styles);
    styleErrors_.clear();
}

PlaceholderLook SpriteCatalog::PlaceholderFor(std::string_view address) {
    return PlaceholderLookFor(address, Styles(), g_showAddresses);
}

// Compares whole segments, so "a/../b" is refused but "a..b/c" passes.
bool SpriteCatalog::IsSafeAddress(std::string_view a) {
    if (a.empty() || a.front() == '/' || a.find('\\') != std::string_view::npos ||
        a.find('\0') != std::string_view::npos || a.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    // `<=` admits the empty segment after a trailing slash, where `start` equals the size.
    while (start <= a.size()) {
        size_t end = a.find('/', start);
        std::string_view seg = a.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (seg == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

std::optional<std::filesystem::path> SpriteCatalog::ResolveFile(std::string_view address) const {
    if (!IsSafeAddress(address)) return std::nullopt;
    std::error_code ec;
    // The exact address wins over an added extension, and .png over .jpg.
    for (const char* ext : {"", ".png", ".jpg"}) {
        std::filesystem::path p = DataRoot() / (std::string(address) + ext);
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

// The reference stays valid until the root changes or the instance is reset. Absence is cached
// too, so a file added later goes unnoticed. A file that is not PNG keeps the placeholder size
// until SetSize is called.
const SpriteInfo& SpriteCatalog::Info(std::string_view address) {
    auto it = infos_.find(address);
    if (it != infos_.end()) return it->second;
    SpriteInfo info;
    info.address = std::string(address);
    info.width = info.height = kPlaceholderSize;
    if (auto file = ResolveFile(address)) {
        info.fromFile = true;
        int w = 0, h = 0;
        if (ReadPngSize(*file, w, h)) {
            info.width = w;
            info.height = h;
        }
    }
    return infos_.emplace(std::string(address), std::move(info)).first->second;
}

void SpriteCatalog::SetBorder(std::string_view address, Vector4 border) {
    Info(address);
    infos_.find(address)->second.border = border;
}

void SpriteCatalog::SetPixelsPerUnit(std::string_view address, float ppu) {
    Info(address);
    // Zero or negative values leave the old scale in place.
    if (ppu > 0) infos_.find(address)->second.pixelsPerUnit = ppu;
}

void SpriteCatalog::SetSize(std::string_view address, int width, int height) {
    Info(address);
    auto& i = infos_.find(address)->second;
    if (width > 0 && height > 0) {
        i.width = width;
        i.height = height;
    }
}

}  // namespace engine
