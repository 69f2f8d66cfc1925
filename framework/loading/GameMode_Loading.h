// The first game mode of every run: all start-up loading as a tree of steps.
// A step that finishes starts its children, so the branches proceed side by
// side; each step carries a weight for the loading bar. When every branch has
// reached its last step the mode broadcasts LoadingFinish and switches to the
// battle mode (highest unlocked level at most 1) or to the main-menu mode.
//
// A step whose load fails does not hang silently: the failure is logged, the
// loading page shows what failed and Retry() runs the failed steps again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/GameModeBase.h"
#include "framework/loading/LoadingNeighbours.h"
#include "framework/loading/LoadingPage.h"
#include "framework/loading/LoadingPageUI.h"

class GameMode_Loading : public GameModeBase<GameMode_Loading> {
public:
    static constexpr int kPageType = 6000;  // UI_GameMode_Loading

    enum class Step : int32_t {
        Start = 0, LoadUI = 1, LoadRemoteConfig = 2, LoadTables = 3, LoadGameData = 4, LoadChannelData = 5,
        LoadSettingData = 6, InitLang = 7, InitRedPointModule = 8, LoadTeachData = 9, InitTeachModule = 10,
        PrewarmSkills = 11, PrewarmBuffs = 12, PrewarmScripts = 13, PrewarmEmitterConfig = 14, LoadTowerData = 15,
        InitTowerData = 16, LoadProgressData = 17, LoadSiginInData = 18, LoadRewardWallData = 19, LoadTalentData = 20,
    };
    static const char* StepName(Step step);

    class Node {
    public:
        Node(GameMode_Loading* owner, Step step) : step(step), m_owner(owner) {}
        Step step;
        std::vector<std::unique_ptr<Node>> children;

        // The child with that step, or a new one (weight 1) appended.
        Node* Add(Step s);
        // Depth first, this node first.
        Node* Find(Step s);
        Node* SetProgress(float progressMax) {
            _progressMax = progressMax;
            return this;
        }
        float Progress() const { return _progress * _progressMax; }
        float ProgressMax() const { return _progressMax; }
        bool Start() const { return _start; }
        bool Finished() const { return _progress >= 1.0f; }
        // Leaves below and including this node.
        int LineCount() const;
        // Sums over the root and the started nodes, searching only below started nodes.
        float TotalProgress() const;
        float StartProgressMax() const;
        // Every node's weight.
        float TotalProgressMax() const;

        void StartStep();
        void NextStep();

    private:
        float _progress = 0.0f;
        float _progressMax = 1.0f;
        bool _start = false;
        GameMode_Loading* m_owner;
    };

    GameMode_Loading() = default;
    GameMode_Loading(const GameMode_Loading& o) : GameModeBase<GameMode_Loading>(o) {}

    EGameModeType GameModeType() const override { return EGameModeType::Loading; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(kPageType); }
    void InitGameMode() override;
    void ReleaseGameMode() override;
    // The loading bar, every frame (the mode's own frame callback).
    void Update() override;
    void OnDestroy() override;

    // Runs the failed steps again.
    void Retry();

    Node* StartNode() const { return startStep.get(); }
    int LoadingLineCount() const { return loadingLineCount; }
    float Progress() const { return progress; }
    bool Ready() const { return m_ready; }
    const LoadingPage& Page() const { return m_page; }
    // The loading page opened through UIModule (null until the UI root has
    // handed the page manager its layers, or when the page failed to open:
    // then the fallback view draws the page).
    const LoadingPageUI& PageUI() const { return m_ui; }
    class LoadingPageView* FallbackView() const { return m_view.Get(); }
    // Every step start in order (retries included), for diagnostics.
    const std::vector<Step>& StartedSteps() const { return m_started; }
    // Steps whose load failed and wait for a retry.
    const std::vector<Step>& FailedSteps() const { return m_failed; }

    static constexpr float progressSpeed = 0.2f;

private:
    friend class Node;
    void BuildTree();
    void RunStep(Node& node);
    void FailStep(Node& node, const std::string& what);
    void OnLoadingLineComplete();
    void ReadyChangeScene();
    void WaitDocument(Node& node, int document, bool startLoad);
    void WaitFor(Node& node, LoadingDocument doc, std::function<void()> then);
    void LoadTables(Node& node);
    void LoadUI(Node& node);
    void BackgroundPreload();
    void OpenLoadingPage();
    void CloseLoadingPage();

    std::unique_ptr<Node> startStep;
    int loadingLineCount = 0;
    float progress = 0.0f;
    bool m_listening = false;
    bool m_ready = false;
    std::vector<Step> m_failed;
    std::vector<Step> m_started;
    LoadingPage m_page;
    engine::WeakRef<class LoadingPageView> m_view;
    LoadingPageUI m_ui;
    bool m_pageOpening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Shows its object only when the current language is `language`.
class Logo_Switch : public engine::Component {
public:
    Logo_Switch() = default;
    Logo_Switch(const Logo_Switch& o) : engine::Component(o), language(o.language) {}
    int language = 40;  // the engine's system-language number
    void Start() override;
    void ReadFields(engine::FieldReader& reader) override;
};
