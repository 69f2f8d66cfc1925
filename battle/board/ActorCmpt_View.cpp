/*
 * Drives what a battle unit shows: animator triggers, the bubble, merge hints, the hit flash, and
 * hit and death effects. ReadFields takes in designer values and child paths, and Bind later turns
 * the paths into weak references that are checked before use, so an object may lack some of these
 * parts. A flash runs from PlayFlash through a ticker into StepFlash, then by way of
 * SetFlashLayers to ApplyFlashLayers, which writes to the unit's hierarchy component. OnIniting
 * binds and clears the state of a new life, and OnRelease puts back the body scale, bubble, hints
 * and flash for the next one.
 */
#include "battle/board/ActorCmpt_View.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_VFX.h"
#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Animator.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/TweenPlayer.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"

namespace {
// The result points into the renderer itself, so writing through it recolours the renderer at
// once. A renderer of another kind gives null, which the caller must check.
engine::Color* RendererColor(engine::Renderer* r) {
    if (auto* s = dynamic_cast<engine::SpriteRenderer*>(r)) return &s->color;
    if (auto* s = dynamic_cast<engine::ShapeRenderer*>(r)) return &s->color;
    if (auto* s = dynamic_cast<engine::SkeletonAnimation*>(r)) return &s->color;
    if (auto* s = dynamic_cast<engine::TextRenderer*>(r)) return &s->color;
    return nullptr;
}

// An empty path means the designer set none and gives null, while "." names the root itself.
engine::Transform* FindPath(engine::Transform* root, const std::string& path) {
    if (!root || path.empty()) return nullptr;
    if (path == ".") return root;
    return root->Find(path);
}

// Unity's signed angle of two vectors about an axis, in degrees.
float SignedAngle(engine::Vector3 from, engine::Vector3 to, engine::Vector3 axis) {
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    // A zero vector has no direction, so the angle is 0 and the division below is never by zero.
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN;
    // the clamp prevents that.
    const float dot = std::clamp(engine::Vector3::Dot(from, to) / denom, -1.0f, 1.0f);
    const float angle = std::acos(dot) * 57.29578f;
    const float sign = engine::Vector3::Dot(axis, engine::Vector3::Cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return angle * sign;
}
}  // namespace

void ActorCmpt_View::ReadFields(engine::FieldReader& r) {
    static const std::map<std::string, E_FlashWhiteMode, std::less<>> modes{
        {"None", E_FlashWhiteMode::None}, {"Top", E_FlashWhiteMode::Top}, {"All", E_FlashWhiteMode::All}};
    r.ReadEnum("flashWhiteMode", flashWhiteMode, modes);
    r.Read("flashWhiteTime", flashWhiteTime);
    r.Read("HitParticlePrefab", HitParticlePrefab);
    r.Read("DeathParticlePrefab", DeathParticlePrefab);
    r.Read("HitParticleTrans", m_hitTransPath);
    r.Read("DeathParticleTrans", m_deathTransPath);
    r.Read("HitFeedBackTweens", m_hitTweenPaths);
    r.Read("DeathFeedBackTween", m_deathTweenPath);
    r.Read("gravityScale", gravityScale);
    // Only a negative time is reported here. NaN passes this comparison, which is why PlayFlash
    // tests for a finite value again.
    if (flashWhiteTime < 0.0f) r.Fail("flashWhiteTime", "must not be negative");
}

// The parts of the scene object, found once per instance.
void ActorCmpt_View::Bind() {
    // The flag is set before the lookups, so a part that is missing now stays null and is not
    // searched for again. Copying a view leaves the flag false, so each copy finds its own
    // children.
    if (m_bound) return;
    m_bound = true;
    engine::GameObject* go = gameObject();
    engine::Transform* root = transform();
    m_Animator = go->GetComponentInChildren<engine::Animator>(true);
    // With root motion off, clips cannot move the object, and its position stays with the code
    // that places the unit.
    if (engine::Animator* a = m_Animator.Get()) a->applyRootMotion = false;
    _skeletonAnimation = go->GetComponentInChildren<engine::SkeletonAnimation>(true);
    if (engine::Transform* s = root->Find("Scale")) {
        MergeTween = s->gameObject()->GetComponent<engine::TweenPlayer>();
        // The merge tween stays disabled until PlayMergeAnim enables and restarts it.
        if (engine::TweenPlayer* t = MergeTween.Get()) t->SetEnabled(false);
    }
    body = root->Find("Body");
    // OnRelease gives this scale back, so it has to be read before anything in the unit's life
    // stretches the body.
    if (engine::Transform* b = body.Get()) bodyOriginalScale = b->localScale();
    ad = root->Find("AD");
    if (engine::Transform* a = ad.Get()) {
        a->gameObject()->SetActive(true);
        adAnim = a->gameObject()->GetComponent<engine::ClipAnimation>();
        if (engine::Transform* gg = a->Find("GG")) adRenderer = gg->gameObject()->GetComponent<engine::Renderer>();
    }
    mergeTip = root->Find("MergeTip");
    mergeTip4 = root->Find("MergeTip4");
    HitFeedBackTweens.clear();
    for (const std::string& p : m_hitTweenPaths) {
        engine::Transform* t = FindPath(root, p);
        // A path that leads nowhere still adds an empty entry, which keeps list positions equal to
        // the designer's. With two paths and the first one missing, index 1 still means the second
        // tween.
        HitFeedBackTweens.emplace_back(t ? t->gameObject()->GetComponent<engine::TweenPlayer>() : nullptr);
    }
    if (engine::Transform* t = FindPath(root, m_deathTweenPath))
        DeathFeedBackTween = t->gameObject()->GetComponent<engine::TweenPlayer>();
    HitParticleTrans = FindPath(root, m_hitTransPath);
    DeathParticleTrans = FindPath(root, m_deathTransPath);
}

void ActorCmpt_View::OnIniting() {
    Bind();
    if (BattleActor* unit = Owner()) unit->SetAnimator(m_Animator.Get());
    // The flags are written directly instead of through SetIsAD and SetIsTeach, so starting a life
    // plays no broken-bubble clip and broadcasts no change. m_isCombine is left alone, because
    // SetIsCombine may already have been called for this life.
    m_isAD = false;
    m_isTeach = false;
    IsObstacle = IsSourceWheel = IsSourceAxis = false;
    ObstacleADDuration = 0.0f;
    IsPlayFlahWhiteAnim = false;
    curAnimName.clear();
}

void ActorCmpt_View::OnInitEnd() { PlayNoneAnim(); }

void ActorCmpt_View::OnRelease() {
    if (m_flash.IsActive()) m_flash.Kill();
    m_motionAdded = false;
    if (engine::Transform* b = body.Get()) b->SetLocalScale(bodyOriginalScale);
    // Going through the setter broadcasts the change, but only if the bubble was still on;
    // otherwise the call returns at once.
    SetIsAD(false);
    IsObstacle = false;
    SetIsTeach(false);
    // A pooled instance comes back without hints: the merge-hint system
    // shows them (while a unit initialises, possibly before this component).
    for (auto* t : {mergeTip.Get(), mergeTip4.Get()})
        if (t) t->gameObject()->SetActive(false);
    // Set directly, because SetIsCombine(true) would show a hint that was just hidden.
    m_isCombine = true;
}

// ---- animator and bubble ----

void ActorCmpt_View::SetTrigger(const std::string& name) {
    if (engine::Animator* a = m_Animator.Get()) a->SetTrigger(name);
}

void ActorCmpt_View::SetBool(const std::string& param, bool value) {
    // Unlike SetTrigger, which quietly skips a unit without an animator, this logs an error with
    // the object's name.
    engine::Animator* a = m_Animator.Get();
    if (!a) {
        LogUtil::Error("动画控制器为空:" + gameObject()->name());
        return;
    }
    a->SetBool(param, value);
}

void ActorCmpt_View::PlayBubbleClip(const char* clip) {
    // The name is recorded even when there is no clip player, so curAnimName tells the last clip
    // asked for, not one that is surely playing.
    curAnimName = clip;
    if (engine::ClipAnimation* a = adAnim.Get()) a->Play(clip);
}

void ActorCmpt_View::PlayBirthAnimation() {
    BattleActor* unit = Owner();
    if (unit && unit->IsPlayer()) AudioUtil::PlayOneShot("SFX_Spawn3", 0.15f);
    SetTrigger("Birth");
}

void ActorCmpt_View::PlayCombineAnimation() {
    BattleActor* unit = Owner();
    // Units that are not the player's get neither trigger nor sound here, whereas
    // PlayBirthAnimation triggers for every unit and limits only the sound.
    if (!unit || !unit->IsPlayer()) return;
    SetTrigger("Combine");
    AudioUtil::PlayOneShot("SFX_Spawn", 0.15f);
}

void ActorCmpt_View::PlayMergeAnim() {
    if (engine::TweenPlayer* t = MergeTween.Get()) {
        t->SetEnabled(true);
        t->Restart();
    }
}

void ActorCmpt_View::PlayBeHitAnimation() {
    SetTrigger("BeHit");
    switch (flashWhiteMode) {
        case E_FlashWhiteMode::Top: PlayFlash(true); break;
        case E_FlashWhiteMode::All: PlayFlash(false); break;
        case E_FlashWhiteMode::None: break;
    }
}

// ---- flash ----

void ActorCmpt_View::PlayFlash(bool top) {
    // A hit during a running flash neither restarts nor lengthens it.
    if (IsPlayFlahWhiteAnim) return;
    BattleActor* unit = Owner();
    BACmpt_Hierarchy* h = unit ? unit->hierarchyCmpt : nullptr;
    // Leaving before the flag is set matters: no ticker would exist to clear it, and every later
    // flash would be refused.
    if (!h) return;
    if (top) {
        // The layer range is fixed when the flash starts, so the layers that were whitened are the
        // ones restored even if the unit's level changes meanwhile. With Hierarchy() at 2, Top
        // covers layer 2 alone; with TotalHierarchy() at 3, All covers layers 0 to 2.
        cacheIndex = h->Hierarchy();
        m_flashFirst = cacheIndex;
        m_flashCount = 1;
    } else {
        cacheBodyLength = static_cast<float>(h->TotalHierarchy());
        m_flashFirst = 0;
        m_flashCount = static_cast<int>(cacheBodyLength);
    }
    IsPlayFlahWhiteAnim = true;
    // The callbacks hold a weak reference, since the ticker may outlive this component.
    engine::WeakRef<ActorCmpt_View> self(this);
    auto& tm = engine::TweenManager::Instance();
    // Whiten over flashWhiteTime and come back over as long again, each half
    // eased as a new tween would be. One ticker works out both halves with
    // the very values and steps a sequence of two tweens gives (see
    // StepFlash); the sequence cost three tween nodes per hit.
    m_flashHalf = std::isfinite(flashWhiteTime) ? std::max(0.0f, flashWhiteTime) : 0.0f;
    m_flashEase = tm.defaultEase;
    m_flashStage = 0;
    // The ticker spans both halves: a flashWhiteTime of 0.08 runs for 0.16 seconds.
    m_flash = tm.Ticker(m_flashHalf + m_flashHalf, [self](float t) {
        if (ActorCmpt_View* s = self.Get()) s->StepFlash(t);
    });
    m_flash.OnComplete([self] {
        if (ActorCmpt_View* s = self.Get()) s->IsPlayFlahWhiteAnim = false;
    });
    // A flash stopped midway would leave its layers partly white and the flag set, blocking the
    // next one, so cancelling clears the flag and writes 1, the normal look. Completion only
    // clears the flag, as the second half has already led back there.
    m_flash.OnCancel([self] {
        if (ActorCmpt_View* s = self.Get()) {
            s->IsPlayFlahWhiteAnim = false;
            s->RestoreFlashLayers();
        }
    });
    // The unit cancels a running flash when it is released; one entry per life.
    if (!m_motionAdded) {
        m_motionAdded = true;
        // The callback looks up m_flash when it runs instead of holding one handle, so this single
        // entry also covers flashes started later in the same life.
        unit->AddMotion([self] {
            if (ActorCmpt_View* s = self.Get(); s && s->m_flash.IsActive()) s->m_flash.Kill();
        });
    }
}

// The flash at `t` seconds, as a sequence of the tweens 1 -> 0 and 0 -> 1
// (m_flashHalf seconds each) would place it: the first half is set up to its
// end, and in the step that passes its end the second half is set too (its
// value is the one left); a finished half is not set again.
void ActorCmpt_View::StepFlash(float t) {
    const float half = m_flashHalf;
    auto at = [half, this](float local, bool& done) {
        // Written as a negated "less than" so that a half of zero length counts as done at once
        // and local / half is never 0 / 0.
        done = !(local < half);
        return engine::EvaluateEase(m_flashEase, done ? 1.0f : local / half);
    };
    bool done = false;
    if (m_flashStage == 0) {
        const float p = at(std::min(t, half), done);
        SetFlashLayers(1.0f + (0.0f - 1.0f) * p);
        if (done) m_flashStage = 1;
    }
    // This is a separate test, not an else, so one long step can finish both halves. With halves
    // of 0.08 and t = 0.10, the first sets 0 and moves to stage 1, then the second is 0.02 in, a
    // quarter of the way, and a linear ease leaves 0.25.
    if (m_flashStage == 1 && !(t - half < 0.0f)) {
        const float p = at(std::min(t - half, half), done);
        SetFlashLayers(0.0f + (1.0f - 0.0f) * p);
        if (done) m_flashStage = 2;
    }
}

void ActorCmpt_View::SetFlashLayers(float value) {
    // The whitening only feeds the picture: in a headless run between
    // screenshots its latest value is shown just before the next drawn frame.
    m_flashValue = value;
    // When the write is put off, SettleFlash runs later and reads m_flashValue, so several steps
    // between drawn frames end in one write of the newest value.
    if (!engine::RenderSystem::OweUntilDrawn(this, m_flashOwed, &ActorCmpt_View::SettleFlash)) SettleFlash();
}

void ActorCmpt_View::SettleFlash() {
    m_flashOwed = false;
    ApplyFlashLayers(m_flashValue);
}

void ActorCmpt_View::ApplyFlashLayers(float value) {
    BattleActor* unit = Owner();
    BACmpt_Hierarchy* h = unit ? unit->hierarchyCmpt : nullptr;
    // A settled write can arrive when the unit or its hierarchy component is gone; it is then
    // dropped.
    if (!h) return;
    for (int i = m_flashFirst; i < m_flashFirst + m_flashCount; ++i) h->SetBodyShaderLerp(i, value);
}

void ActorCmpt_View::RestoreFlashLayers() { SetFlashLayers(1.0f); }

// ---- flags ----

void ActorCmpt_View::SetIsAD(bool value) {
    if (m_isAD == value) return;
    // The flag setters bind first because they can be called before OnIniting, when no child has
    // been looked up yet.
    Bind();
    m_isAD = value;
    if (value) {
        PlayShowPaoPaoAnim();
    } else {
        PlayPaoPaoBrokenAnim();
    }
    // Sent last, so a listener that asks IsAD() already gets the new value.
    EventModule::BroadCast<E_GameEvent::ChangeTowerAD>(Owner());
}

void ActorCmpt_View::SetIsTeach(bool value) {
    Bind();
    m_isTeach = value;
    if (engine::Renderer* r = adRenderer.Get())
        if (engine::Color* c = RendererColor(r))
            *c = value ? engine::Color{0, 0, 0, 0} : engine::Color{1, 1, 1, 1};
}

void ActorCmpt_View::SetIsCombine(bool value) {
    Bind();
    // Stored before the hint is looked for, so IsCombine() answers correctly on objects without a
    // "MergeTip".
    m_isCombine = value;
    engine::Transform* tip = mergeTip.Get();
    if (!tip) return;
    engine::Transform* tip4 = mergeTip4.Get();
    if (!value) {
        tip->gameObject()->SetActive(false);
        if (tip4) tip4->gameObject()->SetActive(false);
        return;
    }
    BattleActor* unit = Owner();
    const bool fourth = unit && unit->hierarchyCmpt && unit->hierarchyCmpt->Hierarchy() == 3;
    tip->gameObject()->SetActive(!fourth);
    if (tip4) tip4->gameObject()->SetActive(fourth);
}

// ---- scale and facing ----

void ActorCmpt_View::SetScale(float value) {
    // The negative x mirrors the skeleton; a value of 1.2 gives (-1.2, 1.2, 1.2).
    if (engine::SkeletonAnimation* s = _skeletonAnimation.Get()) s->transform()->SetLocalScale({-value, value, value});
}

float ActorCmpt_View::ScaleByLevel(const std::vector<std::pair<int, float>>& map, int level) {
    // Below the first key the scale is blended from 1 at level -1: with a first entry of {1, 1.4},
    // level 0 is halfway and gives 1.2.
    int key = -1;
    float scale = 1.0f;
    for (const auto& [k, v] : map) {
        if (k > level) {
            // The pair (key, scale) is the last entry at or below the level. For {1, 1.0} and {3,
            // 1.4}, level 2 gives t = 0.5 and a scale of 1.2. Past the last key the loop ends and
            // the last scale holds.
            const float t = std::clamp(static_cast<float>(level - key) / static_cast<float>(k - key), 0.0f, 1.0f);
            return scale + (v - scale) * t;
        }
        key = k;
        scale = v;
    }
    return scale;
}

float ActorCmpt_View::GetScaleByLevel(int level) {
    const cfg::Tables* t = DataTableModule::Tables();
    if (!t) return 1.0f;
    std::vector<std::pair<int, float>> map(t->TblGlobal.UnitScaleMap().begin(), t->TblGlobal.UnitScaleMap().end());
    // The walk needs ascending keys; a table written out of order is read sorted.
    std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return ScaleByLevel(map, level);
}

void ActorCmpt_View::SetDirection(engine::Vector3 movement) {
    // Nearly vertical movement keeps the current facing, so the unit does not flip back and forth
    // on tiny sideways steps.
    if (std::fabs(movement.x) <= 0.01f) return;
    engine::Vector3 s = transform()->localScale();
    // Only the sign of x changes, so the size set on the transform survives a turn.
    s.x = movement.x >= 0.0f ? std::fabs(s.x) : -std::fabs(s.x);
    transform()->SetLocalScale(s);
}

// ---- feedback ----

void ActorCmpt_View::PlayHitFeedBack(int index, bool isRotate, engine::Vector3 hitDir) {
    // An index outside the list, such as -1, skips only the tween; the particles below still
    // appear.
    if (index >= 0 && static_cast<size_t>(index) < HitFeedBackTweens.size()) {
        if (engine::TweenPlayer* tween = HitFeedBackTweens[static_cast<size_t>(index)].Get()) {
            if (isRotate && (hitDir.x != 0.0f || hitDir.y != 0.0f)) {
                // Looking along -hitDir in the board's plane: a turn about z.
                const float z = std::atan2(-hitDir.y, -hitDir.x) * 57.29578f;
                tween->transform()->SetEulerAngles({0.0f, 0.0f, z});
            }
            tween->SetEnabled(true);
            tween->Restart();
        }
    }
    BattleSys_VFX* vfx = BattleSys_VFX::Instance();
    engine::Transform* at = HitParticleTrans.Get();
    if (!vfx || HitParticlePrefab.empty() || !at) return;
    VFXSpawnArgs args;
    args.ResPath = HitParticlePrefab;
    args.Position = at->position();
    // Here the turn is about the vertical axis, starting from forward. A hitDir within the board's
    // plane is always at a right angle to forward, so the result is 90, or -90 when x is negative.
    args.Euler = {0.0f, SignedAngle(engine::Vector3::forward(), hitDir, engine::Vector3::up()), 0.0f};
    args.Scale = 1.0f;
    args.AutoRecycle = true;
    args.LastTime = 1.0f;
    args.vfxType = E_VFXType::BeHitFx;
    vfx->SpawnFx(args);
}

void ActorCmpt_View::PlayDeathFeedBackTween() {
    BattleActor* unit = Owner();
    // playDeadFx governs the whole death feedback, the sound included. Once past this check, the
    // sound plays even if the tween or the particles are missing.
    if (!unit || !unit->battleCmpt || !unit->battleCmpt->playDeadFx) return;
    if (engine::TweenPlayer* t = DeathFeedBackTween.Get()) {
        t->SetEnabled(true);
        t->Restart();
    }
    BattleSys_VFX* vfx = BattleSys_VFX::Instance();
    engine::Transform* at = DeathParticleTrans.Get();
    if (vfx && !DeathParticlePrefab.empty() && at) {
        VFXSpawnArgs args;
        args.ResPath = DeathParticlePrefab;
        args.Position = at->position();
        args.Euler = at->eulerAngles();
        args.Scale = 1.0f;
        args.AutoRecycle = true;
        args.LastTime = 1.0f;
        args.vfxType = E_VFXType::DeathFx;
        vfx->SpawnFx(args);
    }
    AudioUtil::PlaySoundWithId("20005", 0.1f);
}

// ---- rag doll ----
// The board is flat and no template carries a rag doll, so the rag-doll
// root is never set: switching it only hands the pose back to or takes it
// from the animation controller, and forces do nothing.

void ActorCmpt_View::SetRagDollState(bool on) {
    // The state is inverted: turning the rag doll on disables the animator, and ResetOnSpawn
    // passes false to enable it again.
    if (engine::Animator* a = m_Animator.Get()) a->SetEnabled(!on);
}

void ActorCmpt_View::ResetOnSpawn() {
    // Rewinds the tweens to their start without playing them, so a pose left from an earlier hit
    // or death is not carried into the new spawn.
    for (auto& w : HitFeedBackTweens)
        if (engine::TweenPlayer* t = w.Get()) t->Goto(0.0f);
    if (engine::TweenPlayer* t = DeathFeedBackTween.Get()) t->Goto(0.0f);
    SetRagDollState(false);
}

void ActorCmpt_View::AddRagdollForce(engine::Vector3, engine::Vector3) {}
