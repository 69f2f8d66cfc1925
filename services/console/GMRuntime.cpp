/*
 * Runs the console from the component's callbacks: Update waits for the save module, loads the
 * stored code and the address once, then refreshes the labels and reads the keys. Two codes meet
 * here, the entered one from the channel save and the downloaded one; their setters close the
 * console when IsValid no longer holds. RequestCode brings in the downloaded one from a file or
 * over https. Pauses are counted in m_heldPauses, so only as many are given back as were taken,
 * and OnDestroy returns the rest.
 */
#include "services/console/GMRuntime.h"

#include <fstream>
#include <iterator>

#include "battle/buffs/BattleSys_Buff.h"
#include "battle/combat/BulletActor.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/imgui/ImGuiLayer.h"
#include "foundation/LogSystem.h"
#include "foundation/WebRequestUtil.h"
#include "framework/core/GameInstance.h"
#include "framework/core/World.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/platform/Platform.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/save/SaveDataModule.h"
#include "services/console/GMCommands.h"

namespace Quarn::GM {

using Quarn::Channel::E_PlatformType;

GMNeighbours& GMNeighbours::Get() {
    static GMNeighbours n = [] {
        GMNeighbours d;
        d.showDictTips = [](const std::string& key, float seconds) { UITipsModule::ShowDictTips(key, seconds); };
        d.openPage = [](E_UIPageType page, std::vector<int> args) {
            UIModule* ui = UIModule::Instance();
            if (ui == nullptr) {
                LogUtil::Info("[GM] no page manager: page " + std::to_string(static_cast<int>(page)) + " not opened");
                return;
            }
            // Only the first two arguments are passed on; further ones are dropped.
            if (args.size() >= 2) ui->OpenPage<int, int>(page, true, args[0], args[1]).Forget();
            else if (args.size() == 1) ui->OpenPage<int>(page, true, args[0]).Forget();
            else ui->OpenPage(page).Forget();
        };
        d.addGlobalBuff = [](const std::string& buffId, int layers) {
            if (BattleSys_Buff* buffs = BattleSys_Buff::Instance())
                buffs->AddGlobalBuff(buffId, layers);
            else
                LogUtil::Info("[GM] battle-wide buff \"" + buffId + "\" not added: no battle is running");
        };
        return d;
    }();
    return n;
}

void GMNeighbours::Reset() {
    GMNeighbours& n = Get();
    // Filled on the first call with whatever the hooks hold then, so Reset has to run once before
    // a test replaces any hook in order to bring back the built-in ones.
    static const GMNeighbours defaults = n;
    n = defaults;
}

namespace {
// The console key: F1, or the key left of 1.
bool ConsoleKeyDown() {
    return engine::Input::GetKeyDown(engine::KeyCode::F1) || engine::Input::GetKeyDown(engine::KeyCode::BackQuote);
}
}  // namespace

GMRuntime::~GMRuntime() = default;

GMRuntime* GMRuntime::Find() {
    GameInstance* gi = GameInstance::Instance();
    if (gi == nullptr) return nullptr;
    return gi->gameObject()->GetComponentInChildren<GMRuntime>(true);
}

bool GMRuntime::IsValid() const {
    if (Quarn::Channel::Platform* p = Quarn::Channel::Platform::Current()) {
        const E_PlatformType t = p->Type();
        if (t == E_PlatformType::Editor || t == E_PlatformType::Debug || t == E_PlatformType::Test) return true;
    }
    // Without a platform, or on another type, the entered code has to equal the downloaded one.
    return CheckCDKEY(gm_CDKEY);
}

// Both codes start empty, so without the empty test a console that has downloaded nothing would
// count as a match.
bool GMRuntime::CheckCDKEY(const std::string& cdkey) const { return !realGM_CDKEY.empty() && realGM_CDKEY == cdkey; }

void GMRuntime::SetGM_CDKEY(const std::string& value) {
    gm_CDKEY = value;
    if (ChannelSaveData* channel = SaveDataModule::ChannelSave()) {
        channel->gmCode = value;
        // The code is stored whether or not it matches, so one entered before the download arrives
        // can still become valid later.
        if (SaveDataModule* m = SaveDataModule::Instance()) m->channelStrategy.SaveData();
    }
    if (!IsValid() && isShowHide) SetIsShowHide(false);
}

void GMRuntime::SetRealGM_CDKEY(const std::string& value) {
    realGM_CDKEY = value;
    // Covers a downloaded code that changes while the console is open on a platform that needs it.
    if (!IsValid() && isShowHide) SetIsShowHide(false);
}

void GMRuntime::SetIsShowHide(bool value) {
    if (isShowHide == value) return;
    isShowHide = value;
    if (value) Show();
    else Hide();
}

// The panel is drawn only while shown (GMPanel): nothing of it covers the game otherwise.
void GMRuntime::Show() { isShowHide = true; }
void GMRuntime::Hide() { isShowHide = false; }

void GMRuntime::OnClickGMShowHide() {
    if (IsValid()) SetIsShowHide(!isShowHide);
}

void GMRuntime::OnClickPauseBtn() {
    if (IsValid()) TogglePause();
}

void GMRuntime::AddPause() {
    World* w = World::Current();
    if (w == nullptr) return;
    w->SetIsPause(true);
    // Counted only after the world was told to pause; with no world the count stays as it is.
    ++m_heldPauses;
}

void GMRuntime::RemovePause() {
    World* w = World::Current();
    if (w == nullptr || m_heldPauses <= 0) {
        // Another owner's pause is not the console's to remove.
        if (w != nullptr && w->IsPause()) LogUtil::Info("[GM] the world's pause is not the console's; kept");
        return;
    }
    --m_heldPauses;
    w->SetIsPause(false);
}

void GMRuntime::ReleaseHeldPauses() {
    while (m_heldPauses > 0) {
        // RemovePause returns without lowering the count when there is no world, so without this
        // exit the loop would never end.
        if (World::Current() == nullptr) {
            m_heldPauses = 0;
            break;
        }
        RemovePause();
    }
}

void GMRuntime::TogglePause() {
    if (m_heldPauses > 0) ReleaseHeldPauses();
    else AddPause();
}

// "AB\r\n" becomes "AB" and "AB\n\n" becomes "AB\n"; a lone "\r" at the end stays, since it is
// only looked at after a "\n" was removed.
std::string GMRuntime::TrimCode(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    return text;
}

std::string GMRuntime::LocalCodePath(const std::string& fileUrl) {
    static const std::string scheme = "file://";
    // With the scheme cut off, cfg/code.txt becomes the data folder + "/../cfg/code.txt"; a text
    // without the scheme is appended whole.
    const std::string rest = fileUrl.compare(0, scheme.size(), scheme) == 0 ? fileUrl.substr(scheme.size()) : fileUrl;
    return engine::Assets::Root().string() + "/../" + rest;
}

void GMRuntime::RequestCode() {
    if (GMCDKEY_URL.empty()) return;
    // Numbering the requests lets a late reply to an older one be told apart and dropped below.
    const int id = ++m_requestId;
    if (GMCDKEY_URL.rfind("file://", 0) == 0) {
        const std::string path = LocalCodePath(GMCDKEY_URL);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            LogUtil::Info("[GM] no developer code file at " + path);
            return;
        }
        std::string text;
        // One byte over the limit is enough to notice a longer file without reading it all: 4096
        // bytes pass, 4097 read means too long.
        text.resize(kMaxCodeBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxCodeBytes) {
            LogUtil::Info("[GM] the developer code file " + path + " is too long; ignored");
            return;
        }
        SetRealGM_CDKEY(TrimCode(std::move(text)));
        return;
    }
    if (GMCDKEY_URL.rfind("https://", 0) != 0) {
        LogUtil::Error("[GM] the developer code is fetched over https only; the address is refused");
        return;
    }
    // The reply may come after the console is destroyed; the weak reference then gives null.
    engine::WeakRef<GMRuntime> self(this);
    Quarn::Engine::WebRequestUtil::GetOptions options;
    options.timeoutMs = kCodeTimeoutMs;
    options.caFile = caFile;
    // One attempt, no retry; the reply is data only and never logged.
    Quarn::Engine::WebRequestUtil::RequestGet(
        GMCDKEY_URL,
        [self, id](const std::string& reply) {
            GMRuntime* gm = self.Get();
            if (gm == nullptr || gm->m_requestId != id) return;
            if (reply.size() > kMaxCodeBytes) {
                LogUtil::Info("[GM] the developer code reply is too long; ignored");
                return;
            }
            gm->SetRealGM_CDKEY(TrimCode(reply));
        },
        [] { LogUtil::Info("[GM] the developer code could not be fetched"); }, 1, 0.0f, options);
}

void GMRuntime::LoadData() {
    ChannelSaveData* channel = SaveDataModule::ChannelSave();
    if (channel == nullptr) return;
    // Set only once the channel record exists; until then Update calls LoadData again every frame.
    isInit = true;
    gm_CDKEY = channel->gmCode.value_or(std::string());
    const Quarn::Channel::ChannelConfig* config = Quarn::Channel::ChannelConfig::Instance();
    if (config->serverURL.empty()) {
        GMCDKEY_URL.clear();
    } else {
        std::string base = config->GMCDKEY_URL();
        // A base of "x/y" gives "x/y/GM_CDKEY.txt", and "x/y/" gives the same without a doubled
        // slash.
        GMCDKEY_URL = base + (base.empty() || base.back() == '/' ? "" : "/") + ServerConfigPath;
    }
    RequestCode();
}

// The game runs once the world exists (the command panel needs it).
bool GMRuntime::GameRunning() const { return World::Current() != nullptr; }

void GMRuntime::Tip(const std::string& key, float seconds) const {
    if (auto& show = GMNeighbours::Get().showDictTips) show(key, seconds);
}

void GMRuntime::Start() {
    // The console starts hidden, its "GM OnOff" toggle on.
    isShowHide = false;
    gameElement.gmOnOff = true;
}

void GMRuntime::Update() {
    // Until the save module exists nothing below runs, neither labels nor keys.
    if (SaveDataModule::Instance() == nullptr) return;
    if (!isInit) LoadData();
    const float dt = engine::Time::unscaledDeltaTime();
    fpsElement.Refresh(dt);
    gameElement.Refresh(GameRunning(), BulletActor::Count);
    if (lastTime > REFRESH_RATE) {
        RequestCode();
        lastTime = 0.0f;
    }
    lastTime += dt;
    if (engine::Input::GetKey(engine::KeyCode::LeftControl) && engine::Input::GetKeyDown(engine::KeyCode::Space))
        TogglePause();
    else if (ConsoleKeyDown() && !(engine::ImGuiLayer::Exists() && engine::ImGuiLayer::Instance().WantsText()))
        OnClickGMShowHide();  // a ` typed into a console field is text
}

// Without this a world that outlives the console would stay paused with no one left to release it.
void GMRuntime::OnDestroy() { ReleaseHeldPauses(); }

}  // namespace Quarn::GM
