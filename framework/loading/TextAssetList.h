// A designer list of text assets: the configuration table folders are
// addresses of such lists. File "<address>.textlist.json":
//   { "folder": "Tables" }            every "*.json" file of data/Tables, by name
//   { "files": ["Texts/a.txt", ...] } the listed addresses, in order
// Each entry is named after its file without the extension.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/Asset.h"

struct NamedTextAsset {
    std::string name;
    std::string text;
};

class TextAssetList : public engine::Asset {
public:
    std::vector<NamedTextAsset> list;
    // Registers the ".textlist.json" loader with the asset system; idempotent.
    static void RegisterLoader();
};
