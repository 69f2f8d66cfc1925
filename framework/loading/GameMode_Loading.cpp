/*
 * Drives start-up as a tree of nodes. RunStep does a node's work, and its completion calls
 * NextStep, which starts the children or, at a leaf, broadcasts LoadingLineComplete; when the
 * leaves are counted down to zero, ReadyChangeScene picks the next mode. A step that cannot finish
 * goes to FailStep, which keeps it in m_failed for Retry while the other branches carry on. Update
 * reads the same nodes to hold the bar between finished and started weight, and shows m_page in
 * the opened page or the fallback view. Late callbacks test a copy of m_alive before they touch
 * the mode or its nodes.
 */
#include "framework/loading/GameMode_Loading.h"

#include <functional>
#include <map>

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/RunStatus.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "foundation/WebRequestUtil.h"
#include "framework/assets/BlockerDoor.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/loading/LoadLevelAssetUtil.h"
#include "framework/loading/LoadingNeighbours.h"
#include "framework/loading/LoadingPageView.h"
#include "framework/loading/TextAssetList.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/ui/UIModule.h"

using Step = GameMode_Loading::Step;

namespace {
// The run status's key of a failed loading step (its retry clears it).
std::string StopKey(Step step) { return std::string("loading step ") + GameMode_Loading::StepName(step); }
}  // namespace

// The names are more than log text: StopKey builds the run status's key from them, so two steps
// with one name would clear each other's stop. A value outside the enum gives an empty string.
const char* GameMode_Loading::StepName(Step step) {
    switch (step) {
        case Step::Start: return "Start";
        case Step::LoadUI: return "LoadUI";
        case Step::LoadRemoteConfig: return "LoadRemoteConfig";
        case Step::LoadTables: return "LoadTables";
        case Step::LoadGameData: return "LoadGameData";
        case Step::LoadChannelData: return "LoadChannelData";
        case Step::LoadSettingData: return "LoadSettingData";
        case Step::InitLang: return "InitLang";
        case Step::InitRedPointModule: return "InitRedPointModule";
        case Step::LoadTeachData: return "LoadTeachData";
        case Step::InitTeachModule: return "InitTeachModule";
        case Step::PrewarmSkills: return "PrewarmSkills";
        case Step::PrewarmBuffs: return "PrewarmBuffs";
        case Step::PrewarmScripts: return "PrewarmScripts";
        case Step::PrewarmEmitterConfig: return "PrewarmEmitterConfig";
        case Step::LoadTowerData: return "LoadTowerData";
        case Step::InitTowerData: return "InitTowerData";
        case Step::LoadProgressData: return "LoadProgressData";
        case Step::LoadSiginInData: return "LoadSiginInData";
        case Step::LoadRewardWallData: return "LoadRewardWallData";
        case Step::LoadTalentData: return "LoadTalentData";
    }
    return "";
}

// ---- nodes -----------------------------------------------------------------

GameMode_Loading::Node* GameMode_Loading::Node::Add(Step s) {
    // Only direct children are compared. A step must still stand only once in the whole tree,
    // because Retry looks it up with Find, which returns the first match.
    for (auto& c : children)
        if (c->step == s) return c.get();
    children.push_back(std::make_unique<Node>(m_owner, s));
    return children.back().get();
}

GameMode_Loading::Node* GameMode_Loading::Node::Find(Step s) {
    if (step == s) return this;
    for (auto& c : children)
        if (Node* f = c->Find(s)) return f;
    return nullptr;
}

// Counts branch ends, since only a leaf broadcasts LoadingLineComplete. BuildTree's tree gives 10:
// LoadUI, LoadRemoteConfig, InitRedPointModule, InitLang, InitTowerData, LoadRewardWallData,
// LoadTalentData and the three prewarm steps directly under Start.
int GameMode_Loading::Node::LineCount() const {
    if (children.empty()) return 1;
    int n = 0;
    for (const auto& c : children) n += c->LineCount();
    return n;
}

namespace {
// Takes n's own value without asking whether n has started, and skips a child that has not, with
// all below it. Nothing is lost by that: a node starts only after its parent has finished.
template <class F>
float SumStarted(const GameMode_Loading::Node& n, F value) {
    float s = value(n);
    for (const auto& c : n.children)
        if (c->Start()) s += SumStarted(*c, value);
    return s;
}
}  // namespace

float GameMode_Loading::Node::TotalProgress() const {
    return SumStarted(*this, [](const Node& n) { return n.Progress(); });
}
float GameMode_Loading::Node::StartProgressMax() const {
    return SumStarted(*this, [](const Node& n) { return n.ProgressMax(); });
}
// Started or not makes no difference here, so the bar's divisor stays the same for the whole run.
// With BuildTree's weights it is 115.
float GameMode_Loading::Node::TotalProgressMax() const {
    float s = _progressMax;
    for (const auto& c : children) s += c->TotalProgressMax();
    return s;
}

// Runs again for a retried step: _start is already true then, so the bar's upper limit does not
// move, but m_started gets a second entry. RunStep may finish the step, and branches below it,
// before it returns.
void GameMode_Loading::Node::StartStep() {
    _start = true;
    LogUtil::Info(std::string("Loading Step:::") + StepName(step));
    m_owner->m_started.push_back(step);
    m_owner->RunStep(*this);
}

// The progress is set before anything else starts, so a child that finishes inside StartStep
// already finds its parent done. At a leaf the guard also protects loadingLineCount, which a
// second broadcast would lower twice for one branch.
void GameMode_Loading::Node::NextStep() {
    if (_progress >= 1.0f) return;  // a late second completion changes nothing
    _progress = 1.0f;
    if (children.empty()) {
        EventModule::BroadCast<E_GameEvent::LoadingLineComplete>();
        return;
    }
    for (size_t i = 0; i < children.size(); ++i) children[i]->StartStep();
}

// ---- set-up ----------------------------------------------------------------

void GameMode_Loading::BuildTree() {
    startStep = std::make_unique<Node>(this, Step::Start);
    Node* root = startStep->SetProgress(0);
    root->Add(Step::LoadUI)->SetProgress(10);
    root->Add(Step::LoadRemoteConfig)->SetProgress(10);
    Node* channel = root->Add(Step::LoadChannelData)->SetProgress(5);
    Node* tables = channel->Add(Step::LoadTables)->SetProgress(10);
    tables->Add(Step::LoadGameData)->SetProgress(5)->Add(Step::InitRedPointModule)->SetProgress(5);
    tables->Add(Step::LoadSettingData)->SetProgress(5)->Add(Step::InitLang)->SetProgress(5);
    tables->Add(Step::LoadTowerData)->SetProgress(5)->Add(Step::InitTowerData)->SetProgress(5);
    tables->Add(Step::LoadProgressData)
        ->SetProgress(5)
        ->Add(Step::LoadSiginInData)
        ->SetProgress(5)
        ->Add(Step::LoadRewardWallData)
        ->SetProgress(5);
    tables->Add(Step::PrewarmScripts)
        ->SetProgress(5)
        ->Add(Step::LoadTeachData)
        ->SetProgress(5)
        ->Add(Step::InitTeachModule)
        ->SetProgress(5)
        ->Add(Step::LoadTalentData)
        ->SetProgress(5);
    root->Add(Step::PrewarmSkills)->SetProgress(5);
    root->Add(Step::PrewarmBuffs)->SetProgress(5);
    root->Add(Step::PrewarmEmitterConfig)->SetProgress(5);
}

void GameMode_Loading::InitGameMode() {
    BuildTree();
    // The engine-drawn view shows the page until the UI root (loaded by the
    // LoadUI step) gives the page manager its layers; then the UI kit's page
    // takes over. It stays when that page cannot be opened.
    m_view = LoadingPageView::Create(transform(), [alive = m_alive, this] {
        if (*alive) Retry();
    });
    OpenLoadingPage();
    // The listener and the leaf count must both be in place before StartStep: LoadRemoteConfig,
    // for one, finishes inside that call and is counted down from there. m_listening keeps a
    // second call from registering twice.
    if (!m_listening) {
        m_listening = true;
        EventModule::AddListener<E_GameEvent::LoadingLineComplete, &GameMode_Loading::OnLoadingLineComplete>(this);
    }
    loadingLineCount = startStep->LineCount();
    startStep->StartStep();
    BackgroundPreload();
}

// OnDestroy calls this too. After a first call m_ui is reset and m_listening is false, so a second
// one has nothing left to undo.
void GameMode_Loading::ReleaseGameMode() {
    CloseLoadingPage();
    if (!m_listening) return;
    m_listening = false;
    EventModule::RemoveListener<E_GameEvent::LoadingLineComplete, &GameMode_Loading::OnLoadingLineComplete>(this);
}

void GameMode_Loading::OnDestroy() {
    *m_alive = false;
    ReleaseGameMode();
    GameModeBase<GameMode_Loading>::OnDestroy();
}

// These loads stand outside the step tree: no leaf waits for them, and a failure here neither
// holds up the bar nor offers a retry.
void GameMode_Loading::BackgroundPreload() {
    // The label "start" holds nothing to download on this platform: its
    // assets are local, so they are loaded when the label lists any.
    if (!engine::Assets::LabelAddresses<engine::JsonAsset>("start").empty())
        engine::Assets::LoadByLabelAsync<engine::JsonAsset>("start", nullptr);
    LoadLevelAssetUtil::PreloadNecessaryAsset();
}

// ---- the loading page ------------------------------------------------------------

void GameMode_Loading::OpenLoadingPage() {
    UIModule* ui = UIModule::Instance();
    // Called from InitGameMode and again once LoadUI has built the UI root. m_pageOpening covers
    // the time between the request and its answer, when Page() is not set yet, so that no second
    // page is requested.
    if (!ui || m_pageOpening || m_ui.Page()) return;
    bool haveLayers = !ui->LayerRoots().empty();
    for (const auto& layer : ui->LayerRoots()) haveLayers = haveLayers && layer.Get();
    if (!haveLayers) return;  // no page root yet: the fallback view shows the page
    m_pageOpening = true;
    // The task is shared with its own callback, which reads the result after this function has
    // returned.
    auto task = std::make_shared<engine::Task<UIModule::Page*>>(ui->OpenPage(E_UIPageType::UI_GameMode_Loading, false));
    task->OnCompleted([this, task, alive = m_alive] {
        UIModule::Page* page = nullptr;
        if (task->IsFaulted()) LogUtil::Error("[Loading] the loading page could not be opened");
        else page = task->Result();
        // The page is fetched before this test so that one opened too late can still be closed.
        // Members may be used only below it.
        if (!*alive) {  // the mode left meanwhile: the page is not needed
            if (UIModule* u = UIModule::Instance(); u && page) u->ClosePage(page);
            return;
        }
        m_pageOpening = false;
        if (!page) {
            LogUtil::Error("[Loading] no loading page from UIModule: the fallback view stays");
            return;
        }
        m_ui.Attach(page, [this, alive] {
            if (*alive) Retry();
        });
        // The page gets its content before the fallback view is destroyed. m_view is given up only
        // here, so a page that fails to open leaves the fallback view in use.
        m_ui.Show(m_page);
        if (LoadingPageView* v = m_view.Get()) engine::Destroy(v->gameObject());
        m_view = engine::WeakRef<LoadingPageView>();
    });
}

void GameMode_Loading::CloseLoadingPage() {
    // The pointer must be read before m_ui is reset, or there would be nothing left to close.
    UIModule::Page* page = m_ui.Page();
    m_ui = LoadingPageUI{};
    if (UIModule* ui = UIModule::Instance(); ui && page) ui->ClosePage(page);
}

namespace {
// "Loading failed: <what>" in the chosen language; in both while none is
// chosen yet (a step before the settings failed). The detail is the
// developer's own words (a file, a step).
std::string FailedText(const std::string& what) {
    if (LanguageUtil::IsChosen()) return LanguageUtil::GetFormatText("Loading_Failed", what);
    return "加载失败 Load failed: " + what;
}
}  // namespace

// ---- steps -------------------------------------------------------------------

void GameMode_Loading::FailStep(Node& node, const std::string& what) {
    const std::string reason = std::string("[Loading] step ") + StepName(node.step) + " failed: " + what;
    LogUtil::Error(reason);
    engine::RunStatus::LoadingStopped(StopKey(node.step), reason);
    // A step is listed once however often it fails, so Retry starts it once.
    if (std::find(m_failed.begin(), m_failed.end(), node.step) == m_failed.end()) m_failed.push_back(node.step);
    // The first failure brings the heading, later ones add only their detail: "A" and then "B"
    // reads "Load failed: A; B" before a language is chosen. Retry empties the text, which brings
    // the heading back.
    if (m_page.errorText.empty()) m_page.errorText = FailedText(what);
    else m_page.errorText += "; " + what;
    m_page.retryOffered = true;
}

void GameMode_Loading::Retry() {
    // The list is taken out and the page cleared before any step starts. A step can fail again
    // inside StartStep, and its new entry and message must not be wiped by this clean-up.
    std::vector<Step> failed = std::move(m_failed);
    m_failed.clear();
    m_page.errorText.clear();
    m_page.retryOffered = false;
    // The stop is cleared before its step restarts; in the reverse order a step that fails at once
    // would lose its new stop.
    for (Step s : failed) engine::RunStatus::LoadingResumed(StopKey(s));
    for (Step s : failed)
        if (Node* n = startStep ? startStep->Find(s) : nullptr) n->StartStep();
}

// onLoad returns true when it has taken `then` and will run it. An unset hook or a false answer
// means nobody would ever finish the node, so the step fails and can be retried.
void GameMode_Loading::WaitFor(Node& node, LoadingDocument doc, std::function<void()> then) {
    auto& onLoad = LoadingNeighbours::Get().onLoad;
    if (onLoad && onLoad(doc, std::move(then))) return;
    FailStep(node, std::string("save document ") + LoadingDocumentName(doc));
}

// With startLoad the load is requested before isLoaded is asked, so a document that is there at
// once finishes the node without waiting. An unset isLoaded counts as loaded, which lets the mode
// run without its neighbours.
void GameMode_Loading::WaitDocument(Node& node, int document, bool startLoad) {
    auto doc = static_cast<LoadingDocument>(document);
    LoadingNeighbours& n = LoadingNeighbours::Get();
    if (startLoad && n.loadData) n.loadData(doc);
    if (!n.isLoaded || n.isLoaded(doc)) {
        node.NextStep();
        return;
    }
    // The node belongs to the mode's tree, so the reference is good only while the mode lives;
    // alive has to be tested first.
    WaitFor(node, doc, [&node, alive = m_alive] {
        if (*alive) node.NextStep();
    });
}

// Each case must lead to NextStep or FailStep, now or through a callback. A case that did neither
// would leave its branch unfinished and loadingLineCount above zero.
void GameMode_Loading::RunStep(Node& node) {
    LoadingNeighbours& n = LoadingNeighbours::Get();
    auto finish = [&node, alive = m_alive] {
        if (*alive) node.NextStep();
    };
    switch (node.step) {
        case Step::Start:
        case Step::InitRedPointModule: node.NextStep(); break;
        case Step::LoadUI: LoadUI(node); break;
        case Step::LoadRemoteConfig:
            // Start's children start in order, this one before LoadChannelData, so the value is
            // set before InitTeachModule, further down the channel branch, reads it.
            RemoteConfig::ReviewMode = false;
            node.NextStep();
            break;
        case Step::LoadChannelData: {
            auto then = [&node, alive = m_alive] {
                if (!*alive) return;
                LoadingNeighbours& nb = LoadingNeighbours::Get();
                if (Quarn::Channel::ChannelConfig::Instance()->channel == "osprindle") {
                    // The group must be set before node.NextStep(): that call starts LoadTables,
                    // which reads the user group to choose its folder.
                    if (nb.setUserGroup) nb.setUserGroup(3);
                    if (nb.saveChannel) nb.saveChannel();
                }
                node.NextStep();
            };
            if (!n.isLoaded || n.isLoaded(LoadingDocument::Channel)) then();
            else WaitFor(node, LoadingDocument::Channel, then);
            break;
        }
        case Step::LoadTables: LoadTables(node); break;
        case Step::LoadGameData: {
            auto then = [&node, alive = m_alive] {
                if (!*alive) return;
                node.NextStep();
                // Sent after NextStep, which has by then run InitRedPointModule, the child of this
                // step.
                EventModule::BroadCast<E_GameEvent::GameDataLoaded>();
            };
            if (n.loadData) n.loadData(LoadingDocument::Game);
            if (!n.isLoaded || n.isLoaded(LoadingDocument::Game)) then();
            else WaitFor(node, LoadingDocument::Game, then);
            break;
        }
        // Passes false: this step asks for no load and only waits until the document is there. The
        // steps that pass true request their document themselves.
        case Step::LoadSettingData: WaitDocument(node, static_cast<int>(LoadingDocument::Setting), false); break;
        case Step::InitLang:
            // With no hook or no stored choice SetCurLanguage is not called, and the step still
            // finishes.
            if (auto lang = n.selectedLanguage ? n.selectedLanguage() : std::nullopt)
                LanguageUtil::SetCurLanguage(static_cast<SystemLanguage>(*lang));
            node.NextStep();
            break;
        case Step::LoadTeachData: WaitDocument(node, static_cast<int>(LoadingDocument::Teach), false); break;
        case Step::InitTeachModule:
            if (n.addTeachModule) n.addTeachModule(!RemoteConfig::ReviewMode);
            node.NextStep();
            break;
        case Step::PrewarmSkills:
            // The prewarm steps share one pattern: the hook gets one callback for success and one
            // for failure, and a step without a hook counts as done.
            if (n.prewarmSkills)
                n.prewarmSkills(finish, [this, &node, alive = m_alive](const std::string& what) {
                    if (*alive) FailStep(node, what);
                });
            else finish();
            break;
        case Step::PrewarmBuffs:
            if (n.prewarmBuffs)
                n.prewarmBuffs(finish, [this, &node, alive = m_alive](const std::string& what) {
                    if (*alive) FailStep(node, what);
                });
            else finish();
            break;
        case Step::PrewarmScripts:
            if (n.prewarmScripts)
                n.prewarmScripts(finish, [this, &node, alive = m_alive](const std::string& what) {
                    if (*alive) FailStep(node, what);
                });
            else finish();
            break;
        case Step::PrewarmEmitterConfig:
            if (n.prewarmEmitters)
                n.prewarmEmitters(finish, [this, &node, alive = m_alive](const std::string& what) {
                    if (*alive) FailStep(node, what);
                });
            else finish();
            break;
        case Step::LoadTowerData: WaitDocument(node, static_cast<int>(LoadingDocument::Tower), true); break;
        case Step::InitTowerData:
            EventModule::BroadCast<E_GameEvent::InitTowerData>();
            node.NextStep();
            break;
        case Step::LoadProgressData: WaitDocument(node, static_cast<int>(LoadingDocument::Progress), true); break;
        case Step::LoadSiginInData: WaitDocument(node, static_cast<int>(LoadingDocument::SignIn), true); break;
        case Step::LoadRewardWallData: WaitDocument(node, static_cast<int>(LoadingDocument::RewardWall), true); break;
        case Step::LoadTalentData: WaitDocument(node, static_cast<int>(LoadingDocument::Talent), true); break;
    }
}

// The block on BlockerDoor covers the time until the UI root stands. The paths that fail the step
// lift it before FailStep, because the player must be able to press retry.
void GameMode_Loading::LoadUI(Node& node) {
    static const std::string kAddress = "MenuCanvas";
    BlockerDoor::AddBlock(BlockerDoor::Kind::Top, kAddress);
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets) {
        BlockerDoor::RemoveBlock(BlockerDoor::Kind::Top, kAddress);
        FailStep(node, "GameModule_Asset");
        return;
    }
    assets->LoadGameObject(
        kAddress,
        [this, &node, alive = m_alive](const std::string&, std::shared_ptr<engine::Template> tpl) {
            if (!*alive) return;
            if (engine::SceneManager::GetSceneByName("Loading")) engine::SceneManager::UnloadScene("Loading");
            engine::GameObject* root = tpl->Instantiate();
            if (!root) {
                LogUtil::Error("Game load failed:" + kAddress);
                BlockerDoor::RemoveBlock(BlockerDoor::Kind::Top, kAddress);
                FailStep(node, kAddress);
                return;
            }
            // The root has to outlive the scene changes that follow, such as a level's scene
            // loaded in Single mode.
            root->DontDestroyOnLoad();
            // The UI root exists now, so the attempt that InitGameMode may have had to give up for
            // want of layers is made again.
            OpenLoadingPage();
            node.NextStep();
            BlockerDoor::RemoveBlock(BlockerDoor::Kind::Top, kAddress);
        },
        false,
        [this, &node, alive = m_alive](const std::string&, const std::string&) {
            if (!*alive) return;
            if (engine::SceneManager::GetSceneByName("Loading")) engine::SceneManager::UnloadScene("Loading");
            LogUtil::Error("Game load failed:" + kAddress);
            // The retry on the loading page must stay reachable.
            BlockerDoor::RemoveBlock(BlockerDoor::Kind::Top, kAddress);
            FailStep(node, kAddress);
        });
}

void GameMode_Loading::LoadTables(Node& node) {
    LoadingNeighbours& n = LoadingNeighbours::Get();
    // Without a hook the group is 0. The folder is worked out on each run of the step, so a retry
    // follows a group that has changed since.
    const int group = n.userGroup ? n.userGroup() : 0;
    const std::string folder(cfg::TableUtil::FolderForUserGroup(group));
    LogUtil::Info("load table path:::" + folder);
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets) {
        FailStep(node, "GameModule_Asset");
        return;
    }
    assets->LoadAsset<TextAssetList>(
        folder,
        [this, &node, folder, alive = m_alive](const std::string&, std::shared_ptr<TextAssetList> list) {
            if (!*alive) return;
            cfg::TableTexts texts;
            for (const NamedTextAsset& t : list->list) {
                // emplace keeps the first text and reports false for a second of the same name.
                // The step fails rather than let list order decide which one counts, and no table
                // has been loaded at that point.
                if (!texts.emplace(t.name, t.text).second) {
                    FailStep(node, folder + "/" + t.name + " (two texts of that name)");
                    return;
                }
            }
            DataTableModule* tables = DataTableModule::Instance();
            if (!tables) {
                FailStep(node, "DataTableModule");
                return;
            }
            // An exception from the tables becomes a failed step with the folder and its message,
            // so it reaches the loading page and can be retried.
            try {
                tables->LoadTable(std::move(texts));
            } catch (const std::exception& e) {
                FailStep(node, folder + ": " + e.what());
                return;
            }
            // Sent before NextStep, so the event goes out before the steps below this one start.
            EventModule::BroadCast<E_GameEvent::DataTableLoaded>();
            Quarn::GPUInfo::Refresh();
            node.NextStep();
        },
        false,
        [this, &node, alive = m_alive](const std::string& address, const std::string&) {
            if (!*alive) return;
            LogUtil::Error("Game load failed:" + address);
            FailStep(node, address);
        });
}

// ---- end of loading and the bar ------------------------------------------------

void GameMode_Loading::OnLoadingLineComplete() {
    loadingLineCount -= 1;
    if (loadingLineCount == 0) ReadyChangeScene();
}

void GameMode_Loading::ReadyChangeScene() {
    m_ready = true;
    EventModule::BroadCast<E_GameEvent::LoadingFinish>();
    LoadingNeighbours& n = LoadingNeighbours::Get();
    // A missing hook and an empty answer both count as level 1, which leads into the first battle
    // instead of the menu.
    const int unlocked = n.playerUnlockedLv ? n.playerUnlockedLv().value_or(1) : 1;
    EGameModeType target = EGameModeType::MainMenu;
    if (unlocked <= 1) {
        const cfg::Tables* t = DataTableModule::Tables();
        // Without tables the grant is 0. Stamina and level are handed over before ChangeGameMode
        // is called for the battle mode.
        const int stamina = t ? t->TblGlobal.InitialStamina() : 0;
        if (n.grantStamina) n.grantStamina(stamina, "first enter game");
        if (n.startLevel) n.startLevel(1);
        target = EGameModeType::GamePlay;
    }
    World* world = CurrentWorld();
    if (!world) return;
    auto task = std::make_shared<engine::Task<bool>>(world->ChangeGameMode(target, false));
    task->OnCompleted([this, task, target, alive = m_alive] {
        if (!*alive) return;  // switched: this mode is gone
        if (task->IsFaulted() || !task->Result()) {
            // This text replaces earlier ones and offers no retry: no step has failed, so Retry
            // would have nothing to start.
            m_page.errorText = FailedText("game mode " + std::string(EGameModeTypeName(target)));
            m_page.retryOffered = false;
            engine::RunStatus::LoadingStopped("game mode", "[Loading] the game mode " +
                                                               std::string(EGameModeTypeName(target)) +
                                                               " could not be started (see the errors above)");
        }
    });
}

void GameMode_Loading::Update() {
    if (!startStep) return;
    progress += engine::Time::deltaTime() * progressSpeed;
    const float max = startStep->TotalProgressMax();
    if (max > 0.0f) {
        // Finished weight is the lower limit, started weight the upper. Right after Start, its six
        // children have started with 10+10+5+5+5+5 = 40 of 115, so the bar waits at about 0.35
        // however long a load takes. Between the limits it gains 0.2 a second; once all nodes are
        // done the lower limit is 1 and the bar is full.
        const float lo = startStep->TotalProgress() / max;
        const float hi = startStep->StartProgressMax() / max;
        if (progress < lo) progress = lo;
        else if (progress > hi) progress = hi;
    }
    m_page.SetProgress(progress);
    if (m_ui.Page()) m_ui.Show(m_page);
    else if (LoadingPageView* v = m_view.Get()) v->Show(m_page);
}

// ---- Logo_Switch -----------------------------------------------------------------

void Logo_Switch::Start() {
    // Stays false when CurLanguage throws, so the object is hidden and the error logged.
    bool show = false;
    try {
        show = static_cast<int>(LanguageUtil::CurLanguage()) == language;
    } catch (const std::exception& e) {
        LogUtil::Error(std::string("[Logo_Switch] ") + e.what());
    }
    gameObject()->SetActive(show);
}

void Logo_Switch::ReadFields(engine::FieldReader& reader) { reader.Read("language", language); }
