// Whole-file text helpers that create the folders a file path needs.
#pragma once

#include <string>

namespace Quarn::Game {

class IOFileTool {
public:
    // The whole text of the file, or "" when it does not exist.
    static std::string ReadFile(const std::string& path);
    // When the file does not exist, creates each folder of the path (split
    // at "/", every prefix up to the last part, outer first); not the file.
    static void CreateFile(const std::string& path);
    // The folders as CreateFile, then `content` as the whole file.
    static void CreateFileAndWriteRefresh(const std::string& path, const std::string& content);
};

}  // namespace Quarn::Game
