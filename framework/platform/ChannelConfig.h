// The channel configuration: a designer asset built into the application that
// names the build's channel, its version, ids, advertisement units and
// analytics settings, the platform type and the connectivity ping address.
//
// Built-in resources (data/Resources/...):
//   "Quarn/ChannelConfig/ChannelConfigTable"  { "editorChannel": "editor" }
//   "Quarn/ChannelConfig/ChannelConfig"       one object or an array of objects,
//                                             one per channel the build may be for
// Secrets (appSecret) keep their key with an empty default in shipped data and
// are never logged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace Quarn::Channel {

enum class E_PlatformType : int {
    None = 0,
    Editor = 1,
    Debug = 2,
    Test = 3,
    Google = 10,
    Ios = 20,
    WeChat = 30,
    Byte = 40,
    ByteNative = 50,
    KuaiShou = 60,
    Oversea = 70,
    Osprindle = 80,
    // The desktop player's build of this game (no publisher): the debug
    // advertisement page stands in for an advertising network, and the
    // developer console opens only after its code.
    Desktop = 90,
};

struct ChannelConfigTable {
    static constexpr const char* folderPath = "Quarn/ChannelConfig/";
    static constexpr const char* resourcesPath = "Quarn/ChannelConfig/ChannelConfigTable";
    std::string editorChannel = "editor";
    // The environment variable that, when set, names the channel instead
    // (GAME_CHANNEL=editor: the developers' channel with its console).
    static constexpr const char* kChannelVariable = "GAME_CHANNEL";
};

struct AdConfig {
    std::vector<std::string> reward{"test"};
    std::string insert = "test";
};

// The analytics service's settings (read by the analytics start-up).
struct ThinkingDataConfig {
    std::string appId = "test";
    std::string serverUrl;
    bool debug = false;
};

// The publisher's configuration server (test mode and user group). An empty
// host turns the requests off: nothing is sent and the build is not in test
// mode. Always https; caFile trusts a private certificate instead of the
// system's (verification stays on).
struct TelvaneServerConfig {
    std::string host;
    int port = 9090;
    std::string isTestPath = "/getPlatformInfo";
    std::string userGroupPath = "/getPlatformInfo2";
    std::string caFile;
};

namespace detail {
// The built-in table's wanted channel, or nothing when the asset is missing.
bool ReadEditorChannel(std::string& out);
// Every entry at a built-in path (object: one; array: each), in order.
std::vector<nlohmann::json> ReadConfigEntries(const std::string& path);
}  // namespace detail

// T: the derived configuration (with `channel` and static FromJson).
template <class T>
class ChannelConfigBase {
public:
    std::string channel = "editor";

    static std::string ResourcesPath() { return std::string(ChannelConfigTable::folderPath) + T::kTypeName; }

    // The configuration of the build's channel; selected and cached at first use.
    static T* Instance() { return Select(s_instance, "editor"); }
    // The same selection; a missing table asset wants the empty channel.
    static T* RealInstance() { return Select(s_real, ""); }

    // Tests: forget both cached objects.
    static void ResetForTests() {
        s_instance.reset();
        s_real.reset();
    }
    // Tests and tools: use this object as the configuration.
    static void SetInstanceForTests(std::shared_ptr<T> config) { s_instance = std::move(config); }

private:
    static T* Select(std::shared_ptr<T>& cache, const char* fallback) {
        if (cache) return cache.get();
        std::string wanted;
        if (!detail::ReadEditorChannel(wanted)) wanted = fallback;
        for (const nlohmann::json& entry : detail::ReadConfigEntries(ResourcesPath())) {
            auto candidate = std::make_shared<T>(T::FromJson(entry));
            if (candidate->channel == wanted) {
                cache = std::move(candidate);
                return cache.get();
            }
            // Entries examined before the match are dropped at once.
        }
        cache = std::make_shared<T>();
        return cache.get();
    }
    static inline std::shared_ptr<T> s_instance;
    static inline std::shared_ptr<T> s_real;
};

class ChannelConfig : public ChannelConfigBase<ChannelConfig> {
public:
    static constexpr const char* kTypeName = "ChannelConfig";

    int version = 0;
    std::string appId;
    std::string appSecret;  // never shipped, never logged
    std::string serverURL;
    std::string VersionStr = "V1";
    E_PlatformType platformType = E_PlatformType::Editor;
    AdConfig adConfig;
    ThinkingDataConfig tkConfig;
    std::string outputFolder;
    std::vector<std::string> defines;
    // The connectivity check's address; empty (the desktop default) turns it off.
    std::string pingAddress;
    TelvaneServerConfig telvane;

    std::string GMCDKEY_URL() const { return serverURL + "ServerConfig/"; }
    std::string CdnURL() const { return serverURL + VersionStr + "/"; }
    std::string OutputFolder() const;
    // 10203 -> "1.2.3"; cached at first use.
    const std::string& VersionString();

    // Unknown keys are ignored; a value of the wrong kind keeps the default.
    static ChannelConfig FromJson(const nlohmann::json& data);

private:
    std::string _versionString;
};

// Keeps its object visible only in builds of the listed channels.
class ChannelShowOnEnable : public engine::Component {
public:
    ChannelShowOnEnable() = default;
    ChannelShowOnEnable(const ChannelShowOnEnable& o) : engine::Component(o), showChannel(o.showChannel) {}
    std::vector<std::string> showChannel{"editor"};
    void OnEnable() override;
    void ReadFields(engine::FieldReader& reader) override;
};

}  // namespace Quarn::Channel
