// What the loading step tree uses of the subsystems above it: the save
// documents and their records, the stamina grant and the run record, the
// action, buff, emitter and script preloads, the tutorial module, the
// review-mode switch and the GPU classification.
//
// Each slot is bound at start by the library that owns it: the player data
// (player/startup) the document slots, stamina and run record; the action
// runtime (ActionsStartup) the action preload; the battle's buffs the buff
// preload and combat the emitter preload; the script library the script
// preload and the tutorial library the tutorial module. Unbound (this
// library's own tests), the defaults hold fresh in-memory records that count
// as loaded and each preload logs that nothing is bound and completes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The review-mode switch of the battle units: true when the program starts;
// the loading tree sets it to false.
struct RemoteConfig {
    static inline bool ReviewMode = true;
};

enum class LoadingDocument { Channel, Game, Setting, Teach, Tower, Progress, SignIn, RewardWall, Talent };
const char* LoadingDocumentName(LoadingDocument doc);

struct LoadingNeighbours {
    // DataStrategy<T>.Loaded / LoadData() / OnLoad(callback) of a document.
    // onLoad answers false when the document will never load (no save
    // module): the waiting step then reports the failure instead of hanging.
    std::function<bool(LoadingDocument)> isLoaded;
    std::function<void(LoadingDocument)> loadData;
    std::function<bool(LoadingDocument, std::function<void()>)> onLoad;

    // The channel record's user group, its write, and the channel document's save.
    std::function<int()> userGroup;
    std::function<void(int)> setUserGroup;
    std::function<void()> saveChannel;
    // The game record's highest unlocked level (nothing when not loaded).
    std::function<std::optional<int>()> playerUnlockedLv;
    // The settings record's selected language (the engine's number).
    std::function<std::optional<int>()> selectedLanguage;
    // AccountUtil.ModifyAccountItemCount(Stamina, amount, reason, false).
    std::function<void(int amount, const std::string& reason)> grantStamina;
    // TempSaveData.StartLevel(level, E_TagType.None).
    std::function<void(int level)> startLevel;

    // The tower save's carried towers (unit ids, in list order); nothing when
    // the save or its list is absent.
    std::function<std::optional<std::vector<int>>()> carriedTowerIds;

    // Preloads: each calls done once when finished (never on failure). The
    // action data's, the buff list's and the emitter list's loads also report
    // a failure, naming what failed, so the loading page shows it and offers
    // a retry instead of waiting.
    using Prewarm = std::function<void(std::function<void()> done, std::function<void(const std::string& what)> failed)>;
    Prewarm prewarmSkills;
    Prewarm prewarmBuffs;
    Prewarm prewarmEmitters;
    // The compiling of the instruction scripts (bound by the script
    // library): done once they are all compiled, or fail with a text naming
    // what failed (the script and line), which the loading page shows with
    // its retry.
    std::function<void(std::function<void()> done, std::function<void(const std::string& what)> fail)>
        prewarmScripts;
    // GameInstance.AddGameModule<TeachModule>() with Enabled = enabled.
    std::function<void(bool enabled)> addTeachModule;

    // The defaults' records: a new player's values.
    struct Records {
        int userGroup = 0;
        int playerUnlockedLv = 1;
        int selectedLanguage = 40;
    };
    static Records& FreshRecords();

    static LoadingNeighbours& Get();
    static void Reset();
};
