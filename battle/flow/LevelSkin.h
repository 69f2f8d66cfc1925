// Small scene components of the battle:
// LevelSkin dresses the battle background in the art of the level being
// played; ParticleCode moves a particle effect's attraction point to one of
// two fixed screen spots.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class SpriteRenderer;
class Transform;
}  // namespace engine

class LevelSkin : public engine::Component {
public:
    LevelSkin() = default;
    LevelSkin(const LevelSkin& o) : engine::Component(o), bgPath(o.bgPath), nineSlicedPath(o.nineSlicedPath) {}

    std::string bgPath = "Bg";                  // child holding the background sprite
    std::string nineSlicedPath = "NineSliced";  // child holding the frame sprite
    engine::WeakRef<engine::SpriteRenderer> bg, nineSliced;

    // Reads the level of the current run and sets both sprites; false (logged)
    // when the level has no row.
    bool Apply();
    void Awake() override;
    void Start() override { Apply(); }
    // Designer fields: "bg", "nineSliced" (child paths).
    void ReadFields(engine::FieldReader& reader) override;
};

class ParticleCode : public engine::Component {
public:
    ParticleCode() = default;
    ParticleCode(const ParticleCode& o) : engine::Component(o), targetPath(o.targetPath) {}

    std::string targetPath = "Target";  // the attraction point the particles fly to
    engine::WeakRef<engine::Transform> target;

    // 1: the left spot (-400, 835, 0); 2: the right spot (340, 835, 0); any
    // other type leaves the point where it is.
    void Init(int type);
    void Awake() override;
    // Designer field: "target" (child path).
    void ReadFields(engine::FieldReader& reader) override;
};

