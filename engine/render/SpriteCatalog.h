// Sprite addresses to image files and sprite facts. Images live under the
// data root (data/ by default) at their address, with or without a .png or
// .jpg extension. Addresses that would leave the data root (absolute paths,
// "..", back-slashes) never reach the file system and get the placeholder.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/RenderTypes.h"

namespace engine {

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

private:
    SpriteCatalog();
    std::filesystem::path root_;  // empty: follow the asset system
    std::map<std::string, SpriteInfo, std::less<>> infos_;
};

}  // namespace engine
