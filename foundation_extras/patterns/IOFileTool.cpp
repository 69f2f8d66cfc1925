/*
 * Reads and writes whole files in binary mode, so line endings pass through unchanged. Writing
 * first makes the missing folders, then replaces the old content.
 */
#include "foundation_extras/patterns/IOFileTool.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace Quarn::Game {

std::string IOFileTool::ReadFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void IOFileTool::CreateFile(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return;
    std::string prefix;
    size_t start = 0;
    // For "a/b/c.txt" this makes "a", then "a/b", since create_directory adds just one level at a
    // time. A leading slash gives an empty prefix, which is skipped.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        prefix = path.substr(0, slash);
        start = slash + 1;
        if (!prefix.empty() && !fs::exists(prefix, ec)) fs::create_directory(prefix, ec);
    }
}

void IOFileTool::CreateFileAndWriteRefresh(const std::string& path, const std::string& content) {
    CreateFile(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace Quarn::Game
