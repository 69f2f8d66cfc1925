// The mine button of the battle screen's tool bar. The player drags a mine
// from it onto the battlefield: a drop within TblGlobal.MinesAdsorbDis of a
// road lays a mine on the nearest point of the nearest road segment. Mines
// are an account item (E_ItemType.Boom); every change of the tool's count is
// written to the ledger at once ("USE" for a laid mine, "GM" for one added).
// With none left a snapped drop, or a click, offers a rewarded advertisement.
// A cancelled drag (cancel all touches, a pointer cancel) lays nothing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine
class BulletActor;

class UIDragTool : public engine::Component,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler,
                   public engine::IPointerClickHandler,
                   public engine::IPointerCancelHandler {
public:
    UIDragTool() = default;
    UIDragTool(const UIDragTool& o) : engine::Component(o) {}

    static constexpr const char* kMineRow = "Bullet_Circle_300";

    // Builds the button (icon, counter, advertisement badge) under `parent`
    // at `pos` (anchored bottom-left), and the dragged icon under `dragRoot`;
    // the tool starts from the account's mines.
    static UIDragTool* Create(engine::GameObject* parent, engine::Vector2 pos, engine::RectTransform* dragRoot);

    // Template-bound parts.
    engine::WeakRef<engine::RectTransform> rootRectTransform;
    engine::WeakRef<engine::Image> toolImage, dragImage;
    engine::WeakRef<engine::GameObject> numberRoot, ad;
    engine::WeakRef<engine::Text> numberText;

    int minesNumber = 0;
    bool isDraging = false;
    engine::Vector2Int teachTargetIndex;
    bool isTeach = false;

    bool CanUse() const { return minesNumber > 0; }
    int MinesNumber() const { return minesNumber; }
    // A change is stored, shown and written to the ledger.
    void SetMinesNumber(int value);
    // Takes the count from the account (no ledger write), hides the dragged
    // icon, shows the counter and listens (once).
    void Setup();

    // The drag by screen positions (the pointer path calls these).
    void BeginDragAt(engine::Vector2 screen);
    void DragAt(engine::Vector2 screen);
    void DropAt(engine::Vector2 screen);
    // Ends a running drag without laying a mine.
    void CancelDrag();
    void Click();

    void OnBeginDrag(engine::PointerEventData& e) override { BeginDragAt(e.position); }
    void OnDrag(engine::PointerEventData& e) override { DragAt(e.position); }
    void OnEndDrag(engine::PointerEventData& e) override { DropAt(e.position); }
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerCancel(engine::PointerEventData&) override { CancelDrag(); }
    void OnDestroy() override;

    // The nearest point (z 0) of every road segment to the point, in the XY
    // plane; a tie goes to the later segment. False without a road segment.
    static bool FindMinDisPoint(engine::Vector3 worldPoint, engine::Vector3& point);
    static float GetPointToLineSegmentDistance(engine::Vector2 point, engine::Vector2 start, engine::Vector2 end);
    static engine::Vector2 GetPerpendicularPoint(engine::Vector2 point, engine::Vector2 start, engine::Vector2 end);
    // Lays a mine of the player's side at the position (none without the
    // bullet system, the pattern or the row, logged).
    static BulletActor* CreateMines(engine::Vector3 position);

    static void TutorialComplete();
    static void TutorialUnCompleted();

private:
    void Refresh();
    void EndDrag();
    void Subscribe(bool on);
    void OnMinesNumberChanged(int difference) { SetMinesNumber(MinesNumber() + difference); }
    void OnSetTeachTargetIndex(engine::Vector2Int index) {
        teachTargetIndex = index;
        isTeach = true;
    }
    void OnCancelTeachTargetIndex() { isTeach = false; }
    void OnCancelAllTouch() { CancelDrag(); }
    bool m_subscribed = false;
};
