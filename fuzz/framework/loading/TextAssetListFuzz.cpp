// Arbitrary text as a text list (".textlist.json") under a scratch data
// folder holding one table folder and one text file: it is refused with an
// error or lists texts from inside the data folder; it never crashes, hangs,
// leaks or reads a file outside the data folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "framework/loading/TextAssetList.h"

namespace fs = std::filesystem;

namespace {

const std::string kOutside = "read from outside the data folder";

fs::path MakeScratch() {
    const fs::path base = fs::temp_directory_path() / ("gd_textlist_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "data/Tables");
    fs::create_directories(base / "data/Texts");
    fs::create_directories(base / "outside");
    std::ofstream(base / "data/Tables/tbl_a.json") << "[1]";
    std::ofstream(base / "data/Texts/a.txt") << "text";
    std::ofstream(base / "outside/tbl_secret.json") << kOutside;
    std::ofstream(base / "secret.json") << kOutside;
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path base = [] {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        TextAssetList::RegisterLoader();
        fs::path b = MakeScratch();
        engine::Assets::SetRoot(b / "data");
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("gd_textlist_fuzz_" + std::to_string(::getpid()))); });
        return b;
    }();
    {
        std::ofstream out(base / "data/List.textlist.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Assets::ClearCache();
    std::string error;
    if (auto list = engine::Assets::LoadNow<TextAssetList>("List", &error))
        for (const NamedTextAsset& t : list->list)
            if (t.text == kOutside) std::abort();  // a file outside the data folder was read
    return 0;
}
