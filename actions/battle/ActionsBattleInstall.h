// Puts the action runtime on the battle's units: every unit's action
// component gets its player (an ActionStatus for an AirplaneOwner of the
// unit), the action files create the kinds that act on battle units, and a
// monster casts its skills.
//
// Casting (the unit tables name skills, and nothing else would start one): each
// frame, before its player steps, a monster whose active action is not one of
// its skills looks for its attack target (keeping the one it has, otherwise
// the nearest enemy within its attack and search ranges, which it then
// keeps); the first of its skills whose target is within the skill's distance
// and whose cooldown is over gets the cooldown SkillCd / SkillCdRate and is
// released by name (the skill id is the action's name in the unit's group).
#pragma once

class BattleActor;

namespace ActionsBattleInstall {
void Install();
// One frame's cast check for the unit; true when a skill was released.
bool CastReadySkill(BattleActor& unit);
}  // namespace ActionsBattleInstall
