/*
 * Implements small scene and UI behaviours: camera framing and shake, keyed countdowns, level
 * locks, drag routing between two scroll views, and fitting a rectangle to the usable screen area.
 * The components are independent of one another and mostly react to engine callbacks. CountDown
 * instead moves forward only when Step is called. CameraHandler also keeps a shared instance,
 * which its Awake and OnDestroy maintain.
 */
#include "framework/ui/SmallComponents.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "foundation/GameObjUitl.h"
#include "foundation/LogSystem.h"
#include "framework/localisation/LanguageHelper.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UITips.h"

void CameraHandler::Awake() {
    // The newest handler wins and the older one's whole object is destroyed.
    if (CameraHandler* old = s_instance.Get(); old && old != this) engine::Destroy(old->gameObject());
    s_instance = this;
    Camera = gameObject()->GetComponentInChildren<engine::Camera>(true);
    // The original size must be saved before ChangeScreenSize, which may overwrite it on the
    // camera.
    if (Camera) m_viewSize = Camera->orthographicSize;
    Trans = transform();
    ChangeScreenSize();
}

void CameraHandler::OnDestroy() {
    // Shake registers its tween with this handler as target, so this ends any shake still running.
    engine::TweenManager::Instance().Kill(this);
    // A handler that has been replaced must not clear the reference to its successor.
    if (s_instance.Get() == this) s_instance = nullptr;
}

void CameraHandler::HalfScreen(bool on) {
    // Requests are counted, so several callers can overlap: on, on, off leaves 1. Surplus off
    // calls stop at zero and cannot cancel a later on.
    m_halfScreen = on ? m_halfScreen + 1 : std::max(m_halfScreen - 1, 0);
    ChangeScreenSize();
}

void CameraHandler::ChangeScreenSize() {
    if (!Camera) return;
    if (!HalfScreen()) {
        Camera->rect.y = 0;
        Camera->rect.height = 1;
        Camera->orthographicSize = m_viewSize;
        return;
    }
    // On a 1080 by 1920 screen the ratio is 0.5625, so the height is 0.5575 and y is 0.4425; the
    // two always add up to 1. The orthographic size then becomes about 0.669 of the saved one.
    float h = 1.12f - static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
    Camera->rect.y = 1 - h;
    Camera->rect.height = h;
    Camera->orthographicSize = h * m_viewSize * 1.2f;
}

void CameraHandler::Shake(float duration, float force, int vibrato) {
    if (!Camera) return;
    // The tween may outlive the camera, so its setter holds a weak reference and skips the write
    // once the transform is gone.
    engine::WeakRef<engine::Transform> t = Camera->transform();
    engine::Vector3 origin = Camera->transform()->localPosition();
    engine::TweenManager::Instance()
        .Shake(origin,
               [t](engine::Vector3 p) {
                   if (auto* tr = t.Get()) tr->SetLocalPosition(p);
               },
               duration, {force, force, force}, vibrato, 90.0f, true)
        .SetTarget(this);
}

void CountDown::AddCoundDownAuction(const std::string& key, std::function<void()> action, float time, bool canRepeat) {
    // A duplicate key is refused: the running countdown keeps its time and action, and the new one
    // is dropped.
    if (countDownDatas.count(key)) {
        LogUtil::Error("CountDown already has the key: " + key);
        return;
    }
    countDownDatas[key] = CountDownData{time, 0, canRepeat, std::move(action)};
}

void CountDown::Step(float delta) {
    // Finished keys are gathered first, because erasing an entry inside the range loop would
    // invalidate its iterator.
    std::vector<std::string> finished;
    for (auto& [key, d] : countDownDatas) {
        d.curCountDownTime += delta;
        // The comparison is strict, so reaching the exact time does not fire yet.
        if (d.curCountDownTime > d.countDownTime) {
            if (d.timeDownAction) d.timeDownAction();
            // Keeping the excess avoids drift: a period of 1 reached at 1.2 restarts at 0.2. An
            // entry fires at most once per Step, so a longer backlog is worked off in later calls.
            if (d.canRepeat) d.curCountDownTime -= d.countDownTime;
            else finished.push_back(key);
        }
    }
    for (const std::string& k : finished) countDownDatas.erase(k);
}

void LevelLock::ReadFields(engine::FieldReader& reader) {
    reader.Read("min", min);
    reader.Read("unlock", m_unlockPath);
    reader.Read("lock", m_lockPath);
}

void LevelLock::Awake() {
    // The serialized paths are only a fallback for references that are not already set.
    if (!unlock && !m_unlockPath.empty()) unlock = Quarn::Engine::GameObjUitl::FindObj(m_unlockPath, transform());
    if (!lock && !m_lockPath.empty())
        if (auto* go = Quarn::Engine::GameObjUitl::FindObj(m_lockPath, transform())) lock = go->GetComponent<UITweenButton>();
    if (lock) {
        // The listener captures a copy of the level and not the component, so it shows the value
        // of min as it was in Awake.
        int level = min;
        lock->onClick().AddListener([level] { UITipsModule::ShowTips(LanguageHelper::GetFormatText("Tips_LevelLock", level), 3.0f); });
    }
}

void LevelLock::OnEnable() {
    bool show = Show();
    if (auto* go = unlock.Get()) go->SetActive(show);
    if (lock) lock->gameObject()->SetActive(!show);
}

// Works one way only: it can open the lock but does not close it again, which OnEnable can.
void LevelLock::RefreshUnlock() {
    if (!Show()) return;
    if (auto* go = unlock.Get()) go->SetActive(true);
    if (lock) lock->gameObject()->SetActive(false);
}

engine::ScrollRect* MultiScrollItem::Target() const {
    return m_BeginDragDirection == ReleatedScrollDirection ? RelatedScrollRect.Get() : SupperScrollRect.Get();
}
void MultiScrollItem::OnBeginDrag(engine::PointerEventData& e) {
    // The axis is chosen once per drag, so begin, move and end all reach the same scroll view. A
    // first delta of (5, -3) is horizontal; a tie counts as vertical.
    m_BeginDragDirection = std::fabs(e.delta.x) > std::fabs(e.delta.y) ? Direction::Horizontal : Direction::Vertical;
    if (auto* s = Target()) s->OnBeginDrag(e);
}
void MultiScrollItem::OnDrag(engine::PointerEventData& e) {
    if (auto* s = Target()) s->OnDrag(e);
}
void MultiScrollItem::OnEndDrag(engine::PointerEventData& e) {
    if (auto* s = Target()) s->OnEndDrag(e);
}

void SaveArea::ReadFields(engine::FieldReader& r) {
    r.Read("top", top);
    r.Read("bottom", bottom);
    r.Read("left", left);
    r.Read("right", right);
    r.Read("minTop", minTop);
    r.Read("minBottom", minBottom);
    r.Read("minLeft", minLeft);
    r.Read("minRight", minRight);
    r.Read("menuButtonOffset", menuButtonOffset);
}

void SaveArea::Fit() {
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (!rect) return;
    engine::Rect s = SafeAreaSource::SafeArea();
    engine::Rect m = SafeAreaSource::MenuButton();
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Anchors are fractions of the screen, so the pixel minimums are divided by its size before
    // the comparison. The larger inset wins.
    float l = std::max(s.xMin(), minLeft / w);
    float b = std::max(s.yMin(), minBottom / h);
    float rightLimit = 1 - minRight / w;
    float mx = std::min(m.xMin(), rightLimit);
    // The offset slides the edge from the menu button's left side at 0 to the right limit at 1.
    // With the button at 0.75, a limit of 0.95 and an offset of 0.5, the edge lands at 0.85,
    // unless the safe area ends sooner.
    float r = std::min(s.xMax(), mx + (rightLimit - mx) * std::clamp(menuButtonOffset.x, 0.0f, 1.0f));
    float topLimit = 1 - minTop / h;
    float ny = std::min(m.yMin(), topLimit);
    float t = std::min(s.yMax(), ny + (topLimit - ny) * std::clamp(menuButtonOffset.y, 0.0f, 1.0f));
    // A side that is switched off goes to the screen edge, 0 or 1, and ignores the insets computed
    // above.
    rect->SetAnchors({left ? l : 0, bottom ? b : 0}, {right ? r : 1, top ? t : 1});
}

void StayTuned::OnPointerClick(engine::PointerEventData&) { UITipsModule::ShowDictTips("Menu_05", 3.0f); }
