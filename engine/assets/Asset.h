// Loaded assets. Every asset kind derives from Asset; kinds register a loader
// (file extensions and a parse function) with the asset system. Built in here:
// TextAsset (any text file), JsonAsset (designer data as JSON) and Template
// (see Template.h). Other engine libraries add theirs (sprites, audio clips).
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    // The address it was loaded from (relative to the data root, as asked).
    const std::string& address() const { return m_address; }
    // The file it was read from.
    const std::filesystem::path& path() const { return m_path; }
    void SetOrigin(std::string address, std::filesystem::path path) {
        m_address = std::move(address);
        m_path = std::move(path);
    }

private:
    std::string m_address;
    std::filesystem::path m_path;
};

// Raised by loaders and template builders for bad data; the text names the file
// or template and the field.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextAsset : public Asset {
public:
    TextAsset() = default;
    explicit TextAsset(std::string text) : m_text(std::move(text)) {}
    const std::string& text() const { return m_text; }
    size_t size() const { return m_text.size(); }

private:
    std::string m_text;
};

// A designer asset: a JSON document the game interprets.
class JsonAsset : public Asset {
public:
    JsonAsset() = default;
    explicit JsonAsset(nlohmann::json data) : m_data(std::move(data)) {}
    const nlohmann::json& data() const { return m_data; }

private:
    nlohmann::json m_data;
};

}  // namespace engine
