// What the platform layer reaches of the page manager and of the channel's
// save record.
//
// By default the debug advertisement pages open through the UI kit's page
// manager (UIModule) once the UI root has given it its layers, with the page's
// behaviour put on the opened page; before that they are plain objects
// carrying the behaviour (closing destroys the object and broadcasts
// ClosePage). The user guid is the player data's channel record, which binds
// channelGuid when it installs (PlayerLoadingBinding::Install); until then
// the guid is unknown. Tests install their own page calls.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Task.h"
#include "framework/events/E_GameEvent.h"

namespace Quarn::Channel {

struct PlatformPageServices {
    // UIModule.OpenPage(pageType, block): completes when the page is open.
    std::function<engine::Task<bool>(E_UIPageType pageType, bool block)> openPage;
    // UIModule.ClosePage of every open page of that type.
    std::function<void(E_UIPageType pageType)> closePage;
    // The channel record's guid; nothing when the record is not loaded.
    std::function<const std::string*()> channelGuid;

    static PlatformPageServices& Get();
    static void Reset();
};

}  // namespace Quarn::Channel
