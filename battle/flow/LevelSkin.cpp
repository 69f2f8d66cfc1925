/*
 * Shows the art of the level being played and moves a particle target to a fixed spot. Both
 * components resolve their child paths into weak references in Awake, so the designer fields must
 * be in place by then. Apply then goes from the saved level to its table row and on to the two
 * sprites.
 */
#include "battle/flow/LevelSkin.h"

#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "foundation/LogSystem.h"
#include "framework/assets/AssetsUtil.h"
#include "framework/core/DataTableModule.h"
#include "framework/ui/PageLookup.h"
#include "player/save/SaveDataModule.h"

using namespace engine;

using pagelookup::AtPath;

// ---------------------------------------------------------------- LevelSkin

void LevelSkin::ReadFields(FieldReader& reader) {
    reader.Read("bg", bgPath);
    reader.Read("nineSliced", nineSlicedPath);
}

void LevelSkin::Awake() {
    bg = AtPath<SpriteRenderer>(transform(), bgPath);
    nineSliced = AtPath<SpriteRenderer>(transform(), nineSlicedPath);
}

bool LevelSkin::Apply() {
    const TempSaveData* temp = SaveDataModule::TempSave();
    const int level = temp ? temp->level : -1;
    const cfg::Tables* t = DataTableModule::Tables();
    // Missing tables and a missing row both come out as null, so the one check below covers both.
    const cfg::LevelConfig* row = t ? t->TblLevel.GetOrDefault(level) : nullptr;
    if (!row) {
        LogUtil::Error("[LevelSkin] no TblLevel row for level " + std::to_string(level) + "; the background stays as it is");
        return false;
    }
    // Each renderer is optional. True means only that the row was found, even when neither child
    // exists.
    if (SpriteRenderer* r = bg.Get()) AssetsUtil::SetSprite(r, row->Bg);
    if (SpriteRenderer* r = nineSliced.Get()) AssetsUtil::SetSprite(r, row->NineSliced);
    return true;
}

// ---------------------------------------------------------------- ParticleCode

void ParticleCode::ReadFields(FieldReader& reader) { reader.Read("target", targetPath); }

void ParticleCode::Awake() {
    // An empty or unmatched path leaves target untouched; while it is unset, Init does nothing.
    if (Transform* t = targetPath.empty() ? nullptr : transform()->Find(targetPath)) target = t;
}

void ParticleCode::Init(int type) {
    Transform* t = target.Get();
    if (!t) return;
    if (type == 1)
        t->SetPosition({-400, 835, 0});
    else if (type == 2)
        t->SetPosition({340, 835, 0});
}
