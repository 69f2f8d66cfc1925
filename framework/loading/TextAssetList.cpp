/*
 * Turns a ".textlist.json" file into an ordered list of named texts, all read in full while the
 * list itself loads. The loader appends the entries of "folder" first and those of "files" after
 * them, so a document with both gives one list with the folder's texts in front. Folder files are
 * read straight from disk, while listed files go through the asset system. An entry that cannot be
 * opened throws, so no partly filled list is returned.
 */
#include "framework/loading/TextAssetList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"

namespace fs = std::filesystem;

namespace {
// Binary mode keeps the bytes as they are on disk, without line-end translation.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw engine::AssetError("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Cuts at the first dot, not the last: "a.b.json" gives "a", so two files that differ only after
// the first dot share a name.
std::string StemOf(const fs::path& p) {
    std::string name = p.filename().string();
    auto dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

void TextAssetList::RegisterLoader() {
    engine::Assets::RegisterLoader<TextAssetList>(
        {".textlist.json"}, [](const std::string& address, const fs::path& path) -> std::shared_ptr<engine::Asset> {
            nlohmann::json j = nlohmann::json::parse(ReadFile(path));
            auto out = std::make_shared<TextAssetList>();
            const fs::path root = engine::Assets::Root();
            if (auto f = j.find("folder"); f != j.end()) {
                if (!f->is_string()) throw engine::AssetError(path.string() + ": field \"folder\" must be a folder name");
                const std::string folder = *f;
                // As asset addresses: relative to the data folder and never out of it.
                if (!engine::Assets::IsSafeAddress(folder))
                    throw engine::AssetError(path.string() + ": field \"folder\" (\"" + folder + "\") leaves the data folder");
                std::vector<fs::path> files;
                // With an error code, a folder that cannot be opened gives an empty walk instead
                // of an exception; the check after the loop turns that into an AssetError naming
                // the list.
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(root / folder, ec))
                    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
                if (ec) throw engine::AssetError(address + ": folder \"" + folder + "\" cannot be read");
                // Directory iteration has no defined order, so sorting makes the list order
                // repeatable.
                std::sort(files.begin(), files.end());
                for (const auto& p : files) out->list.push_back({StemOf(p), ReadFile(p)});
            }
            if (auto f = j.find("files"); f != j.end() && f->is_array()) {
                for (const auto& a : *f) {
                    if (!a.is_string()) throw engine::AssetError(address + ": \"files\" holds a non-text entry");
                    auto text = engine::Assets::LoadNow<engine::TextAsset>(a.get<std::string>());
                    if (!text) throw engine::AssetError(address + ": listed file missing: " + a.get<std::string>());
                    out->list.push_back({StemOf(a.get<std::string>()), text->text()});
                }
            }
            return out;
        });
}
