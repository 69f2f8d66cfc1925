/*
 * Supplies the one shared table of slots through which the loading steps reach the subsystems
 * above them. The table is filled with defaults on first use; an owner then replaces its own slots
 * through Get(), and Reset() puts the defaults back. The defaults that read or write a record all
 * go through the single FreshRecords() object, so a user group set through one slot is what the
 * other returns.
 */
#include "framework/loading/LoadingNeighbours.h"

#include "foundation/LogSystem.h"

const char* LoadingDocumentName(LoadingDocument doc) {
    switch (doc) {
        case LoadingDocument::Channel: return "ChannelData";
        case LoadingDocument::Game: return "GameData";
        case LoadingDocument::Setting: return "SettingData";
        case LoadingDocument::Teach: return "TeachData";
        case LoadingDocument::Tower: return "TowerData";
        case LoadingDocument::Progress: return "ProgressData";
        case LoadingDocument::SignIn: return "SignInSaveData";
        case LoadingDocument::RewardWall: return "RewardWallSaveData";
        case LoadingDocument::Talent: return "TalentSave";
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return "";
}

namespace {
// A slot whose owner binds it at start, left unbound (a test of the loading tree alone).
void Unbound(const std::string& what, const std::function<void()>& done) {
    // Completes on the spot, so done has already run when the preload call returns. A null done is
    // allowed, which the tutorial module slot relies on.
    LogUtil::Info("[Loading] " + what + " (nothing bound)");
    if (done) done();
}

LoadingNeighbours Defaults() {
    LoadingNeighbours n;
    // Without the player data: fresh records, loaded at once.
    n.isLoaded = [](LoadingDocument) { return true; };
    n.loadData = [](LoadingDocument) {};
    // The callback is dropped here, so the answer must be false: a step told true would wait for a
    // call that never comes.
    n.onLoad = [](LoadingDocument, std::function<void()>) { return false; };
    n.userGroup = [] { return LoadingNeighbours::FreshRecords().userGroup; };
    n.setUserGroup = [](int g) { LoadingNeighbours::FreshRecords().userGroup = g; };
    n.saveChannel = [] {};
    n.playerUnlockedLv = []() -> std::optional<int> { return LoadingNeighbours::FreshRecords().playerUnlockedLv; };
    n.selectedLanguage = []() -> std::optional<int> { return LoadingNeighbours::FreshRecords().selectedLanguage; };
    n.grantStamina = [](int amount, const std::string& reason) {
        LogUtil::Info("[Loading] stamina +" + std::to_string(amount) + " (" + reason +
                      ") (nothing bound)");
    };
    n.startLevel = [](int level) {
        LogUtil::Info("[Loading] run record starts level " + std::to_string(level) +
                      " (nothing bound)");
    };
    // No value means there is no save or list, which differs from a list that exists but is empty.
    n.carriedTowerIds = []() -> std::optional<std::vector<int>> { return std::nullopt; };
    // The failure callback is left unnamed because this default cannot fail; the same holds for
    // the three preloads below.
    n.prewarmSkills = [](std::function<void()> done, std::function<void(const std::string&)>) {
        Unbound("action data and their assets", done);
    };
    n.prewarmBuffs = [](std::function<void()> done, std::function<void(const std::string&)>) {
        Unbound("buff configurations", done);
    };
    n.prewarmScripts = [](std::function<void()> done, std::function<void(const std::string&)>) {
        Unbound("instruction scripts", done);
    };
    n.prewarmEmitters = [](std::function<void()> done, std::function<void(const std::string&)>) {
        Unbound("emitter configurations", done);
    };
    n.addTeachModule = [](bool enabled) {
        Unbound(std::string("tutorial module, enabled ") + (enabled ? "true" : "false"), nullptr);
    };
    return n;
}
}  // namespace

LoadingNeighbours& LoadingNeighbours::Get() {
    static LoadingNeighbours n = Defaults();
    return n;
}

LoadingNeighbours::Records& LoadingNeighbours::FreshRecords() {
    static Records r;
    return r;
}

// Assigns in place, so references from Get() and FreshRecords() stay valid, but each owner's
// binding is lost and has to be made again. ReviewMode lives outside the table and is therefore
// put back to its starting value separately.
void LoadingNeighbours::Reset() {
    Get() = Defaults();
    FreshRecords() = Records{};
    RemoteConfig::ReviewMode = true;
}
