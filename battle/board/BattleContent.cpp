/*
 * Follows a pass's rows from waves to groups to units and writes a line of text for each
 * requirement that fails. TableProblems works from the tables alone. MapProblems also needs a map,
 * and it passes over rows that do not resolve because TableProblems already reports them, so a
 * full check takes both. UnitTemplates walks the same path but gathers the units instead of the
 * faults. The functions share only the small text helpers and keep no state between calls; an
 * empty list from either check means it found nothing wrong.
 */
#include "battle/board/BattleContent.h"

#include <set>

#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "config/tables/Tables.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"

namespace BattleContent {
namespace {

std::string S(int v) { return std::to_string(v); }

// The 1-based row of `rec` in a table's rows (0 when it is not one of them).
template <class List, class R>
int RowNumber(const List& rows, const R& rec) {
    // The row is found by its address, not its contents, so `rec` must be the table's own element;
    // a copy gives 0 even when its fields are equal. The third element lies 2 past data() and
    // gives 3.
    if (rows.empty() || &rec < rows.data() || &rec >= rows.data() + rows.size()) return 0;
    return static_cast<int>(&rec - rows.data()) + 1;
}

std::string At(const char* file, int row, const std::string& key) {
    return std::string(file) + " row " + S(row) + " (" + key + ")";
}

std::string Field(const std::string& where, const std::string& field) { return where + ", field \"" + field + "\""; }

std::string WaveRow(const cfg::Tables& t, const cfg::WaveConfig& w) {
    return At("tbl_tblwave", RowNumber(t.TblWave.DataList(), w), "id " + S(w.Id));
}
std::string GroupRow(const cfg::Tables& t, const cfg::GroupConfig& g) {
    return At("tbl_tblgroup", RowNumber(t.TblGroup.DataList(), g), "id " + S(g.Id));
}

// A unit row a group or wave names: it exists and its template is there.
void NeedUnit(const cfg::Tables& t, const cfg::UnitConfig* unit, const std::string& where, const std::string& named,
              std::vector<std::string>& out) {
    // Without a row there is no ResPath to look up, so the check ends here with the naming field
    // as the place at fault.
    if (!unit) {
        out.push_back(where + ": names no row of tbl_tblunit (" + named + ")");
        return;
    }
    // Here the naming row is right and the unit's own row is at fault, so the line starts with the
    // unit's row and mentions `where` only as the spawner. A unit named by two groups is reported
    // once for each.
    if (!engine::Assets::Resolve<engine::Template>(unit->ResPath))
        out.push_back(Field(UnitRow(t, *unit), "resPath") + ": the template \"" + unit->ResPath +
                      "\" does not exist (" + where + " spawns it)");
}

}  // namespace

std::string UnitRow(const cfg::Tables& t, const cfg::UnitConfig& unit) {
    return At("tbl_tblunit", RowNumber(t.TblUnit.DataList(), unit), "key " + unit.Key);
}

std::string PassRow(const cfg::Tables& t, const cfg::PassConfig& pass) {
    return At("tbl_tblpass", RowNumber(t.TblPass.DataList(), pass), "id " + S(pass.Id));
}

std::vector<std::string> TableProblems(const cfg::Tables& t, int passId, int levelId) {
    std::vector<std::string> out;
    // A missing level row does not end the check, since the pass is looked up by its own id and
    // can still be examined.
    if (!t.TblLevel.GetOrDefault(levelId)) out.push_back("tbl_tbllevel: no row with id " + S(levelId) + " (the level played)");
    const cfg::PassConfig* pass = t.TblPass.GetOrDefault(passId);
    if (!pass) {
        out.push_back("tbl_tblpass: no row with id " + S(passId) + " (the level played)");
        // Everything below hangs on the pass row, so nothing more can be checked without it.
        return out;
    }
    const std::string passRow = PassRow(t, *pass);
    if (pass->MapID.empty()) out.push_back(Field(passRow, "MapID") + ": no map");
    if (pass->WaveIDArray.empty()) out.push_back(Field(passRow, "WaveIDArray") + ": no waves");
    std::set<int> wavesSeen, groupsSeen;
    for (size_t i = 0; i < pass->WaveIDArray.size(); ++i) {
        const int waveId = pass->WaveIDArray[i];
        const cfg::WaveConfig* wave = t.TblWave.GetOrDefault(waveId);
        if (!wave) {
            out.push_back(Field(passRow, "WaveIDArray[" + S(static_cast<int>(i)) + "]") + ": names no row of tbl_tblwave (" +
                          S(waveId) + ")");
            continue;
        }
        // Comes after the lookup on purpose: a wave that exists is examined once however often the
        // pass lists it, while a missing one is reported at each index. With {7, 7, 9} and no row
        // 9, wave 7 is examined once and WaveIDArray[2] is reported.
        if (!wavesSeen.insert(waveId).second) continue;
        const std::string waveRow = WaveRow(t, *wave);
        if (wave->Groups.empty()) out.push_back(Field(waveRow, "Groups") + ": no groups");
        // The display times drive the loop, and each needs an id at the same index. With 3 times
        // and 2 ids, indices 0 and 1 are checked, then index 2 adds one line and stops.
        for (size_t o = 0; o < wave->ObstacleDisplayTime.size(); ++o) {
            const std::string field = "ObstacleIds[" + S(static_cast<int>(o)) + "]";
            if (o >= wave->ObstacleIds.size()) {
                out.push_back(Field(waveRow, "ObstacleIds") + ": fewer obstacles than ObstacleDisplayTime has times");
                break;
            }
            NeedUnit(t, t.TblUnit.GetById(wave->ObstacleIds[o]), Field(waveRow, field), S(wave->ObstacleIds[o]), out);
        }
        for (size_t k = 0; k < wave->Groups.size(); ++k) {
            const int groupId = wave->Groups[k];
            const cfg::GroupConfig* group = t.TblGroup.GetOrDefault(groupId);
            if (!group) {
                out.push_back(Field(waveRow, "Groups[" + S(static_cast<int>(k)) + "]") + ": names no row of tbl_tblgroup (" +
                              S(groupId) + ")");
                continue;
            }
            if (!groupsSeen.insert(groupId).second) continue;
            const std::string groupRow = GroupRow(t, *group);
            // MonsterId has to resolve even when the group also lists chain members, which are
            // checked one by one after it.
            NeedUnit(t, t.TblUnit.GetByKey(group->MonsterId), Field(groupRow, "MonsterId"), "\"" + group->MonsterId + "\"",
                     out);
            for (size_t m = 0; m < group->ZumaMonsterList.size(); ++m)
                NeedUnit(t, t.TblUnit.GetByKey(group->ZumaMonsterList[m]),
                         Field(groupRow, "ZumaMonsterList[" + S(static_cast<int>(m)) + "]"),
                         "\"" + group->ZumaMonsterList[m] + "\"", out);
        }
    }
    return out;
}

std::vector<std::string> MapProblems(const cfg::Tables& t, const cfg::PassConfig& pass, const BattleSys_Map& map) {
    std::vector<std::string> out;
    if (map.RoadLineCount() == 0) out.push_back("the map \"" + pass.MapID + "\" has no road (" + PassRow(t, pass) + ")");
    // The units the map's cells place when the battle starts.
    if (const GridGroup* grid = map.gridGroup)
        for (int x = 0; x < grid->sizeX; ++x)
            for (int y = 0; y < grid->sizeY; ++y) {
                const Grid* g = grid->At(x, y);
                if (!g) continue;
                int id = 0;
                const char* kind = nullptr;
                switch (g->Mode()) {
                    case E_GridMode::Obstacle: id = g->ObstacleID, kind = "obstacleID"; break;
                    case E_GridMode::SourceWheel: id = g->SourceWheelID, kind = "sourceWheelID"; break;
                    case E_GridMode::SourceAxis: id = g->SourceAxisID, kind = "sourceAxisID"; break;
                    // Inside the switch, `continue` acts on the loop over y, so a cell in any
                    // other mode goes straight to the next cell and never reaches NeedUnit with id
                    // 0.
                    default: continue;
                }
                NeedUnit(t, t.TblUnit.GetById(id),
                         "the map \"" + pass.MapID + "\", cell " + S(x) + "," + S(y) + ", field \"" + kind + "\"", S(id), out);
            }
    std::set<int> seen;
    for (int waveId : pass.WaveIDArray) {
        const cfg::WaveConfig* wave = t.TblWave.GetOrDefault(waveId);
        if (!wave) continue;
        for (int groupId : wave->Groups) {
            const cfg::GroupConfig* group = t.TblGroup.GetOrDefault(groupId);
            // The order of the tests matters: a missing group is dropped before it enters `seen`,
            // and the road is tested only the first time a group turns up. A group used by three
            // waves with a bad road gives one line, not three.
            if (!group || !seen.insert(groupId).second || map.ValidRoad(group->Path)) continue;
            out.push_back(Field(GroupRow(t, *group), "Path") + ": road " + S(group->Path) + " is not on the map \"" +
                          pass.MapID + "\", which has " + S(map.RoadLineCount()) + " road(s)");
        }
    }
    return out;
}

std::vector<TemplateUse> UnitTemplates(const cfg::Tables& t, const cfg::PassConfig& pass) {
    std::vector<TemplateUse> out;
    // Keyed by the row's address, so a unit reached by id as an obstacle and by key as a monster
    // still counts once.
    std::set<const cfg::UnitConfig*> seen;
    auto add = [&](const cfg::UnitConfig* u, std::string where) {
        // The first row to name a unit supplies its `where`; later mentions are dropped, as are
        // lookups that found no unit. Within a wave, obstacles come before groups, and a group's
        // MonsterId before its chain members.
        if (u && seen.insert(u).second) out.push_back({u, std::move(where)});
    };
    for (int waveId : pass.WaveIDArray) {
        const cfg::WaveConfig* wave = t.TblWave.GetOrDefault(waveId);
        if (!wave) continue;
        for (size_t o = 0; o < wave->ObstacleIds.size(); ++o)
            add(t.TblUnit.GetById(wave->ObstacleIds[o]), Field(WaveRow(t, *wave), "ObstacleIds[" + S(static_cast<int>(o)) + "]"));
        for (int groupId : wave->Groups) {
            const cfg::GroupConfig* group = t.TblGroup.GetOrDefault(groupId);
            if (!group) continue;
            add(t.TblUnit.GetByKey(group->MonsterId), Field(GroupRow(t, *group), "MonsterId"));
            for (size_t m = 0; m < group->ZumaMonsterList.size(); ++m)
                add(t.TblUnit.GetByKey(group->ZumaMonsterList[m]),
                    Field(GroupRow(t, *group), "ZumaMonsterList[" + S(static_cast<int>(m)) + "]"));
        }
    }
    return out;
}

}  // namespace BattleContent
