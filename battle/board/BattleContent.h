// What a battle needs of the designer data, checked before it starts: the
// level's rows (TblLevel, TblPass) with at least one wave, every wave's row
// (TblWave) with at least one group, every group's row (TblGroup), the
// monster or chain members it sends (TblUnit rows whose templates exist), the
// road it walks on the level's map, and the obstacles the waves place. A
// battle missing any of these would show an empty board that never ends, so
// the battle mode refuses to start on the first problem, and the content
// validator runs the same checks over every shipped level.
//
// A problem is one line naming the file, the row (counted from 1) and the
// field: `tbl_tblgroup row 12 (id 10203), field "MonsterId": names no row of
// tbl_tblunit ("Monster_X")`.
#pragma once

#include <string>
#include <vector>

namespace cfg {
class Tables;
class PassConfig;
class UnitConfig;
}  // namespace cfg
class BattleSys_Map;

namespace BattleContent {

// The problems the tables alone show for the battle of pass `passId` played
// as level `levelId` (its TblLevel row): rows that do not resolve, groups
// that send nobody, unit rows whose template does not exist.
std::vector<std::string> TableProblems(const cfg::Tables& t, int passId, int levelId);

// The groups of the pass whose road the map does not have.
std::vector<std::string> MapProblems(const cfg::Tables& t, const cfg::PassConfig& pass, const BattleSys_Map& map);

// A unit template the battle of a pass spawns and the row that names it.
struct TemplateUse {
    const cfg::UnitConfig* unit = nullptr;
    std::string where;  // the row and field naming the unit
};
// The monsters, chain members and timed obstacles the pass's waves spawn,
// each once, in wave order (rows that do not resolve are left out).
std::vector<TemplateUse> UnitTemplates(const cfg::Tables& t, const cfg::PassConfig& pass);

// `tbl_tblunit row 5 (key Monster_Slime)`: where a unit row stands.
std::string UnitRow(const cfg::Tables& t, const cfg::UnitConfig& unit);
// `tbl_tblpass row 3 (id 3)`.
std::string PassRow(const cfg::Tables& t, const cfg::PassConfig& pass);

}  // namespace BattleContent
