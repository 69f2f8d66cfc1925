// Answers requests for sprite atlases bound late: the atlas at the address
// "<name>.spriteatlasv2" is loaded and handed to the requester; a failed load
// delivers nothing. The first start-up module.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "framework/core/BaseGameModule.h"

// The engine's notification that an atlas is wanted by name. The engine's
// renderer resolves sprites by address and never asks (no late-bound atlases); this is the
// one place a late-bound atlas request is made.
class SpriteAtlasRequests {
public:
    using Finish = std::function<void(std::shared_ptr<engine::JsonAsset> atlas)>;
    using Handler = std::function<void(const std::string& atlasName, Finish onFinish)>;
    static void Subscribe(Handler h) { H() = std::move(h); }
    static void Unsubscribe() { H() = nullptr; }
    static bool Request(const std::string& atlasName, Finish onFinish) {
        if (!H()) return false;
        H()(atlasName, std::move(onFinish));
        return true;
    }

private:
    static Handler& H() {
        static Handler h;
        return h;
    }
};

class SpriteAssetModule : public BaseGameModule<SpriteAssetModule> {
public:
    SpriteAssetModule() = default;
    SpriteAssetModule(const SpriteAssetModule& o) : BaseGameModule<SpriteAssetModule>(o) {}

    void InitGameModule() override;
    void ReleaseGameModule() override;
    void OnSpriteAtlasLoad(const std::string& atlasName, SpriteAtlasRequests::Finish onLoadSpriteAtlasFinish);
};
