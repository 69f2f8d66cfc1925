/*
 * Loads the build's channel settings from built-in JSON and tolerates incomplete data. The detail
 * readers supply the wanted channel name and the candidate entries; ChannelConfigBase::Select runs
 * them through FromJson until one matches and caches it. ChannelShowOnEnable compares the cached
 * channel with its own list.
 */
#include "framework/platform/ChannelConfig.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"

namespace Quarn::Channel {

namespace detail {
namespace {
std::shared_ptr<engine::JsonAsset> ReadBuiltIn(const std::string& path) {
    const std::string address = "Resources/" + path;
    // A missing asset is no error here: say nothing and fall back.
    if (!engine::Assets::Resolve<engine::JsonAsset>(address)) return nullptr;
    return engine::Assets::LoadNow<engine::JsonAsset>(address);
}
}  // namespace

// The name is settled in three steps: the default "editor", then the table's string, then a
// non-empty environment variable. When the table is missing or not an object the result is false
// before the variable is read, and Select uses its fallback.
bool ReadEditorChannel(std::string& out) {
    auto a = ReadBuiltIn(ChannelConfigTable::resourcesPath);
    if (!a || !a->data().is_object()) return false;
    ChannelConfigTable t;
    if (auto it = a->data().find("editorChannel"); it != a->data().end() && it->is_string()) t.editorChannel = *it;
    // A developer runs the shipped data on another channel (the editor
    // channel and its console) without editing the table.
    if (const char* env = std::getenv(ChannelConfigTable::kChannelVariable); env && *env) t.editorChannel = env;
    out = t.editorChannel;
    return true;
}

// A missing asset gives an empty list, for which Select caches a default-built configuration.
// Array elements that are not objects are skipped.
std::vector<nlohmann::json> ReadConfigEntries(const std::string& path) {
    std::vector<nlohmann::json> out;
    auto a = ReadBuiltIn(path);
    if (!a) return out;
    if (a->data().is_array()) {
        for (const auto& e : a->data())
            if (e.is_object()) out.push_back(e);
    } else if (a->data().is_object()) {
        out.push_back(a->data());
    }
    return out;
}
}  // namespace detail

namespace {
template <class V>
void Get(const nlohmann::json& j, const char* key, V& out) {
    // Null counts as absent. A failed conversion throws before the assignment, so text under
    // "version" leaves it at 0.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    try {
        out = it->get<V>();
    } catch (const nlohmann::json::exception&) {
        // Wrong kind: keep the default.
    }
}
}  // namespace

ChannelConfig ChannelConfig::FromJson(const nlohmann::json& data) {
    ChannelConfig c;
    if (!data.is_object()) return c;
    Get(data, "channel", c.channel);
    Get(data, "version", c.version);
    Get(data, "appId", c.appId);
    Get(data, "appSecret", c.appSecret);
    Get(data, "serverURL", c.serverURL);
    Get(data, "VersionStr", c.VersionStr);
    // Read through an int that starts at the default, so a missing or text value casts back to
    // Editor.
    int type = static_cast<int>(c.platformType);
    Get(data, "platformType", type);
    c.platformType = static_cast<E_PlatformType>(type);
    if (auto it = data.find("adConfig"); it != data.end() && it->is_object()) {
        Get(*it, "reward", c.adConfig.reward);
        Get(*it, "insert", c.adConfig.insert);
    }
    if (auto it = data.find("tkConfig"); it != data.end() && it->is_object()) {
        Get(*it, "appId", c.tkConfig.appId);
        Get(*it, "serverUrl", c.tkConfig.serverUrl);
        Get(*it, "debug", c.tkConfig.debug);
    }
    Get(data, "outputFolder", c.outputFolder);
    Get(data, "defines", c.defines);
    Get(data, "pingAddress", c.pingAddress);
    if (auto it = data.find("telvane"); it != data.end() && it->is_object()) {
        Get(*it, "host", c.telvane.host);
        Get(*it, "port", c.telvane.port);
        Get(*it, "isTestPath", c.telvane.isTestPath);
        Get(*it, "userGroupPath", c.telvane.userGroupPath);
        Get(*it, "caFile", c.telvane.caFile);
    }
    return c;
}

const std::string& ChannelConfig::VersionString() {
    if (!_versionString.empty()) return _versionString;
    int64_t v = version;
    std::string text;
    // Takes two decimal digits at a time from the right and puts them in front: 10203 gives "3",
    // then "2.3", then "1.2.3". Leading zeros vanish, and later changes to version do not alter
    // the cached text.
    for (int part = 0; part < 3; ++part) {
        text = std::to_string(v % 100) + text;
        if (part != 2) text = "." + text;
        v /= 100;
    }
    _versionString = text;
    return _versionString;
}

std::string ChannelConfig::OutputFolder() const {
    std::error_code ec;
    // The folder is resolved beside the working directory: from /work/game, "out" becomes
    // /work/out. With the error code, a failed lookup gives an empty path instead of throwing.
    std::filesystem::path p = std::filesystem::current_path(ec).parent_path() / outputFolder;
    std::string s = p.string();
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

void ChannelShowOnEnable::OnEnable() {
    const std::string& channel = ChannelConfig::RealInstance()->channel;
    // Checked at each enabling; an empty list matches no channel and hides the object everywhere.
    if (std::find(showChannel.begin(), showChannel.end(), channel) == showChannel.end())
        gameObject()->SetActive(false);
}

void ChannelShowOnEnable::ReadFields(engine::FieldReader& reader) { reader.Read("showChannel", showChannel); }

}  // namespace Quarn::Channel
