// The cooldown fill of a tower with a limited life: a background image and
// two mask fills that grow as the tower's time runs out. The lifetime
// component takes it from its pool, shows it, announces it (ShowCooling) and
// fills it; the battle screen places it under its tips container, and the
// bar keeps itself over its tower.
//
// Template fields: "imgTime", "maskImgTimeBG", "maskImgTime" (paths of the
// images below the widget).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"

class CoolingTime : public engine::Component {
public:
    CoolingTime() = default;
    CoolingTime(const CoolingTime& o)
        : engine::Component(o), m_imgTimePath(o.m_imgTimePath), m_maskBGPath(o.m_maskBGPath), m_maskPath(o.m_maskPath) {}

    engine::Image* imgTime();
    engine::Image* maskImgTimeBG();
    engine::Image* maskImgTime();

    // The fill of maskImgTimeBG; setting it sets both mask fills.
    float FillAmount();
    void SetFillAmount(float value);
    std::string sprite();
    void SetSprite(const std::string& address);
    // Fill 0, then activate / deactivate.
    void Show();
    void Hide();

    // Keeps the bar `height` world units above the target (none: stays put).
    void Follow(engine::Transform* target, float height);
    void LateUpdate() override;
    void ReadFields(engine::FieldReader& reader) override;

private:
    engine::Image* Find(engine::WeakRef<engine::Image>& cache, const std::string& path);
    std::string m_imgTimePath = "Time", m_maskBGPath = "MaskBG", m_maskPath = "Mask";
    engine::WeakRef<engine::Image> m_imgTime, m_maskBG, m_mask;
    engine::WeakRef<engine::Transform> m_target;
    float m_height = 0.0f;
};
