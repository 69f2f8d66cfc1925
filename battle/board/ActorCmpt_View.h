// The look of a battle unit: its animation controller's triggers, the
// rewarded-advertisement bubble around a tower, the tutorial and merge hints,
// the white hit flash of the body layers, the hit and death feedback, its
// scale by level and its facing.
//
// Children the view looks for (each optional): "Body" (the layer stack; its
// scale is kept and given back on release), "Scale" (a tween player played on
// a merge), "AD" with its clip player (the bubble clips "anim_tower_paopao",
// "anim_tower_paopao_broken" and "anim_tower_none") and its renderer "AD/GG",
// "MergeTip" and "MergeTip4" (the ordinary and the fourth-merge hint).
//
// Designer fields: "flashWhiteMode" ("None", "Top", "All"), "flashWhiteTime",
// "HitParticlePrefab", "DeathParticlePrefab" (effect addresses),
// "HitParticleTrans", "DeathParticleTrans" (paths of the children where they
// appear), "HitFeedBackTweens" (paths of tween players), "DeathFeedBackTween"
// (a path), "gravityScale".
#pragma once

#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "framework/core/ActorComponent.h"

namespace engine {
class Animator;
class ClipAnimation;
class Renderer;
class SkeletonAnimation;
class TweenPlayer;
class Transform;
class Rigidbody2D;
}  // namespace engine

enum class E_FlashWhiteMode : int32_t { None = 0, Top = 1, All = 2 };

class ActorCmpt_View : public ActorComponent<BattleActor> {
public:
    static constexpr const char* kShowPaoPao = "anim_tower_paopao";
    static constexpr const char* kPaoPaoBroken = "anim_tower_paopao_broken";
    static constexpr const char* kNone = "anim_tower_none";

    ActorCmpt_View() = default;
    // A copy (a pooled instance) keeps the designer fields only.
    ActorCmpt_View(const ActorCmpt_View& o)
        : ActorComponent<BattleActor>(o),
          HitParticlePrefab(o.HitParticlePrefab),
          DeathParticlePrefab(o.DeathParticlePrefab),
          flashWhiteMode(o.flashWhiteMode),
          flashWhiteTime(o.flashWhiteTime),
          gravityScale(o.gravityScale),
          m_hitTweenPaths(o.m_hitTweenPaths),
          m_deathTweenPath(o.m_deathTweenPath),
          m_hitTransPath(o.m_hitTransPath),
          m_deathTransPath(o.m_deathTransPath) {}

    // ---- designer ----
    std::string HitParticlePrefab, DeathParticlePrefab;
    E_FlashWhiteMode flashWhiteMode = E_FlashWhiteMode::None;
    float flashWhiteTime = 0.08f;
    float gravityScale = 3.0f;

    // ---- found when the object is first initialised ----
    engine::WeakRef<engine::Animator> m_Animator;
    engine::WeakRef<engine::SkeletonAnimation> _skeletonAnimation;
    engine::WeakRef<engine::TweenPlayer> MergeTween;
    std::vector<engine::WeakRef<engine::TweenPlayer>> HitFeedBackTweens;
    engine::WeakRef<engine::TweenPlayer> DeathFeedBackTween;
    engine::WeakRef<engine::Transform> HitParticleTrans, DeathParticleTrans;
    engine::WeakRef<engine::Transform> body, mergeTip, mergeTip4, ad;
    engine::Vector3 bodyOriginalScale{1, 1, 1};
    engine::WeakRef<engine::ClipAnimation> adAnim;
    engine::WeakRef<engine::Renderer> adRenderer;

    // ---- state ----
    std::string curAnimName;
    bool IsPlayFlahWhiteAnim = false;
    bool IsObstacle = false;
    bool IsSourceWheel = false;
    bool IsSourceAxis = false;
    float ObstacleADDuration = 0.0f;
    int cacheIndex = 0;
    float cacheBodyLength = 0.0f;

    // ---- animator triggers and bubble clips ----
    void PlayAttackAnimation() { SetTrigger("Attack"); }
    void PlayIdleAnimation() { SetTrigger("Idle"); }
    void PlayWalkAnimation() { SetTrigger("Walk"); }
    void PlayBirthAnimation();
    void PlayCombineAnimation();
    void PlayDeathAnimation() { SetTrigger("Death"); }
    void PlayBeHitAnimation();
    void PlayShowPaoPaoAnim() { PlayBubbleClip(kShowPaoPao); }
    void PlayPaoPaoBrokenAnim() { PlayBubbleClip(kPaoPaoBroken); }
    void PlayNoneAnim() { PlayBubbleClip(kNone); }
    void PlayMergeAnim();
    void SetBool(const std::string& param, bool value);
    void RefreshView() {}
    void ClearOnDestroy() {}

    // ---- flags ----
    bool IsAD() const { return m_isAD; }
    // A change stores it, plays the bubble's show or broken clip and
    // broadcasts ChangeTowerAD; the same value does nothing.
    void SetIsAD(bool value);
    bool IsTeach() const { return m_isTeach; }
    // The bubble's renderer is hidden while teaching.
    void SetIsTeach(bool value);
    bool IsCombine() const { return m_isCombine; }
    // Shows the merge hint ("MergeTip4" at requested level 3, else
    // "MergeTip"), or hides both.
    void SetIsCombine(bool value);

    // ---- scale and facing ----
    void SetScale(float value);
    // The unit scale of a level from TblGlobal.UnitScaleMap (1 without it).
    static float GetScaleByLevel(int level);
    // The interpolation over a level-to-scale map with ascending keys.
    static float ScaleByLevel(const std::vector<std::pair<int, float>>& map, int level);
    void SetDirection(engine::Vector3 movement);

    // ---- feedback ----
    void PlayHitFeedBack(int index, bool isRotate, engine::Vector3 hitDir);
    void PlayDeathFeedBackTween();

    // ---- rag doll (kept for designer data; nothing in the battle calls it) ----
    void CollectRagDoll() {}
    void SetRagDollState(bool on);
    void ResetOnSpawn();
    void AddRagdollForce(engine::Vector3 headForce, engine::Vector3 chestForce);

    // ---- component ----
    void OnIniting() override;
    void OnInitEnd() override;
    void OnRelease() override;
    void ReadFields(engine::FieldReader& reader) override;

    // The view of a unit, or none.
    static ActorCmpt_View* Of(const BattleActor* unit) { return unit ? unit->viewCmpt : nullptr; }

private:
    void Bind();
    void SetTrigger(const std::string& name);
    void PlayBubbleClip(const char* clip);
    void PlayFlash(bool top);
    void StepFlash(float t);
    void SetFlashLayers(float value);
    void ApplyFlashLayers(float value);
    void SettleFlash();
    void RestoreFlashLayers();

    std::vector<std::string> m_hitTweenPaths;
    std::string m_deathTweenPath, m_hitTransPath, m_deathTransPath;
    bool m_bound = false;
    bool m_isAD = false;
    bool m_isTeach = false;
    bool m_isCombine = true;
    int m_flashFirst = 0, m_flashCount = 0;
    bool m_motionAdded = false;
    engine::TweenHandle m_flash;
    float m_flashHalf = 0.0f;
    engine::Ease m_flashEase = engine::Ease::Linear;
    int m_flashStage = 0;  // 0: whitening, 1: coming back, 2: both halves done
    // The flash's latest value, and whether frames nobody saw have not shown it.
    float m_flashValue = 1.0f;
    bool m_flashOwed = false;
};
