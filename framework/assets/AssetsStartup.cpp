/*
 * Binds three module types to GameInstance start-up slots 0, 2 and 6, then registers each under
 * the same name as a component type.
 */
#include "framework/assets/AssetsStartup.h"

#include "engine/core/ComponentRegistry.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/assets/SoundModule.h"
#include "framework/assets/SpriteAssetModule.h"
#include "framework/core/GameInstance.h"

void AssetsStartup::Install() {
    GameInstance::SetStartupModule<SpriteAssetModule>(0, "SpriteAssetModule");
    GameInstance::SetStartupModule<SoundModule>(2, "SoundModule");
    GameInstance::SetStartupModule<GameModule_Asset>(6, "GameModule_Asset");
    engine::RegisterComponentType<SpriteAssetModule>("SpriteAssetModule");
    engine::RegisterComponentType<SoundModule>("SoundModule");
    engine::RegisterComponentType<GameModule_Asset>("GameModule_Asset");
    // UISoundEffect gets no slot, since it is a plain component on a UI object and not a game
    // module.
    engine::RegisterComponentType<UISoundEffect>("UISoundEffect");
}
