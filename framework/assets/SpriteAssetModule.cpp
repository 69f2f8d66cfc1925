/*
 * Between InitGameModule and ReleaseGameModule one process-wide handler turns an atlas name into
 * an asynchronous JSON load and passes the result on.
 */
#include "framework/assets/SpriteAssetModule.h"

#include "engine/assets/Assets.h"

void SpriteAssetModule::InitGameModule() {
    // The handler captures this, so ReleaseGameModule must run before the module is destroyed.
    SpriteAtlasRequests::Subscribe([this](const std::string& name, SpriteAtlasRequests::Finish f) {
        OnSpriteAtlasLoad(name, std::move(f));
    });
}

void SpriteAssetModule::ReleaseGameModule() { SpriteAtlasRequests::Unsubscribe(); }

void SpriteAssetModule::OnSpriteAtlasLoad(const std::string& atlasName, SpriteAtlasRequests::Finish onFinish) {
    engine::Assets::LoadAsync<engine::JsonAsset>(atlasName + ".spriteatlasv2",
                                                 [onFinish](const engine::AssetResult<engine::JsonAsset>& r) {
                                                     if (r.ok && onFinish) onFinish(r.asset);
                                                 });
}
