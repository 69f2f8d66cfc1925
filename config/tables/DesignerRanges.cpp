/*
 * Walks the wave rows, then the group rows, and throws on the first number outside its limits.
 * Seconds and Count do the comparisons, and Fail builds the exception with file, row and field
 * path, naming list elements by index as in ObstacleDuration[2]. Nothing is collected, so one run
 * reports at most one problem.
 */
#include "config/tables/DesignerRanges.h"

#include <cmath>
#include <string>

#include "config/records/ConfigErrors.h"
#include "config/tables/Tables.h"

namespace cfg {
namespace {

[[noreturn]] void Fail(const char* file, size_t row, const std::string& field, const std::string& what) {
    SerializationException e(what);
    e.PrependField(field);
    e.SetRow(static_cast<int>(row));
    e.SetFile(file);
    throw e;
}

std::string Shown(float v) {
    // to_string gives six decimals: 3600 becomes 3600.000000, loses its zeros back to the point,
    // then the point itself. The point keeps the loop from eating the zeros of 3600.
    std::string text = std::to_string(v);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void Seconds(const char* file, size_t row, const std::string& field, float v) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(v >= 0.0f && v <= kMaxDesignerSeconds))
        Fail(file, row, field, Shown(v) + " seconds is outside 0 .. " + Shown(kMaxDesignerSeconds));
}

void Count(const char* file, size_t row, const std::string& field, int v) {
    if (v < 0 || v > kMaxGroupMembers)
        Fail(file, row, field, std::to_string(v) + " is outside 0 .. " + std::to_string(kMaxGroupMembers));
}

}  // namespace

void CheckDesignerRanges(const Tables& t) {
    const auto& waves = t.TblWave.DataList();
    for (size_t i = 0; i < waves.size(); ++i) {
        const WaveConfig& w = waves[i];
        Seconds("tbl_tblwave", i, "Interval", w.Interval);
        for (size_t k = 0; k < w.ObstacleDisplayTime.size(); ++k)
            Seconds("tbl_tblwave", i, "ObstacleDisplayTime[" + std::to_string(k) + "]", w.ObstacleDisplayTime[k]);
        for (size_t k = 0; k < w.ObstacleDuration.size(); ++k)
            Seconds("tbl_tblwave", i, "ObstacleDuration[" + std::to_string(k) + "]", w.ObstacleDuration[k]);
    }
    const auto& groups = t.TblGroup.DataList();
    for (size_t i = 0; i < groups.size(); ++i) {
        const GroupConfig& g = groups[i];
        Count("tbl_tblgroup", i, "Number", g.Number);
        Seconds("tbl_tblgroup", i, "Interval", g.Interval);
        Seconds("tbl_tblgroup", i, "Delay", g.Delay);
        for (size_t k = 0; k < g.ZumaNumberList.size(); ++k)
            Count("tbl_tblgroup", i, "ZumaNumberList[" + std::to_string(k) + "]", g.ZumaNumberList[k]);
        // Only the lower bound is checked; this function sets no upper limit for Path.
        if (g.Path < 0) Fail("tbl_tblgroup", i, "Path", "road " + std::to_string(g.Path) + " is below 0");
    }
}

}  // namespace cfg
