// The talent chain page (UI_TalentPage, 10110): one entry per TblTalent row,
// bought strictly in table order with the run currency Coin once the player
// level reaches the row's AccentLevel. The entries are built at most 50 a
// frame; the list scrolls to the next buyable entry, a tip bubble tells what
// a row gives (and offers the purchase on the buyable one), and a purchase
// fills the bought entry and moves the level line on. Opening the page again
// (from the page cache too) rebuilds the entries, never listing a row twice.
// A purchase is written to the main save record at once. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/records/TalentConfig.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Image;
class Text;
class RectTransform;
class ScrollRect;
}  // namespace engine
class UITweenButton;
class ImageModel;
class UITalentPage;

enum class E_TalentState : int32_t {
    None = 0,
    Active = 1,           // bought
    NextActive = 2,       // the next row, level reached: buyable
    NextNextActive = 3,   // level reached, not the next row
    NextLevelActive = 4,  // unlocks at the next player level
    Inactive = 5,
    Hidden = 6,
};

// What the talent pages reach outside the page kit: the floating tip (by
// default the tips module's). Tests replace it.
struct TalentPagesNeighbours {
    std::function<void(const std::string& text, float seconds)> showTips;
    static TalentPagesNeighbours& Get();
    static void Reset();
};

// The state of chain row `index` for a player who owns rows 0 .. activeIdx.
E_TalentState GetTree_0_State(int index, const cfg::TalentConfig& row, int activeIdx, int playerLevel);

// A registry of marked objects by GUID (tutorial targets); an empty GUID
// registers nothing, a later marker of the same GUID replaces the earlier.
class GuideObjectMarker : public engine::Component {
public:
    GuideObjectMarker() = default;
    GuideObjectMarker(const GuideObjectMarker& o) : engine::Component(o), GUID(o.GUID) {}
    std::string GUID;
    static std::map<std::string, engine::WeakRef<GuideObjectMarker>>& Global();
    void Register();
    void OnEnable() override { Register(); }
    void ReadFields(engine::FieldReader& reader) override;
};

// One unit of the chain (its controls are found by name below it).
class UITalentUnit : public engine::Component {
public:
    UITalentUnit();
    UITalentUnit(const UITalentUnit& o);
    ~UITalentUnit() override;

    engine::Image* icon = nullptr;
    engine::Text* txtValue = nullptr;
    engine::Text* txtLevel = nullptr;
    engine::Text* txtName = nullptr;  // the property's name, when the template has one
    engine::Text* txtCost = nullptr;  // the price on the upgrade button, when the template has one
    engine::GameObject* transGo_show = nullptr;
    engine::GameObject* transGo_hide = nullptr;
    engine::GameObject* transGo_show1 = nullptr;
    engine::GameObject* transGo_hide1 = nullptr;
    engine::GameObject* bg_show = nullptr;
    engine::GameObject* bg_hide = nullptr;
    engine::GameObject* up = nullptr;
    engine::GameObject* levelLine = nullptr;
    int idx = -1;
    engine::Image* lvUpAnimImage = nullptr;
    engine::GameObject* mask = nullptr;
    std::function<void(UITalentUnit*)> _onUpgradeClick;
    E_TalentState state = E_TalentState::None;
    UITweenButton* UpgradeButton = nullptr;
    engine::Text* UpgradeButtonTxt = nullptr;
    bool IsTree_0 = true;
    bool IsAirplane = false;
    std::string AirplaneId;
    engine::GameObject* LevelObj = nullptr;
    engine::Image* coinIcon = nullptr;
    std::string costIconRes;
    UITweenButton* showTips = nullptr;
    const cfg::TalentConfig* info = nullptr;
    bool tipState = false;  // the tip offers the purchase

    void Awake() override;
    // Chain units only use (index, true, false, "", icon address, value, state, handler).
    void Init(int index, bool isTree0, bool isAirplane, const std::string& airplaneId, const std::string& iconRes,
              float value, E_TalentState newState, std::function<void(UITalentUnit*)> onUpgrade);
    void SetState(E_TalentState newState);
    // The tip button: broadcasts Talent_Tips for this unit.
    void OnShowTips();
    // The purchase look: the fill runs 0 to 1 in a second on the shown mask.
    void PlayUpgradeAnim();

private:
    std::unique_ptr<ImageModel> m_iconModel;
};

// One list entry: the chain unit (a second slot is never filled).
class UIMultiTreeTalentUnit : public engine::Component {
public:
    UIMultiTreeTalentUnit() = default;
    UIMultiTreeTalentUnit(const UIMultiTreeTalentUnit& o) : engine::Component(o) {}
    UITalentUnit* Tree0_Unit = nullptr;
    UITalentUnit* Tree1_Unit = nullptr;
    int CurIdxInTree = -1;
    UITalentPage* SupperTalentPage = nullptr;
    int UniteAccountLevel = 0;

    void Awake() override;
    void Init(UITalentPage* page, int index);
    // Recomputes and applies the chain unit's state.
    void RefreshState();
};

// The tip bubble: shown by Talent_Tips, hidden by its close form.
class TalentTips : public engine::Component {
public:
    TalentTips() = default;
    TalentTips(const TalentTips& o) : engine::Component(o) {}
    engine::GameObject* bubble = nullptr;  // child "Bubble": what shows and hides
    UITweenButton* upgradeBtn = nullptr;
    engine::Text* lvInfo = nullptr;
    engine::Text* needCoin = nullptr;
    EventAction upgrade;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnTalentTips(engine::Vector2 position, bool canLvUp, bool isClose, EventAction lvUp,
                      const cfg::TalentConfig* row);
    void OnUpgrade();
    bool Shown() const;

private:
    bool m_listening = false;
};

class UITalentPage : public UIPageBase<> {
public:
    static constexpr int kUnitsPerFrame = 50;
    static constexpr float kMoveSeconds = 0.5f;
    static constexpr const char* kLevelUpSound = "SFX/SFX_LevelUp.mp3";

    UITalentPage() = default;
    UITalentPage(const UITalentPage& o) : UIPageBase<>(o) {}

    engine::RectTransform* container = nullptr;     // child "Content"
    engine::ScrollRect* scrollRect = nullptr;       // child "ScrollView"
    UIMultiTreeTalentUnit* entryTemplate = nullptr;  // child "Entry", kept inactive
    engine::RectTransform* UIMaskImg = nullptr;     // child "UIMaskImg" of the content
    engine::RectTransform* LevelLineRect = nullptr;
    std::vector<UIMultiTreeTalentUnit*> unitList;
    float pos = 0.0f;
    TalentTips* tips = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_TalentPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    void Update() override;

    // The purchase handler of every chain unit.
    void OnUpgrade(UITalentUnit* unit);
    // Scrolls so that the first buyable unit (else the first that unlocks at
    // the next level) is centred: at once, or in a 0.5 s motion.
    void MoveToCurrent(bool immediately, bool chain = true);
    // The newest level line (kept when no unit shows one) and the mask below it.
    void FindLevelLine();
    void UpdateMask();
    // Whether the list has been built since the last opening.
    bool Built() const { return m_built; }
    float ListY() const;

private:
    engine::Routine Build();
    void OnTalentTips(engine::Vector2 position, bool canLvUp, bool isClose, EventAction lvUp,
                      const cfg::TalentConfig* row);
    void ClearUnits();
    UIMultiTreeTalentUnit* CurrentTarget() const;
    const void* ScrollTweenTarget() const { return &m_built; }
    bool m_listening = false;
    bool m_built = false;
};

// Sums of the bought chain rows (no caller in the game; kept for tools).
struct TalentTool {
    static std::vector<const cfg::TalentConfig*> GetTalentList();
    static float GetAtk();
    static float GetHp();
    static float GetAtkSpeed();
    static float GetCriticalStrike();
    static float GetCritDamageRate();
    static float GetBaseHp();
};

// "+" and the value for BaseHp, the value and "%" for every other type; the
// value in its shortest form (2, 1.5).
std::string TalentValueText(cfg::E_PropertyType type, float value);
// A float in its shortest round-trip form.
std::string ShortFloat(float value);
