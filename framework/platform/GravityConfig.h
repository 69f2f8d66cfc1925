// The analytics channel configuration asset: an access token (empty by
// default) and a debug switch, selected per channel like ChannelConfig.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "framework/platform/ChannelConfig.h"

namespace Quarn::Channel {

class GravityConfig : public ChannelConfigBase<GravityConfig> {
public:
    static constexpr const char* kTypeName = "GravityConfig";

    std::string accessToken;
    bool debug = false;

    // Unknown keys are ignored; a value of the wrong kind keeps the default.
    static GravityConfig FromJson(const nlohmann::json& data) {
        GravityConfig c;
        if (!data.is_object()) return c;
        Read(data, "channel", c.channel);
        Read(data, "accessToken", c.accessToken);
        Read(data, "debug", c.debug);
        return c;
    }

private:
    template <class V>
    static void Read(const nlohmann::json& j, const char* key, V& out) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return;
        try {
            out = it->get<V>();
        } catch (const nlohmann::json::exception&) {
        }
    }
};

}  // namespace Quarn::Channel
