/*
 * Turns a unit's health into a number, two bar fills and a place on the canvas. UnitHUD::Init
 * binds a unit and a mode; the update calls then read that unit's health, write the text, hand a
 * share to HUD_HealthView::SetPercent and project the unit's top through the battle view.
 * SetPercent starts tweens whose handles stay in one list until OnRelease kills them. Child
 * objects are looked up by path on first use and held weakly, so a child that has gone is searched
 * for again.
 */
#include "battle/board/UnitHUD.h"

#include <algorithm>
#include <cmath>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_GameView.h"
#include "battle/units/BattleActor.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "framework/localisation/LanguageUtil.h"

namespace {
// A missing key leaves `out` as it was, so the component's default ease stays.
void ReadEase(engine::FieldReader& r, const char* key, engine::Ease& out) {
    std::string name;
    if (!r.Read(key, name)) return;
    std::optional<engine::Ease> e = engine::EaseFromName(name);
    if (!e) r.Fail(key, "has unknown ease \"" + name + "\"");
    out = *e;
}

// Whether every value of the ease lies between its two ends.
bool StaysBetweenEnds(engine::Ease e) {
    // Relies on the order of the Ease enum: the eases that overshoot must stay together from
    // InBack to InOutElastic. One placed outside that range would let SetPercent skip an ease that
    // visibly moves.
    return e < engine::Ease::InBack || e > engine::Ease::InOutElastic;
}

// A damped punch: offsets around the rest value that die out over the time.
float Punch(float t, float strength) {
    // Ten half waves over t from 0 to 1, so the offset is zero at both ends and the scale lands on
    // its rest value. With strength 0.2 the first peak, at t = 0.05, is about 0.2 x 0.95 = 0.19.
    constexpr float kVibrato = 10.0f;
    return strength * std::sin(t * kVibrato * 3.14159265f) * (1.0f - t);
}
}  // namespace

// ---- HUD_HealthView ----

engine::Image* HUD_HealthView::_healthImage() {
    if (engine::Image* i = m_health.Get()) return i;
    engine::Transform* t = transform()->Find(m_healthPath);
    engine::Image* i = t ? t->gameObject()->GetComponent<engine::Image>() : nullptr;
    // A failed lookup stores null, so the next call searches again; an image added later is still
    // found.
    m_health = i;
    return i;
}

engine::Image* HUD_HealthView::_historyHealthImage() {
    if (engine::Image* i = m_history.Get()) return i;
    engine::Transform* t = transform()->Find(m_historyPath);
    engine::Image* i = t ? t->gameObject()->GetComponent<engine::Image>() : nullptr;
    m_history = i;
    return i;
}

engine::Transform* HUD_HealthView::ScaleTransRoot() {
    // An empty path means the bar has no punch; SetPercent takes its shortcut only when this
    // returns null.
    if (m_scaleRootPath.empty()) return nullptr;
    if (engine::Transform* t = m_scaleRoot.Get()) return t;
    engine::Transform* t = transform()->Find(m_scaleRootPath);
    m_scaleRoot = t;
    return t;
}

void HUD_HealthView::Init(float HealthSize) {
    // A size of 80 gives scale 1, a size of 120 gives 1.5.
    const float s = HealthSize / 80.0f;
    transform()->SetLocalScale({s, s, s});
}

void HUD_HealthView::SetPosition(engine::Vector3 position, float y) {
    transform()->SetPosition({position.x, position.y + y, position.z});
}

void HUD_HealthView::UpdateInfo(const BattleActor& owner) {
    const float h = owner.Health(), m = owner.MaxHealth();
    gameObject()->SetActive(fullHPShowBar || h != m);
    // A maximum of zero counts as an empty bar instead of dividing by zero.
    const float share = m != 0.0f ? h / m : 0.0f;
    // m_LastHP starts at -1, so even a first share of 0 differs from it and reaches SetPercent.
    if (share != m_LastHP) {
        SetPercent(share);
        m_LastHP = share;
    }
}

// Takes each tween SetPercent starts, so that OnRelease can kill it. Dropping the finished ones
// here keeps the list from growing with every change of health.
void HUD_HealthView::Keep(engine::TweenHandle h) {
    // Finished handles are dropped as new ones come.
    m_MotionHandleList.erase(std::remove_if(m_MotionHandleList.begin(), m_MotionHandleList.end(),
                                            [](const engine::TweenHandle& t) { return !t.IsActive(); }),
                             m_MotionHandleList.end());
    m_MotionHandleList.push_back(h);
}

void HUD_HealthView::SetPercent(float v) {
    // NaN equals nothing, itself included, so it would defeat the comparisons below and end up in
    // the fills.
    if (!std::isfinite(v)) v = 0.0f;
    // A handle is let go once its ease is over, so that the frames after ask
    // the tween manager nothing.
    auto complete = [](engine::TweenHandle& h) {
        if (h.version() == 0) return;
        if (h.IsActive()) h.Complete();
        if (!h.IsActive()) h = engine::TweenHandle{};
    };
    // Both must finish before the fills are read below; otherwise the comparison and the new eases
    // would start from a half-way value.
    complete(m_EaseMainBarHandle);
    complete(m_EaseBufferBarHandle);
    engine::Image* m = _healthImage();
    engine::Image* b = _historyHealthImage();
    // The display sets its share every frame: when both fills already stand
    // at it (and no punch is to play), new eases would run from the value to
    // itself, changing nothing. A share past the fill's range counts as its
    // end, where an ease that stays between its ends keeps the clamped fill.
    if (!ScaleTransRoot()) {
        const float fill = std::clamp(v, 0.0f, 1.0f);
        auto still = [&](engine::Image* img, engine::Ease ease) {
            // A missing image has nothing to move. Example: v = 1.01 with the fill at 1 counts as
            // still under OutQuad, but an overshooting ease could dip below 1 on its way, so it
            // has to run.
            return !img || (img->fillAmount() == v || (img->fillAmount() == fill && StaysBetweenEnds(ease)));
        };
        if (still(m, Ease_MainBar) && still(b, Ease_BufferBar)) {
            if (m) {
                // The colour of the share last set is kept, not worked out again.
                if (!(m_colorKnown && v == m_colorShare)) {
                    m_color = ShareColor(v);
                    m_colorShare = v;
                    // m_colorShare starts at 0, so without this flag a first share of 0 would
                    // match it and paint a colour that was never worked out.
                    m_colorKnown = true;
                }
                // Compared with the image's own colour, so a colour written by something else is
                // put right here too.
                if (!(m->color() == m_color)) m->SetColor(m_color);
            }
            return;
        }
    }
    auto& tweens = engine::TweenManager::Instance();
    // The tween callbacks outlive this call and are linked to the bar's object, not to the images,
    // so they hold weak references and check them at each step.
    engine::WeakRef<engine::Image> main = m, buffer = b;
    if (engine::Image* img = main.Get()) {
        // The colour jumps to the new share at once; only the fill is eased.
        img->SetColor(ShareColor(v));
        m_EaseMainBarHandle = tweens.To<float>(img->fillAmount(), v, MainBarEase_Time,
                                               [main](float f) {
                                                   if (engine::Image* i = main.Get()) i->SetFillAmount(f);
                                               })
                                  .SetEase(Ease_MainBar)
                                  .SetLink(gameObject());
        Keep(m_EaseMainBarHandle);
    }
    if (engine::Image* img = buffer.Get()) {
        m_EaseBufferBarHandle = tweens.To<float>(img->fillAmount(), v, BufferBarEase_Time,
                                                 [buffer](float f) {
                                                     if (engine::Image* i = buffer.Get()) i->SetFillAmount(f);
                                                 })
                                    .SetEase(Ease_BufferBar)
                                    .SetLink(gameObject());
        Keep(m_EaseBufferBarHandle);
    }
    if (engine::Transform* root = ScaleTransRoot()) {
        if (!m_restKnown) {
            // Read once, before the first punch. Read again later, it could catch the scale in
            // mid-punch and make that offset permanent.
            m_restScale = root->localScale();
            m_restKnown = true;
        }
        engine::WeakRef<engine::Transform> w(root);
        const engine::Vector3 rest = m_restScale;
        const float sx = SelfScaleEase_XStrength, sy = SelfScaleEase_YStrength;
        // One tween per axis. Each callback writes its own axis and copies the others from the
        // current scale, so the two run together without undoing each other. A strength of 1.2
        // swings by 0.2 around the rest scale, and a strength of 1 gives no punch.
        Keep(tweens.To<float>(0.0f, 1.0f, SelfScaleEase_Time,
                              [w, rest, sx](float t) {
                                  if (engine::Transform* r = w.Get()) {
                                      engine::Vector3 s = r->localScale();
                                      r->SetLocalScale({rest.x + Punch(t, sx - 1.0f), s.y, s.z});
                                  }
                              })
                 .SetEase(Ease_SelfScale)
                 .SetLink(gameObject()));
        Keep(tweens.To<float>(0.0f, 1.0f, SelfScaleEase_Time,
                              [w, rest, sy](float t) {
                                  if (engine::Transform* r = w.Get()) {
                                      engine::Vector3 s = r->localScale();
                                      r->SetLocalScale({s.x, rest.y + Punch(t, sy - 1.0f), s.z});
                                  }
                              })
                 .SetEase(Ease_SelfScale)
                 .SetLink(gameObject()));
    }
}

void HUD_HealthView::OnRelease() {
    for (auto it = m_MotionHandleList.rbegin(); it != m_MotionHandleList.rend(); ++it)
        if (it->IsActive()) it->Kill(false);
    m_MotionHandleList.clear();
    m_EaseMainBarHandle = engine::TweenHandle{};
    m_EaseBufferBarHandle = engine::TweenHandle{};
    m_LastHP = -1.0f;
    // A punch killed half-way leaves its offset in the scale, so the rest scale is put back. Only
    // the cached root is used: if it was never resolved, no punch has run.
    if (engine::Transform* root = m_scaleRoot.Get(); root && m_restKnown) root->SetLocalScale(m_restScale);
}

engine::Color HUD_HealthView::ShareColor(float share) {
    const engine::Color green{0.30f, 0.80f, 0.30f, 1.0f}, yellow{0.95f, 0.82f, 0.20f, 1.0f},
        red{0.88f, 0.20f, 0.18f, 1.0f};
    // The finite check comes first because std::clamp does not turn NaN into a usable number.
    share = std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
    auto mix = [](const engine::Color& a, const engine::Color& b, float t) {
        return engine::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    };
    // Both halves meet at yellow for 0.5. A share of 0.75 gives t = 0.5, half-way from yellow to
    // green: (0.625, 0.81, 0.25).
    return share >= 0.5f ? mix(yellow, green, (share - 0.5f) * 2.0f) : mix(red, yellow, share * 2.0f);
}

// The paths have to be read before the first lookup, since an image already cached stays in use
// whatever its path becomes.
void HUD_HealthView::ReadFields(engine::FieldReader& r) {
    r.Read("_healthImage", m_healthPath);
    r.Read("_historyHealthImage", m_historyPath);
    r.Read("ScaleTransRoot", m_scaleRootPath);
    ReadEase(r, "Ease_MainBar", Ease_MainBar);
    r.Read("MainBarEase_Time", MainBarEase_Time);
    ReadEase(r, "Ease_BufferBar", Ease_BufferBar);
    r.Read("BufferBarEase_Time", BufferBarEase_Time);
    ReadEase(r, "Ease_SelfScale", Ease_SelfScale);
    r.Read("SelfScaleEase_Time", SelfScaleEase_Time);
    r.Read("SelfScaleEase_XStrength", SelfScaleEase_XStrength);
    r.Read("SelfScaleEase_YStrength", SelfScaleEase_YStrength);
    r.Read("fullHPShowBar", fullHPShowBar);
}

// ---- UnitHUD ----

template <class T>
T* UnitHUD::Resolve(engine::WeakRef<T>& cache, const std::string& path) {
    // An empty path stands for the display's own object. As with the bar's images, a failed search
    // is not remembered and runs again on the next call.
    if (T* t = cache.Get()) return t;
    engine::Transform* at = path.empty() ? transform() : transform()->Find(path);
    T* t = nullptr;
    if constexpr (std::is_same_v<T, engine::Transform>)
        t = at;
    else
        t = at ? at->gameObject()->template GetComponent<T>() : nullptr;
    cache = t;
    return t;
}

HUD_HealthView* UnitHUD::healthView() { return Resolve(m_healthView, m_healthViewPath); }
engine::Text* UnitHUD::numTxt() { return Resolve(m_numTxt, m_numTxtPath); }
engine::GameObject* UnitHUD::txtRoot() {
    engine::Transform* t = Resolve(m_txtRoot, m_txtRootPath);
    return t ? t->gameObject() : nullptr;
}
engine::GameObject* UnitHUD::barRoot() {
    engine::Transform* t = Resolve(m_barRoot, m_barRootPath);
    return t ? t->gameObject() : nullptr;
}
engine::RectTransform* UnitHUD::rectTransform() { return gameObject()->GetComponent<engine::RectTransform>(); }

void UnitHUD::Init(BattleActor* unit, E_Mode m) {
    owner = unit;
    mode = m;
    // Without a view or container the display keeps its present parent and the rest of the set-up
    // still runs.
    if (BattleSys_GameView* view = BattleSys_GameView::Instance())
        if (engine::RectTransform* c = view->container.Get()) transform()->SetParent(c->transform(), false);
    gameObject()->SetActive(true);
    ShowHPRoot();
    const float h = unit ? unit->hpBarHeight() : 0.0f;
    // Overwrites the heights ReadFields took from the template; without a unit both become 0.
    barRootHeight = txtRootHeight = h;
}

void UnitHUD::ShowHPRoot() {
    const bool text = mode == E_Mode::Text || mode == E_Mode::All;
    const bool bar = mode == E_Mode::Bar || mode == E_Mode::All;
    if (engine::GameObject* t = txtRoot()) t->SetActive(text);
    if (engine::GameObject* b = barRoot()) b->SetActive(bar);
}

void UnitHUD::UpdateHPValueAndPosition() {
    UpdateHPValue();
    UpdatePosition();
}

void UnitHUD::UpdateHPValue() {
    BattleActor* unit = owner.Get();
    if (!unit) return;
    const float h = unit->Health(), m = unit->MaxHealth();
    if (engine::Text* num = numTxt()) {
        // Formatted again only when the number or the language changed, or
        // when something else wrote the text.
        const int shown = static_cast<int>(std::ceil(h));
        const uint64_t language = LanguageUtil::Generation();
        if (!m_shownValid || shown != m_shownHealth || language != m_shownLanguage || num->text() != m_shownText) {
            std::string s = LanguageUtil::GetFormatNum(shown);
            if (num->text() != s) num->SetText(s);
            m_shownText = std::move(s);
            m_shownHealth = shown;
            m_shownLanguage = language;
            m_shownValid = true;
        }
    }
    if (HUD_HealthView* bar = healthView()) {
        // m - 1, not m: a unit that lost less than one point shows no bar.
        const float span = m - 1.0f;
        // With a maximum of 100 the span is 99: health 99 gives a full share and a hidden bar,
        // health 98 gives 98/99 and a visible one. A maximum of 1 makes the span 0, which must not
        // be divided by.
        bar->SetPercent(span == 0.0f || h == 0.0f ? 0.0f : h / span);
        bar->gameObject()->SetActive(h < span);
    }
}

engine::Vector3 UnitHUD::Top() const {
    const BattleActor* unit = owner.Get();
    if (!unit) return {};
    // Without a hierarchy component the display hangs from the unit's own position.
    return unit->hierarchyCmpt ? unit->hierarchyCmpt->TopHierarchyWorldPosition() : unit->Position();
}

void UnitHUD::UpdatePosition() {
    // Checked before Top(), which returns the origin when there is no unit and would send the
    // display there.
    if (owner.Get()) UpdatePosition(Top());
}

void UnitHUD::UpdatePosition(engine::Vector3 top) {
    if (!owner.Get()) return;
    BattleSys_GameView* view = BattleSys_GameView::Instance();
    if (!view) return;
    // The three points at once: placing one moves nothing the others are measured by.
    const engine::Vector3 points[3] = {
        top, {top.x, top.y + txtRootHeight, top.z}, {top.x, top.y + barRootHeight, top.z}};
    engine::Vector2 at[3];
    // The heights are added before the projection, so they are distances in the world, not on the
    // canvas.
    view->WorldToCanvas(points, at, 3);
    // The display goes first: moving it carries its children along, so the two roots must be
    // placed after it to end at their own points.
    transform()->SetPosition({at[0].x, at[0].y, 0.0f});
    if (engine::Transform* t = Resolve(m_txtRoot, m_txtRootPath)) t->SetPosition({at[1].x, at[1].y, 0.0f});
    if (engine::Transform* b = Resolve(m_barRoot, m_barRootPath)) b->SetPosition({at[2].x, at[2].y, 0.0f});
}

void UnitHUD::OnRelease() {
    // The m_shown values are kept on release; UpdateHPValue also compares the actual text, so a
    // reused display still corrects a number that differs.
    if (HUD_HealthView* bar = healthView()) bar->OnRelease();
    owner.Reset();
    mode = E_Mode::None;
}

void UnitHUD::ReadFields(engine::FieldReader& r) {
    r.Read("healthView", m_healthViewPath);
    r.Read("numTxt", m_numTxtPath);
    r.Read("txtRoot", m_txtRootPath);
    r.Read("barRoot", m_barRootPath);
    r.Read("txtRootHeight", txtRootHeight);
    r.Read("barRootHeight", barRootHeight);
}
