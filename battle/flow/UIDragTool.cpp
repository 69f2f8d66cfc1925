/*
 * Builds the mine button and carries a drag from it to a mine on the road. Create makes the
 * widgets, and Setup then reads the stock and subscribes to events. BeginDragAt, DragAt and DropAt
 * follow one another and share isDraging; DropAt and CancelDrag both finish through EndDrag. A
 * drop is snapped to the nearest road point and counts only within a range from the global table.
 * Stock changes made here go through SetMinesNumber, which updates the badges and the account
 * together.
 */
#include "battle/flow/UIDragTool.h"

#include "battle/flow/ToolButton.h"

#include <cmath>
#include <limits>

#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardDrag.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "config/records/BulletConfigX.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/UIModule.h"
#include "player/ledger/AccountUtil.h"

using namespace engine;

namespace {

using toolbutton::ToolRect;

// A white caption.
Text* Caption(GameObject* parent, const std::string& name, Vector2 size, Vector2 pos, int fontSize, const std::string& s) {
    return toolbutton::Caption(parent, name, size, pos, fontSize, Color::white(), s);
}

}  // namespace

UIDragTool* UIDragTool::Create(GameObject* parent, Vector2 pos, RectTransform* dragRoot) {
    RectTransform* btn = ToolRect("MinesTool", parent, {0, 0}, {130, 110}, pos);
    Image* icon = btn->gameObject()->AddComponent<Image>();
    icon->SetColor(Color::FromBytes(120, 72, 40));
    // The mine: a dark ball with a red fuse light, drawn in the button.
    Image* ball = ToolRect("Icon", btn->gameObject(), {0.5f, 0.5f}, {64, 64}, {0, 12})->gameObject()->AddComponent<Image>();
    ball->SetColor(Color::FromBytes(40, 40, 46));
    ball->raycastTarget = false;
    Caption(ball->gameObject(), "Glyph", {64, 64}, {0, 0}, 34, "雷");
    UILanguageLabel::Bind(Caption(btn->gameObject(), "Name", {130, 34}, {0, -36}, 24, "")->gameObject(), "Battle_Mine");
    const toolbutton::Badges badges = toolbutton::AddBadges(btn->gameObject(), "Number");
    // The icon under the finger while dragging.
    RectTransform* root = dragRoot ? dragRoot : btn;
    GameObject* drag = GameObject::Create("MinesDrag", root->transform());
    auto* dragRt = drag->AddComponent<RectTransform>();
    dragRt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    dragRt->SetSizeDelta({90, 90});
    Image* dragImg = drag->AddComponent<Image>();
    dragImg->SetColor(Color{0.16f, 0.16f, 0.18f, 0.9f});
    // The icon stays under the finger, so it must not catch the touches itself.
    dragImg->raycastTarget = false;
    Caption(drag, "Glyph", {90, 90}, {0, 0}, 44, "雷");

    auto* tool = btn->gameObject()->AddComponent<UIDragTool>();
    tool->rootRectTransform = root;
    tool->toolImage = icon;
    tool->dragImage = dragImg;
    tool->numberRoot = badges.count;
    tool->numberText = badges.countText;
    tool->ad = badges.ad;
    // Runs last because it hides the drag icon and fills the badges through the references set
    // above.
    tool->Setup();
    return tool;
}

void UIDragTool::Setup() {
    if (Image* d = dragImage.Get()) d->gameObject()->SetActive(false);
    // Assigned directly, since SetMinesNumber would book the stock just read as a change to the
    // account.
    minesNumber = AccountUtil::GetAccountItemCount(cfg::E_ItemType::Boom);
    Refresh();
    Subscribe(true);
}

// Takes the listeners off so that no event reaches a destroyed tool.
void UIDragTool::OnDestroy() { Subscribe(false); }

void UIDragTool::Subscribe(bool on) {
    // Makes repeated calls harmless: listeners are neither added nor removed twice.
    if (m_subscribed == on) return;
    m_subscribed = on;
    using T = UIDragTool;
    EventModule::SetListener<E_GameEvent::MinesNumberChanged, &T::OnMinesNumberChanged>(this, on);
    EventModule::SetListener<E_GameEvent::SetTeachTargetIndex, &T::OnSetTeachTargetIndex>(this, on);
    EventModule::SetListener<E_GameEvent::CancelAllTouch, &T::OnCancelAllTouch>(this, on);
    EventModule::SetListener<E_GameEvent::CancelTeachTargetIndex, &T::OnCancelTeachTargetIndex>(this, on);
}

void UIDragTool::SetMinesNumber(int value) {
    if (value == minesNumber) return;
    const int old = minesNumber;
    minesNumber = value;
    Refresh();
    // The account gets the difference, not the new total: going from 5 to 4 books -1 as "USE",
    // from 4 to 5 books +1 as "GM".
    AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Boom, value - old, value < old ? "USE" : "GM", false);
}

void UIDragTool::Refresh() {
    toolbutton::ShowStock(numberText.Get(), numberRoot.Get(), ad.Get(), minesNumber);
}

void UIDragTool::OnPointerClick(PointerEventData& e) {
    // The release that ends a drag must not count as a click as well.
    if (e.dragging || isDraging) return;
    Click();
}

void UIDragTool::Click() {
    // While the tool can be used a click does nothing, as mines are laid by dragging. Otherwise it
    // offers an advertisement for one more mine.
    if (CanUse()) return;
    auto& ads = DragNeighbours::Get().openAds;
    if (!ads) return;
    // The callback can outlive the tool, so it holds a weak reference. It also reads the stock
    // only when it runs, which keeps changes made in the meantime.
    WeakRef<UIDragTool> self(this);
    ads("ads_click_buy_mines_number", "Boom", [self](bool ok) {
        if (UIDragTool* t = self.Get(); t && ok) t->SetMinesNumber(t->MinesNumber() + 1);
    });
}

void UIDragTool::BeginDragAt(Vector2 screen) {
    // Must be set before DragAt below, which returns at once when no drag is on. That call puts
    // the icon under the finger from the start.
    isDraging = true;
    if (Image* d = dragImage.Get()) d->gameObject()->SetActive(true);
    if (BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc()) map->ShowRoad();
    DragAt(screen);
}

void UIDragTool::DragAt(Vector2 screen) {
    if (!isDraging) return;
    Image* d = dragImage.Get();
    UIModule* ui = UIModule::Instance();
    if (!d || !ui) return;
    const Vector2 p = ui->ScreenPositionToUIPosition(rootRectTransform.Get(), screen);
    d->transform()->SetPosition({p.x, p.y, 0.0f});
}

// Only hides the icon and the road. Clearing isDraging is left to the callers, which do it first.
void UIDragTool::EndDrag() {
    if (Image* d = dragImage.Get()) d->gameObject()->SetActive(false);
    if (BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc()) map->HideRoad();
}

void UIDragTool::CancelDrag() {
    // Without a running drag there is nothing to undo, so a cancel then leaves the road display
    // alone.
    if (!isDraging) return;
    isDraging = false;
    EndDrag();
}

void UIDragTool::DropAt(Vector2 screen) {
    if (!isDraging) return;
    // Cleared before the broadcasts below, so a listener that cancels the drag in response finds
    // none running.
    isDraging = false;
    const cfg::Tables* t = DataTableModule::Tables();
    // Without tables the range is 0, and only a drop exactly on the road would count.
    const float r = t ? t->TblGlobal.MinesAdsorbDis() : 0.0f;
    const Vector3 drop = Ground::ScreenToWorld(screen);
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (isTeach) {
        const Vector2Int index = map ? map->CoordinateToIndex(map->GetCoordinate(drop)) : Vector2Int{-1, -1};
        // In the tutorial a drop on the wrong cell ends here: no mine is laid and no stock is
        // used.
        if (index != teachTargetIndex) {
            EndDrag();
            TutorialUnCompleted();
            return;
        }
        TutorialComplete();
    }
    Vector3 point;
    if (FindMinDisPoint(drop, point)) {
        const float dx = point.x - drop.x, dy = point.y - drop.y;
        // The limit itself still counts: a drop 3 across and 4 up from the road point is 5 away
        // and passes with a range of 5.
        if (std::sqrt(dx * dx + dy * dy) <= r) {
            if (minesNumber <= 0) {
                // With no stock, the advertisement pays for this one mine. It is laid straight at
                // the snapped point and the stock stays as it is. The point is captured by value
                // because this call may be over by then.
                if (auto& ads = DragNeighbours::Get().openAds)
                    ads("ads_mines_get", "Boom", [point](bool ok) {
                        if (ok) CreateMines(point);
                    });
            } else if (CreateMines(point)) {
                // Charged only once a bullet has come back, so a mine that could not be laid costs
                // nothing.
                SetMinesNumber(minesNumber - 1);
            }
        }
    }
    EndDrag();
}

// Compares the distance to each road segment, keeps the two ends of the nearest and projects onto
// that one at the end. Returns false with a zero point when there is no map or no usable segment.
bool UIDragTool::FindMinDisPoint(Vector3 worldPoint, Vector3& point) {
    point = {};
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (!map || map->RoadLineCount() == 0) return false;
    const Vector2 p{worldPoint.x, worldPoint.y};
    float best = std::numeric_limits<float>::max();
    bool found = false;
    Vector2 a, b;
    for (int i = 0; i < map->RoadLineCount(); ++i) {
        const RoadLine* road = map->GetRoad(i);
        // A road with fewer than two nodes has no segment to measure.
        if (!road || road->Nodes.size() < 2) continue;
        for (size_t n = 0; n + 1 < road->Nodes.size(); ++n) {
            const Vector2 s{road->Nodes[n].x, road->Nodes[n].y}, e{road->Nodes[n + 1].x, road->Nodes[n + 1].y};
            const float d = GetPointToLineSegmentDistance(p, s, e);
            if (d <= best) {  // a tie goes to the later segment
                best = d;
                a = s;
                b = e;
                found = true;
            }
        }
    }
    if (!found) return false;
    const Vector2 q = GetPerpendicularPoint(p, a, b);
    point = {q.x, q.y, 0.0f};
    return true;
}

// Nearest point on the segment, not on the endless line through it. For a (0,0) and b (10,0), p
// (4,3) gives t = 40/100 = 0.4 and the point (4,0); p (12,3) gives t = 1.2, which is cut to b.
Vector2 UIDragTool::GetPerpendicularPoint(Vector2 p, Vector2 a, Vector2 b) {
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float len2 = abx * abx + aby * aby;
    // Two nodes in the same place have no direction; returning a avoids dividing by zero.
    if (len2 < 1e-10f) return a;
    const float t = ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2;
    if (t < 0.0f) return a;
    if (t > 1.0f) return b;
    return {a.x + t * abx, a.y + t * aby};
}

float UIDragTool::GetPointToLineSegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 q = GetPerpendicularPoint(p, a, b);
    const float dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Launches the mine as a bullet with the "StayForever" pattern. Returns null, after logging the
// first missing piece, when the bullet system, the pattern or the row is not there.
BulletActor* UIDragTool::CreateMines(Vector3 position) {
    BattleSys_BulletActor* bullets = BattleSys_BulletActor::Instance();
    const cfg::Tables* t = DataTableModule::Tables();
    const EmitterConfig* pattern = EmitterUtil::GetConfigSO("StayForever");
    const cfg::BulletConfigX* row = t ? t->TblBulletX.GetOrDefault(kMineRow) : nullptr;
    if (!bullets || !pattern || !row) {
        LogUtil::Error(std::string("mine not laid: ") +
                       (!bullets ? "no bullet system" : !pattern ? "no emitter pattern StayForever" : "no TblBulletX row Bullet_Circle_300"));
        return nullptr;
    }
    LaunchBulletArgs args;
    args.emitterConfig = pattern;
    args.bulletConfig = row;
    args.startPos = position;
    args.rotation = Quaternion::identity();
    args.campId = 0;
    // The tables need no check of their own here, since a row found above means they exist.
    args.damage = t->TblGlobal.MinesDamage();
    args.critRate = t->TblGlobal.MinesCritRate();
    args.critDamageFactor = t->TblGlobal.MinesCritDamageFactor();
    args.targetPoint = {0.0f, 0.0f};
    args.height = 0.0f;
    args.throughNumber = 0;
    return bullets->LaunchBullet(args);
}

// Reports the success first and withdraws the target cell after it.
void UIDragTool::TutorialComplete() {
    EventModule::BroadCast<E_GameEvent::TeachSuccess>();
    EventModule::BroadCast<E_GameEvent::CancelTeachTargetIndex>();
}

// Sends only the failure; unlike the success path it does not broadcast the cancelling of the
// target.
void UIDragTool::TutorialUnCompleted() { EventModule::BroadCast<E_GameEvent::TeachFail>(); }
