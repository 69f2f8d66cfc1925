// Sprite addresses to image files and sprite facts. Images live under the
// data root (data/ by default) at their address, with or without a .png or
// .jpg extension. Addresses that would leave the data root (absolute paths,
// "..", back-slashes) never reach the file system and get the placeholder.
// Placeholders take their look from the style table at
// kPlaceholderStylesAddress under the data root when there is one.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Placeholder.h"
#include "engine/render/RenderTypes.h"

namespace engine {

// Where the placeholder style table lives, under the data root.
inline constexpr const char* kPlaceholderStylesAddress = "Config/PlaceholderStyles.json";

class SpriteCatalog {
public:
    static SpriteCatalog& Instance();
    static void ResetInstance();

    // The folder addresses are resolved in. Until set, the asset system's root
    // (the game's data folder).
    void SetDataRoot(std::filesystem::path root);
    std::filesystem::path DataRoot() const;

    // The image file for an address, when one exists and the address is safe.
    std::optional<std::filesystem::path> ResolveFile(std::string_view address) const;
    static bool IsSafeAddress(std::string_view address);

    // Size, slice border and pixels-per-unit; placeholders are 128 x 128.
    const SpriteInfo& Info(std::string_view address);
    // Slice border in pixels (left, bottom, right, top) for sliced and filled images.
    void SetBorder(std::string_view address, Vector4 border);
    void SetPixelsPerUnit(std::string_view address, float ppu);
    // Real pixel size learnt by a backend that decoded the file.
    void SetSize(std::string_view address, int width, int height);

    // The placeholder of an address: its style from the table, or the hashed
    // look; the address is printed on it only under ShowPlaceholderAddresses.
    PlaceholderLook PlaceholderFor(std::string_view address);
    // The style table, read from the data root on first use; a missing file
    // is an empty table, a malformed one is reported (file, rule, field) once
    // through the log and its good rules kept.
    const PlaceholderStyles& Styles();
    const std::vector<std::string>& styleErrors();
    // Replaces the table (tests, tools).
    void SetStyles(PlaceholderStyles styles);

    // Debug switch for the whole process: print each placeholder's address on
    // it (the last path segment) instead of its glyph. Off for players. Set it
    // before drawing: backends keep the images they made.
    static void ShowPlaceholderAddresses(bool show);
    static bool placeholderAddressesShown();

private:
    SpriteCatalog();
    std::filesystem::path root_;  // empty: follow the asset system
    std::map<std::string, SpriteInfo, std::less<>> infos_;
    std::optional<PlaceholderStyles> styles_;
    std::vector<std::string> styleErrors_;
};

}  // namespace engine
