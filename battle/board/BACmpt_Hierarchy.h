// The merge level of a unit and its look as a stack of body layers.
//
// A tower is drawn as a stack of layers under its child "Body", one more per
// merge level (level 0 first), and changes its barrels with the level
// ("Gun1_3_Root" up to level 2, "Gun4_Root" at level 3 and "Gun5_Root" at
// level 4, each of the last two with one child per barrel variant). For a
// boss or a little monster the stack shows how much health is left. The
// component also carries the gear rotation of the body (Rot), the charge
// shown on the gun (ChargeValue) and the grey look of an unpowered unit.
//
// A requested level (Hierarchy) is applied at once, except a player tower
// merged to level 3: that one is announced (CombineingTower) and applied by
// the next frame's sync. The shown stack follows the applied level one layer
// per frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "battle/units/TowerModifierTypes.h"
#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

namespace engine {
class Renderer;
class CapsuleCollider2D;
}  // namespace engine

// The script on each skeletal body inside a layer: turns the gear angle into
// the body's pose and shows the grey look. The engine has no skeletal
// animator, so the "Run" pose of an angle is the body object turned by that
// angle (one full turn of the clip is one full turn of the object), and the
// grey skin is a grey tint of the renderers below it.
class Body : public engine::Component {
public:
    static constexpr float animatorEndTime = 2.6666667f;

    Body() = default;
    Body(const Body& o) : engine::Component(o), angleOffset(o.angleOffset) {}

    float angleOffset = 0.0f;
    float angle = 0.0f;
    bool gray = false;
    float lastAngle = 0.0f;
    float flash = 1.0f;

    float Angle() const { return angle; }
    void SetAngle(float value);
    bool Gray() const { return gray; }
    void SetGray(bool value);
    // The hit flash: 1 shows the body's own (or grey) colours, 0 white.
    float Flash() const { return flash; }
    void SetFlash(float value);
    float AngleOffset() const { return angleOffset; }
    void SetAngleOffset(float value) { angleOffset = value; }
    // Seconds into the "Run" clip that the current angle stands for.
    float AnimTime() const { return (lastAngle + angleOffset) / 360.0f * animatorEndTime; }
    void ResetAngle();

    void Awake() override;
    void OnEnable() override;
    // Designer field: "angleOffset".
    void ReadFields(engine::FieldReader& reader) override;

private:
    void ApplyPose();
    void ApplyTint();
    struct Tint {
        engine::WeakRef<engine::Renderer> renderer;
        engine::Color color;
        engine::Color* shown = nullptr;  // the renderer's own colour, valid while it lives
    };
    std::vector<Tint> m_tints;
    // Text below the body (the tower's glyph): kept upright while the body turns.
    std::vector<engine::WeakRef<engine::Transform>> m_upright;
    bool m_poseOwed = false;  // the angle changed while hidden
};

class BACmpt_Hierarchy : public ActorComponent<BattleActor>, public IUpdate {
public:
    BACmpt_Hierarchy() = default;
    BACmpt_Hierarchy(const BACmpt_Hierarchy& o)
        : ActorComponent<BattleActor>(o), hierarchyHeight(o.hierarchyHeight), maxHierarchyScale(o.maxHierarchyScale) {}

    // ---- designer ----
    float hierarchyHeight = 0.2f;
    float maxHierarchyScale = 1.0f;

    // ---- found at initialisation ----
    engine::WeakRef<engine::Transform> body, gun, gun1_3_Root, gun4_Root, gun5_Root;
    std::vector<engine::WeakRef<engine::Transform>> BodyLayers;  // index = level
    std::vector<engine::WeakRef<Body>> Bodys;
    std::vector<engine::WeakRef<engine::Renderer>> BodyRenderers;
    std::vector<engine::WeakRef<engine::Transform>> Gun4, Gun5;
    std::vector<engine::WeakRef<engine::Renderer>> GunSprite;
    engine::WeakRef<engine::CapsuleCollider2D> capsuleCollider2D;
    engine::Vector2 colliderOffset, colliderSize;
    int32_t towerID = 0;

    // ---- state ----
    int preHierarchy = 0;
    int hierarchy = -1;
    int subHierarchy = 0;
    int oldSubHierarchy = 0;
    int totalHierarchy = 0;
    int showHierarchy = 0;
    AddIntensifyBullet addIntensifyBullet;
    float chargeValue = 1.0f;
    bool bodyGray = false;
    float rot = 0.0f;
    bool m_bodiesOwed = false;  // the turn changed in frames nobody saw
    bool Gift = false;
    // "_Lerp" of each layer's renderer (1 its own colours, 0 white: the hit
    // flash): the engine has no material properties, so the values are kept
    // here and the layer's renderer colours follow them.
    std::vector<float> bodyShaderLerp;

    // ---- interface ----
    int Hierarchy() const { return preHierarchy; }
    void SetHierarchy(int value);
    int SubHierarchy() const { return hierarchy < 3 ? 0 : subHierarchy; }
    void SetSubHierarchy(int value);
    int TotalHierarchy() const { return totalHierarchy; }
    bool isMaxHierarchy() const { return hierarchy >= totalHierarchy; }
    bool isMixHierarchy() const { return hierarchy == 3; }
    bool isValidHierarchy() const { return hierarchy >= 0 && hierarchy <= totalHierarchy; }
    float HPPercent() const;
    engine::Vector3 TopHierarchyWorldPosition() const;
    engine::Transform* BodyRoot() const { return body.Get(); }
    float Rot() const { return rot; }
    // Inline: the gear wheel turns every tower every frame, and in a headless
    // run between screenshots the bodies' turn is already owed to the next
    // drawn frame after the first.
    void SetRot(float value) {
        // Inside a full turn fmod gives the value back unchanged; it is slow.
        rot = value > -360.0f && value < 360.0f ? value : std::fmod(value, 360.0f);
        if (m_bodiesOwed && !engine::RenderSystem::FrameShown()) return;
        OweOrTurnBodies();
    }
    // Gives every body layer the current turn.
    void TurnBodies();
    float ChargeValue() const { return chargeValue; }
    void SetChargeValue(float value) { chargeValue = std::clamp(value, 0.0f, 1.0f); }
    bool BodyGray() const { return bodyGray; }
    void SetBodyGray(bool value);
    const AddIntensifyBullet& GetAddIntensifyBullet() const { return addIntensifyBullet; }
    void SetAddIntensifyBullet(const AddIntensifyBullet& value);
    void SetBodyShaderLerp(int index, float value);
    void SendToBack();
    void SendToFront();
    bool CheckHierarchy(float h) const { return h >= 0.0f && h <= static_cast<float>(totalHierarchy); }
    bool CheckHierarchy() const { return CheckHierarchy(static_cast<float>(showHierarchy)); }
    void ShowHierarchy();
    void HideHierarchy();
    void UpdateHierarchy();
    void SyncHierarchy();
    void OnHierarchyValueChanged();
    void OnValueChangedHierarchyHeight(float value);
    void OnAddIntensifyBulletEvent(AddIntensifyBullet value);

    // ---- component ----
    void OnIniting() override;
    void OnInitEnd() override;
    void OnRelease() override;
    void OnUpdate(float delta) override;
    // Designer fields: "hierarchyHeight", "maxHierarchyScale".
    void ReadFields(engine::FieldReader& reader) override;

private:
    // The bodies' turn only feeds the picture: in a headless run between
    // screenshots it is given to them just before the next drawn frame.
    void OweOrTurnBodies();
    void LayLayer(int index);
    void SetLayerActive(int index, bool active, bool isShow);
    void SwitchVariant(std::vector<engine::WeakRef<engine::Transform>>& variants);
    struct SortEntry {
        engine::WeakRef<engine::Renderer> renderer;
        std::string layer;
        int order = 0;
    };
    std::vector<SortEntry> m_sorting;
    struct FlashTint {
        engine::WeakRef<engine::Renderer> renderer;
        engine::Color color;
        engine::Color* shown = nullptr;  // the renderer's own colour, valid while it lives
    };
    std::vector<std::vector<FlashTint>> m_flashTints;  // per layer, while it is not at 1
    // The Body scripts under each layer, found with the layers (a flash sets
    // them every frame of its tween).
    std::vector<std::vector<engine::WeakRef<Body>>> m_layerBodies;
    bool m_listening = false;
};
