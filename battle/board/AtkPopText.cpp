/*
 * Runs one pop-up text of the battle, from placing it to handing it back. DoPlay fills in the text
 * and its shadow, starts a random clip and sets a timer; when the timer ends, the pop-up goes to
 * BattleSys_GameView for release. Child components are looked up on first use and kept as weak
 * references. Visibility is the alpha of a canvas group and is separate from playing, so DoPlay
 * does not make a hidden pop-up visible: Show has to be called for that.
 */
#include "battle/board/AtkPopText.h"

#include <array>
#include <utility>

#include "battle/board/BattleSys_GameView.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"

namespace {
// Both conversions below read this one table, so a new type needs its entry here and a larger
// array size.
constexpr std::array<std::pair<E_PopupTextType, std::string_view>, 10> kNames{{
    {E_PopupTextType::None, "None"},
    {E_PopupTextType::PlayerNormalAtk, "PlayerNormalAtk"},
    {E_PopupTextType::PlayerCriAtk, "PlayerCriAtk"},
    {E_PopupTextType::EnemyNormalAtk, "EnemyNormalAtk"},
    {E_PopupTextType::EnemyCriAtk, "EnemyCriAtk"},
    {E_PopupTextType::Recover, "Recover"},
    {E_PopupTextType::CommonTips, "CommonTips"},
    {E_PopupTextType::Cold, "Cold"},
    {E_PopupTextType::Fire, "Fire"},
    {E_PopupTextType::Poison, "Poison"},
}};
}  // namespace

std::string_view PopupTextTypeName(E_PopupTextType type) {
    for (const auto& [t, n] : kNames)
        if (t == type) return n;
    // This answer is not a name in the table, so PopupTextTypeFromName does not accept it back.
    return "?";
}

bool PopupTextTypeFromName(std::string_view name, E_PopupTextType& out) {
    for (const auto& [t, n] : kNames)
        if (n == name) {
            out = t;
            return true;
        }
    // For an unknown name, out keeps the value the caller gave it. The match is exact, including
    // case.
    return false;
}

engine::Random& AtkPopText::PopRandom() {
    // All pop-ups share this one generator with its fixed seed, so the same calls in the same
    // order give the same offsets and clips in every run. An added draw shifts all the later ones.
    static engine::Random r(0x5eed);
    return r;
}

engine::Text* AtkPopText::AtkText() {
    if (engine::Text* t = m_text.Get()) return t;
    engine::Transform* at = m_textPath.empty() ? transform() : transform()->Find(m_textPath);
    engine::Text* t = at ? at->gameObject()->GetComponent<engine::Text>() : nullptr;
    // A failed lookup leaves the reference empty, so the next call searches again.
    m_text = t;
    return t;
}

engine::ClipAnimation* AtkPopText::AnimationComp() {
    if (engine::ClipAnimation* a = m_anim.Get()) return a;
    engine::Transform* at = m_animPath.empty() ? transform() : transform()->Find(m_animPath);
    engine::ClipAnimation* a = at ? at->gameObject()->GetComponent<engine::ClipAnimation>() : nullptr;
    // Only the picture reads the pop-up's pose (its life is the recycle timer).
    if (a) a->posesWhenSeen = true;
    m_anim = a;
    return a;
}

engine::CanvasGroup* AtkPopText::group() {
    if (engine::CanvasGroup* g = m_group.Get()) return g;
    engine::CanvasGroup* g = gameObject()->GetComponent<engine::CanvasGroup>();
    // The group is added when the prefab has none, so Show, Hide and Shown can use the result
    // without a check.
    if (!g) g = gameObject()->AddComponent<engine::CanvasGroup>();
    m_group = g;
    return g;
}

void AtkPopText::SetPosition(engine::Vector3 position, float height) {
    engine::Random& r = PopRandom();
    const float rx = r.Range(-XRandomRange, XRandomRange);
    const float ry = r.Range(-YRandomRange, YRandomRange);
    // Height and random offsets are scaled by 100 before they are added: from y = 200, a height of
    // 0.5 and a draw of 0.1 give 200 + 50 + 10 = 260.
    transform()->SetPosition({position.x + 100.0f * rx, position.y + 100.0f * height + 100.0f * ry, position.z});
}

void AtkPopText::DoPlay(const std::string& text) {
    engine::Text* t = AtkText();
    if (t) t->SetText(text);
    if (!m_shadow.Get() && !m_noShadow) {
        // The shadow stands beside the text, under the same parent.
        engine::Transform* holder = t && t->transform()->parent() ? t->transform()->parent() : transform();
        engine::Transform* s = holder->Find("Shadow");
        engine::Text* shadow = s ? s->gameObject()->GetComponent<engine::Text>() : nullptr;
        m_shadow = shadow;
        // Remembers that the search found nothing, so a pop-up without a shadow is searched only
        // once.
        m_noShadow = !shadow;
    }
    if (engine::Text* s = m_shadow.Get()) s->SetText(text);
    if (engine::ClipAnimation* anim = AnimationComp(); anim && !ClipNames.empty()) {
        // The upper bound is the size itself and is left out of the range: three names give an
        // index from 0 to 2.
        const int i = PopRandom().Range(0, static_cast<int32_t>(ClipNames.size()));
        anim->Play(ClipNames[static_cast<size_t>(i)]);
    }
    // A text reused before its time is up: its old timer must not hide the
    // new play. The timer starts afresh where it stands, just as a new one
    // would, except while the tweens are being stepped (a restarted timer
    // could still step in this frame): then it makes way for a new one.
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    // The length is compared too, because a restarted timer keeps its old duration and would
    // ignore a RecycleTime changed since.
    if (m_MontionHandle.version() != 0 && m_MontionHandle.IsActive() && !tweens.updating() &&
        m_MontionHandle.Duration() == RecycleTime) {
        m_MontionHandle.Restart();
        return;
    }
    m_MontionHandle.Kill();
    engine::WeakRef<AtkPopText> self(this);
    m_MontionHandle = tweens
                          .DelayedCall(RecycleTime,
                                       [self] {
                                           AtkPopText* me = self.Get();
                                           if (!me) return;
                                           // The handle is emptied before Release, so a reset that
                                           // follows from it does not kill the very timer whose
                                           // callback is running.
                                           me->m_MontionHandle = engine::TweenHandle{};
                                           if (BattleSys_GameView* view = BattleSys_GameView::Instance()) view->Release(me);
                                       })
                          .SetLink(gameObject());
}

void AtkPopText::ResetForPool() {
    // Killing the timer first keeps a pop-up that is already back in the pool from being released
    // a second time.
    m_MontionHandle.Kill();
    m_MontionHandle = engine::TweenHandle{};
    if (engine::ClipAnimation* anim = AnimationComp()) anim->Stop();
    Hide();
}

void AtkPopText::Show() { group()->alpha = 1.0f; }

void AtkPopText::Hide() { group()->alpha = 0.0f; }

bool AtkPopText::Shown() { return group()->alpha > 0.0f; }

void AtkPopText::OnDestroy() { m_MontionHandle.Kill(); }

void AtkPopText::ReadFields(engine::FieldReader& r) {
    // Both paths are relative to this object, and an empty one means the component sits on the
    // object itself.
    r.Read("AtkText", m_textPath);
    r.Read("AnimationComp", m_animPath);
    r.Read("RecycleTime", RecycleTime);
    r.Read("ClipNames", ClipNames);
    r.Read("XRandomRange", XRandomRange);
    r.Read("YRandomRange", YRandomRange);
}
