// The shipped content loads with the real reader in every user-group folder,
// and every reference between tables and every rule the game's readers rely
// on holds. Each failure lists the broken links by table, row and field.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "battle/buffs/BuffAsset.h"
#include "battle/buffs/Effects.h"
#include "config/records/Schema.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "framework/loading/LoadLevelAssetUtil.h"
#include "tests/content/ContentFixture.h"

using namespace cfg;
namespace schema = cfg::schema;
using content::ContentTest;
using content::Links;
using content::V;

namespace {

// Highest number of extra bullets a battle can reach: the cards
// AddIntensifyBulletberEvent_1 (one bullet) and _2 (two) may each be picked once.
constexpr int kMaxExtraBullets = 3;
// Also fixes the length of a gain tower's buff list and the largest number of weights in an
// obstacle's reward row. Raising it makes the tests ask for more merge rows and more gain entries
// at once.
constexpr int kMergeLevels = 5;  // merge levels 0..4

// Cards the offer keeps out in some situations (by buff key).
const std::set<std::string> kSituationalBuffs = {"BFHW10004", "BFHW10005", "BFHW10012", "BFHW10018"};

std::string S(int v) { return std::to_string(v); }

// True when the tag shares at least one bit with the given value, so a value made of several bits
// matches on any of them. It does not test that the tag equals the value.
bool Has(int32_t tag, E_TagType bit) { return (tag & V(bit)) != 0; }

// Item ids stand for themselves in rewards, costs and drops.
template <class List>
void NeedItems(Links& l, const Tables& t, const List& list, const std::string& where) {
    // An empty list passes. Callers for which a list without entries is itself a fault, such as
    // the chapter boxes, test for that separately.
    for (const auto& e : list)
        l.Need(t.TblItem.GetOrDefault(e.Id) != nullptr, where + ": item '" + e.Id + "' has no row in TblItem");
}

}  // namespace

// --------------------------------------------------------------------------
// Loading

TEST_P(ContentTest, FolderHoldsExactlyTheSixtyTableFiles) {
    // Works on the folder's file texts and not on the loaded tables, because a file that no table
    // claims would leave no trace after loading.
    const auto folder = std::filesystem::path(content::DataRoot()) / GetParam().name;
    auto texts = ReadTableFolder(folder);
    // Fatal, because the lines below dereference the result and a folder that could not be read
    // has no value.
    ASSERT_TRUE(texts.has_value()) << folder;
    Links l = MakeLinks();
    std::set<std::string> expected(std::begin(Tables::kFiles), std::end(Tables::kFiles));
    // The two loops look in opposite directions: this one finds a table without a file, the next a
    // file without a table. Names carry no extension on either side, so it is added for the
    // message.
    for (const auto& f : expected) l.Need(texts->count(f) == 1, "missing file " + f + ".json");
    for (const auto& [name, text] : *texts) l.Need(expected.count(name) == 1, "unknown table file " + name + ".json");
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, EveryTableHasRows) {
    Links l = MakeLinks();
// #tbl turns the member name into text for the message, so one word gives both the table and its
// label. The macro ends in its own semicolon, which is why the uses below follow each other
// without separators.
#define CONTENT_NON_EMPTY(tbl) l.Need(!T().tbl.DataList().empty(), #tbl ": no rows");
    CONTENT_NON_EMPTY(TblCard) CONTENT_NON_EMPTY(TblRelic) CONTENT_NON_EMPTY(TblTrigger) CONTENT_NON_EMPTY(TblTeach)
    CONTENT_NON_EMPTY(TblBullet) CONTENT_NON_EMPTY(TblBulletX) CONTENT_NON_EMPTY(TblEmitterGroup) CONTENT_NON_EMPTY(TblUnit)
    CONTENT_NON_EMPTY(TblSkill) CONTENT_NON_EMPTY(TblBuff) CONTENT_NON_EMPTY(TblLanguage) CONTENT_NON_EMPTY(TblLangNum)
    CONTENT_NON_EMPTY(TblAudio) CONTENT_NON_EMPTY(TblFxAudio) CONTENT_NON_EMPTY(TblRollTalentProp)
    CONTENT_NON_EMPTY(TblRollTalentLevel) CONTENT_NON_EMPTY(TblGPUInfo) CONTENT_NON_EMPTY(TblLevel)
    CONTENT_NON_EMPTY(TblLevelWave) CONTENT_NON_EMPTY(TblLadderRank) CONTENT_NON_EMPTY(TblPlayerLevel)
    CONTENT_NON_EMPTY(TblCurrency) CONTENT_NON_EMPTY(TblPile) CONTENT_NON_EMPTY(TblTalent) CONTENT_NON_EMPTY(TblTalent2)
    CONTENT_NON_EMPTY(TblItem) CONTENT_NON_EMPTY(TblDrop) CONTENT_NON_EMPTY(TblChapterBox) CONTENT_NON_EMPTY(TblWave)
    CONTENT_NON_EMPTY(TblGroup) CONTENT_NON_EMPTY(TblPass) CONTENT_NON_EMPTY(TblTower) CONTENT_NON_EMPTY(TblHero)
    CONTENT_NON_EMPTY(TblFourthMerge) CONTENT_NON_EMPTY(TblQualityConfig) CONTENT_NON_EMPTY(TblTowerUp)
    CONTENT_NON_EMPTY(TblHeroUp) CONTENT_NON_EMPTY(TblHeroSkill) CONTENT_NON_EMPTY(TblCombine)
    CONTENT_NON_EMPTY(TblShopBox) CONTENT_NON_EMPTY(TblShopDailyConfig) CONTENT_NON_EMPTY(TblShopGoldConfig)
    CONTENT_NON_EMPTY(TblRoleBoxLevelConfig) CONTENT_NON_EMPTY(TblShopChapterBoxConfig)
    CONTENT_NON_EMPTY(TblDailyTaskConfig) CONTENT_NON_EMPTY(TblMainTaskConfig) CONTENT_NON_EMPTY(TblActivityTaskConfig)
    CONTENT_NON_EMPTY(TblGachaCardConfig) CONTENT_NON_EMPTY(TblUnitRewardsConfig) CONTENT_NON_EMPTY(TblVFX)
    CONTENT_NON_EMPTY(TblGachaCardTypeConfig) CONTENT_NON_EMPTY(TblGachaCardWeight) CONTENT_NON_EMPTY(TblCdkeyConfig)
    CONTENT_NON_EMPTY(TblSignInConfig) CONTENT_NON_EMPTY(TblRewardWallConfig) CONTENT_NON_EMPTY(TblCarnivalDailyTaskConfig)
    CONTENT_NON_EMPTY(TblCarnivalActivityTaskConfig) CONTENT_NON_EMPTY(TblTalentTree)
#undef CONTENT_NON_EMPTY
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Enumerations

namespace {

// Walks a JSON node by its schema type and checks every enumeration value:
// a plain enumeration's number names one of its members; a flag set's number
// holds no bit that no member has.
class EnumCheck {
public:
    // Keeps a reference to the caller's Links, which must outlive the checker. Faults go straight
    // there and the checker itself keeps just a count.
    explicit EnumCheck(Links& links) : m_links(links) {}

    // Dispatches on the type name written in the schema. Containers are unwrapped and walked
    // element by element, an enumeration is tested on the spot, and a record goes to Record, which
    // calls back here for its fields. Any other type, such as a number or a string, falls through
    // unchecked. The path in where grows on the way down, so a fault deep inside a row still names
    // its exact place.
    void Value(const nlohmann::json& node, std::string_view type, const std::string& where) {
        if (type.starts_with("list<") || type.starts_with("array<")) {
            const std::string_view inner = Inner(type);
            if (!node.is_array()) return;  // the reader refuses it; the load test fails
            for (size_t i = 0; i < node.size(); ++i) Value(node[i], inner, where + "[" + S(int(i)) + "]");
        } else if (type.starts_with("dict<")) {
            // A dictionary is written as an array of two-element arrays, not as a JSON object,
            // which lets its keys be numbers. In [[2, 1.5], [99, 2.0]] the key type is applied to
            // 2 and 99 and the value type to 1.5 and 2.0.
            const std::string_view inner = Inner(type);
            const size_t comma = TopLevelComma(inner);
            if (!node.is_array()) return;
            for (size_t i = 0; i < node.size(); ++i) {
                // An entry that is no pair has no key or value to test and is passed over, so the
                // walk goes on with the next.
                if (!node[i].is_array() || node[i].size() != 2) continue;
                Value(node[i][0], inner.substr(0, comma), where + "[" + S(int(i)) + "] key");
                Value(node[i][1], inner.substr(comma + 1), where + "[" + S(int(i)) + "] value");
            }
        } else if (const schema::EnumInfo* e = FindEnum(type)) {
            if (!node.is_number()) return;
            // The number is read as a double and cut to an integer: 3.7 is tested as 3. The 64-bit
            // result keeps negative and very large numbers as they are, instead of letting them
            // wrap into a valid member.
            const int64_t v = static_cast<int64_t>(node.get<double>());
            // Counted before the test, so bad values are included. The count answers whether the
            // walk reached an enumeration at all, not how many were good.
            ++m_checked;
            m_links.Need(Names(*e, v), where + ": " + std::to_string(v) + " names no member of " + std::string(e->name));
        } else if (const schema::RecordInfo* r = FindRecord(type)) {
            Record(node, *r, where);
        }
    }

    // Goes by the schema's fields and looks each up under its JSON key. A field absent from the
    // row is skipped, and a key in the row that the schema does not have is not looked at.
    void Record(const nlohmann::json& node, const schema::RecordInfo& record, const std::string& where) {
        if (!node.is_object()) return;
        for (const schema::FieldInfo& f : record.fields)
            if (auto it = node.find(std::string(f.jsonKey)); it != node.end())
                Value(*it, f.type, where + " " + std::string(f.jsonKey));
    }

    // Enumeration values seen so far.
    int checked() const { return m_checked; }

private:
    // Strips the outermost brackets. For "list<int>" the bracket is at 4 and the length is 9, so 9
    // - 4 - 2 = 3 characters from position 5 give "int". Nested types lose one layer:
    // "list<list<int>>" gives "list<int>". The closing bracket must be the last character of the
    // name.
    static std::string_view Inner(std::string_view type) {
        const size_t open = type.find('<');
        return type.substr(open + 1, type.size() - open - 2);
    }
    // Finds the comma between a dictionary's key type and value type, skipping commas inside
    // nested brackets. In "list<a>,b" the depth is back to 0 after position 6 and the result is 7.
    // A return equal to the length means there is no such comma.
    static size_t TopLevelComma(std::string_view s) {
        int depth = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '<') ++depth;
            else if (s[i] == '>') --depth;
            else if (s[i] == ',' && depth == 0) return i;
        }
        return s.size();
    }
    // Matches the exact name in a linear search. Null is an ordinary answer: it tells Value that
    // the type is no enumeration and sends it on to the record lookup.
    static const schema::EnumInfo* FindEnum(std::string_view name) {
        for (const auto& e : schema::AllEnums())
            if (e.name == name) return &e;
        return nullptr;
    }
public:
    // Public, unlike its neighbours, because ContentEnumCheck picks the record for its
    // hand-written rows with it.
    static const schema::RecordInfo* FindRecord(std::string_view name) {
        for (const auto& r : schema::AllRecords())
            if (r.name == name) return &r;
        return nullptr;
    }
private:
    // A flag set is tested by bits: the members are joined into one mask and the value may not
    // reach outside it. 8192 passes for E_TagType, while 8448, which is 8192 + 256, fails because
    // no member has the bit 256. Zero passes, as it sets no bit. A plain enumeration has to equal
    // one member exactly.
    static bool Names(const schema::EnumInfo& e, int64_t v) {
        if (e.isBitSet) {
            int64_t all = 0;
            // The cast to uint32_t matters for a member that uses the top bit. Widened directly
            // from a negative 32-bit number, it would fill the upper half of the mask with ones
            // and let bits through that no member has.
            for (const auto& m : e.members) all |= static_cast<uint32_t>(m.value);
            return v >= 0 && (v & ~all) == 0;
        }
        for (const auto& m : e.members)
            if (m.value == v) return true;
        return false;
    }

    Links& m_links;
    // Starts at 0 and only grows; the tests require it to be positive after a walk.
    int m_checked = 0;
};

}  // namespace

TEST_P(ContentTest, EveryEnumerationValueNamesAMember) {
    // Reads the raw JSON again and leaves the loaded tables aside, so that the message can give
    // the file, the row and the JSON key of the number as it was written.
    const auto folder = std::filesystem::path(content::DataRoot()) / GetParam().name;
    auto texts = ReadTableFolder(folder);
    ASSERT_TRUE(texts.has_value()) << folder;
    Links l = MakeLinks();
    EnumCheck check(l);
    for (const schema::TableInfo& table : schema::AllTables()) {
        auto text = texts->find(std::string(table.file));
        if (text == texts->end()) continue;  // FolderHoldsExactlyTheSixtyTableFiles names it
        // The false argument turns exceptions off. Broken JSON comes back as a discarded value,
        // which is no array, so the next line handles a syntax fault and a wrong top level alike.
        const nlohmann::json rows = nlohmann::json::parse(text->second, nullptr, false);
        if (!rows.is_array()) continue;  // the reader refuses it; the load test fails
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string where = std::string(table.file) + ".json row " + S(int(i));
            // Adds the row's id to the message when it has one, since an index alone is hard to
            // find in a long file. dump writes numbers and strings alike, with quotes around a
            // string.
            if (const auto id = rows[i].find("id"); rows[i].is_object() && id != rows[i].end())
                where += " (id " + id->dump() + ")";
            check.Record(rows[i], schema::RecordOf(table), where);
        }
    }
    // Without this the test would pass when no type name matched the schema, because a walk that
    // tests nothing also finds no fault.
    EXPECT_GT(check.checked(), 0) << "the walk reached no enumeration field";
    EXPECT_LINKS_OK(l);
}

// The walk finds a bad value wherever the schema puts an enumeration: a
// plain field, a flag set, a value record in a list, a dictionary key.
TEST(ContentEnumCheck, FindsEveryValueNoMemberHas) {
    // One hand-written row for the named record, with a fragment the report must contain. The
    // fragment spells out the path as well as the value, so the cases also hold the wording of the
    // walk's messages fixed.
    struct Case {
        const char* record;
        const char* row;
        const char* message;  // empty: nothing wrong
    };
    // The path in a message shows the walk: "row talRerollCost2[1] id" is the starting label, then
    // the field, the second list element and the field inside it. The two good rows come first and
    // show that a flag value and a fractional number are accepted.
    const Case cases[] = {
        {"BuffConfig", R"({"buffType": 3, "allowTargetTag": 8192})", ""},
        {"BuffConfig", R"({"buffType": 3.7})", ""},  // read truncated, as the reader does
        {"BuffConfig", R"({"buffType": 9})", "row buffType: 9 names no member of E_BuffType"},
        {"BuffConfig", R"({"buffType": -1})", "row buffType: -1 names no member of E_BuffType"},
        {"BuffConfig", R"({"allowTargetTag": 8448})", "row allowTargetTag: 8448 names no member of E_TagType"},
        {"GlobalConfig", R"({"talRerollCost2": [{"id": 1, "count": 5}, {"id": 7, "count": 1}]})",
         "row talRerollCost2[1] id: 7 names no member of E_Currency"},
        {"UnitConfig", R"({"levelAddProperties": [[2, 1.5], [99, 2.0]]})",
         "row levelAddProperties[1] key: 99 names no member of E_PropertyType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A fresh Links for each case keeps a fault found in one from counting for the next.
        Links l("test");
        EnumCheck check(l);
        const schema::RecordInfo* record = EnumCheck::FindRecord(c.record);
        ASSERT_NE(record, nullptr) << c.record;
        check.Record(nlohmann::json::parse(c.row), *record, "row");
        // Holds for the good rows too, where an empty report could otherwise mean that the field
        // was never visited.
        EXPECT_GT(check.checked(), 0);
        if (*c.message == '\0') {
            EXPECT_LINKS_OK(l);
        } else {
            EXPECT_FALSE(l.Ok());
            EXPECT_NE(l.Report().find(c.message), std::string::npos) << l.Report();
        }
    }
}

// --------------------------------------------------------------------------
// Towers, collection levels, fourth merges

TEST_P(ContentTest, TowersNameTheirUnitPiecesPartnersAndTexts) {
    const auto& t = T();
    Links l = MakeLinks();
    for (const auto& tw : t.TblTower.DataList()) {
        const std::string w = "TblTower " + S(tw.Id);
        // A tower and its unit are joined by sharing one id; the tower row has no separate field
        // for it.
        l.Need(t.TblUnit.GetById(tw.Id) != nullptr, w + ": no TblUnit row with the tower's id");
        const ItemConfig* piece = t.TblItem.GetOrDefault(tw.PieceId);
        l.Need(piece != nullptr, w + " pieceId: item '" + tw.PieceId + "' missing");
        if (piece) l.Need(piece->ItemType == E_ItemType::Fragment, w + ": piece item is not a Fragment item");
        for (int32_t g : tw.AppendTowerIDList) {
            const TowerConfig* gain = t.TblTower.GetOrDefault(g);
            // The null test comes first, so an unknown id and an ordinary tower are reported by
            // the same message without reading a missing row.
            l.Need(gain && gain->IsGainTower, w + " AppendTowerIDList: " + S(g) + " is no gain tower");
        }
        // Levels are counted as rows of TblPass. That this count is also the highest level id is
        // checked in StagesWavesAndGroupsResolve, which requires the ids 1 to N.
        if (tw.UnlockType == E_UnlockType::Level)
            l.Need(tw.UnlockParam >= 1 && tw.UnlockParam <= int(t.TblPass.DataList().size()),
                   w + ": unlock level " + S(tw.UnlockParam) + " is no level");
        l.Need(tw.ExpendCount > 0, w + ": a hand card needs a positive price");
        // Counts the tower's fourth-merge forms by adding the comparison as 0 or 1. An ordinary
        // tower with two forms needs at least two entries in AppendTowerIDList; a longer list
        // passes. Gain towers are exempt.
        int variants = 0;
        for (const auto& f : t.TblFourthMerge.DataList()) variants += f.TowerId == tw.Id;
        if (!tw.IsGainTower)
            l.Need(int(tw.AppendTowerIDList.size()) >= variants,
                   w + ": AppendTowerIDList needs an entry per fourth-merge variant (" + S(variants) + ")");
        // The collection's level 1 row carries the base attack and range.
        bool level1 = false;
        // The row is searched by tower and level, because the id of a TblTowerUp row does not by
        // itself say which level it is.
        for (const auto& u : t.TblTowerUp.DataList()) level1 |= u.TowerId == tw.Id && u.Level == 1;
        l.Need(level1, w + ": no TblTowerUp row for level 1");
    }
    // A new collection carries the first four bag-shown towers by unlock
    // parameter (gain towers included, the sort is not stable): they must be
    // distinct from the rest, unlocked and attacking, so the first battle has
    // a full hand. An item-locked tower among them could never be unlocked,
    // since the tower item only unlocks bag towers.
    std::vector<const TowerConfig*> shown;
    // Holds pointers to the table's rows, so sorting rearranges the pointers and leaves the table
    // in file order.
    for (const auto& tw : t.TblTower.DataList())
        if (tw.IsBagDisplay) shown.push_back(&tw);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TowerConfig* a, const TowerConfig* b) { return a->UnlockParam < b->UnlockParam; });
    constexpr std::size_t kCarrySlots = 4;
    // More than four, so that something remains after the carried ones. The later read of the
    // fifth entry tests the size again, because this check reports and does not stop the test.
    l.Need(shown.size() > kCarrySlots, "TblTower: no bag left beyond the four carry slots");
    for (std::size_t i = 0; i < shown.size() && i < kCarrySlots; ++i) {
        const std::string w = "TblTower " + S(shown[i]->Id);
        l.Need(shown[i]->UnlockType == E_UnlockType::None, w + ": carried at start but locked");
        l.Need(!shown[i]->IsGainTower, w + ": a gain tower carried at start");
    }
    // With the list sorted, comparing the fourth with the fifth settles the whole boundary: if the
    // fifth is strictly greater, everything after it is too. Parameters 0, 0, 0, 0, 5 pass, while
    // 0, 0, 0, 5, 5 leave open which of the last two is carried.
    if (shown.size() > kCarrySlots)
        l.Need(shown[kCarrySlots]->UnlockParam > shown[kCarrySlots - 1]->UnlockParam,
               "TblTower " + S(shown[kCarrySlots]->Id) + ": ties with a carried tower's unlock parameter, the carried set is left to chance");
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, LockedTowersAndPiecesCanBeObtained) {
    const auto& t = T();
    Links l = MakeLinks();
    // Every item any reward, drop or code can grant.
    std::unordered_set<std::string> granted;
    // Generic, because the reward lists come from several tables; it needs nothing of an entry but
    // an Id. Counts are ignored, as being named in a list is enough here.
    auto add = [&](const auto& list) {
        for (const auto& e : list) granted.insert(e.Id);
    };
    // A drop's pool is a plain list of ids and goes in whole. Its weights are not looked at here;
    // ItemsAndDropPoolsResolve tests those.
    for (const auto& d : t.TblDrop.DataList()) granted.insert(d.Pool.begin(), d.Pool.end());
    for (const auto& r : t.TblChapterBox.DataList()) add(r.Rewards);
    for (const auto& r : t.TblShopChapterBoxConfig.DataList()) add(r.Rewards);
    for (const auto& r : t.TblDailyTaskConfig.DataList()) add(r.RewardsList);
    for (const auto& r : t.TblActivityTaskConfig.DataList()) add(r.RewardsList);
    for (const auto& r : t.TblCarnivalDailyTaskConfig.DataList()) add(r.RewardsList);
    for (const auto& r : t.TblCarnivalActivityTaskConfig.DataList()) add(r.RewardsList);
    for (const auto& r : t.TblCdkeyConfig.DataList()) add(r.Rewards);
    for (const auto& r : t.TblSignInConfig.DataList()) add(r.Items);
    for (const auto& r : t.TblRewardWallConfig.DataList()) add(r.RewardList);
    add(t.TblGlobal.OnlineRewards());
    for (const auto& tw : t.TblTower.DataList()) {
        const std::string w = "TblTower " + S(tw.Id);
        // Pieces are needed by every tower, also one unlocked from the start, so this comes before
        // the filter on the unlock type.
        l.Need(granted.count(tw.PieceId) == 1, w + ": its pieces are granted nowhere, it can never be upgraded");
        // Towers with another unlock type do not depend on a tower item, so the search below is
        // limited to Active ones.
        if (tw.UnlockType != E_UnlockType::Active) continue;
        // Becomes true if at least one item has the Tower type, points at this tower and is
        // granted somewhere. Several items may unlock the same tower, and one obtainable item is
        // enough.
        bool item = false;
        for (const auto& it : t.TblItem.DataList())
            item |= it.ItemType == E_ItemType::Tower && it.TowerId == tw.Id && granted.count(it.Id);
        l.Need(item, w + ": unlocked by its tower item, which no reward grants");
    }
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, TowerLevelsChainAndCostItemsExist) {
    const auto& t = T();
    Links l = MakeLinks();
    // Rows form a chain through NextLevelId, where zero or less marks the end. The checks together
    // require that a link exists, stays with the same tower and goes up by exactly one level, so
    // following it cannot skip a level or return to an earlier one.
    for (const auto& u : t.TblTowerUp.DataList()) {
        const std::string w = "TblTowerUp " + S(u.Id);
        l.Need(t.TblTower.GetOrDefault(u.TowerId) != nullptr, w + ": tower " + S(u.TowerId) + " missing");
        l.Need(u.NextLevelId <= 0 || t.TblTowerUp.GetOrDefault(u.NextLevelId) != nullptr,
               w + ": nextLevelId " + S(u.NextLevelId) + " missing");
        // Looks the row up again and stays silent when it is missing, since the check above has
        // reported that.
        if (u.NextLevelId > 0)
            if (const auto* next = t.TblTowerUp.GetOrDefault(u.NextLevelId))
                l.Need(next->TowerId == u.TowerId && next->Level == u.Level + 1,
                       w + ": nextLevelId is not the same tower's next level");
        // Either no cost at all or exactly two entries. A list of one or three is reported, since
        // a reader taking the entries by position would find one absent or ignored.
        l.Need(u.UpgradeCost.empty() || u.UpgradeCost.size() == 2,
               w + ": upgradeCost needs the currency and the pieces");
        NeedItems(l, t, u.UpgradeCost, w + " upgradeCost");
        // A row that can be upgraded needs a row for the level it leads to.
        if (u.UpgradeCost.size() >= 2) l.Need(u.NextLevelId > 0, w + ": upgradable without a next level");
    }
    for (const auto& f : t.TblFourthMerge.DataList()) {
        const std::string w = "TblFourthMerge " + S(f.Id);
        l.Need(t.TblTower.GetOrDefault(f.TowerId) != nullptr, w + ": tower " + S(f.TowerId) + " missing");
        l.Need(f.UnlockLevel >= 1, w + ": unlock level below 1");
    }
    // Hero rows reuse the field name TowerId, but it holds a hero's id, so it is looked up in
    // TblHero. The same goes for the skill rows below.
    for (const auto& u : t.TblHeroUp.DataList()) {
        const std::string w = "TblHeroUp " + S(u.Id);
        l.Need(t.TblHero.GetOrDefault(u.TowerId) != nullptr, w + ": hero " + S(u.TowerId) + " missing");
        l.Need(u.NextLevelId <= 0 || t.TblHeroUp.GetOrDefault(u.NextLevelId) != nullptr, w + ": next level missing");
        NeedItems(l, t, u.UpgradeCost, w + " upgradeCost");
    }
    for (const auto& s : t.TblHeroSkill.DataList()) {
        const std::string w = "TblHeroSkill " + S(s.Id);
        l.Need(t.TblHero.GetOrDefault(s.TowerId) != nullptr, w + ": hero " + S(s.TowerId) + " missing");
        l.Need(t.TblBuff.GetById(s.BuffId) != nullptr, w + ": buff " + S(s.BuffId) + " missing");
    }
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Merge table, emitter groups, emitter bullets

TEST_P(ContentTest, MergeTableCoversEveryReachableStep) {
    const auto& t = T();
    Links l = MakeLinks();
    for (const auto& tw : t.TblTower.DataList()) {
        // Counts this tower's fourth-merge forms. The number decides how many branches the table
        // needs from merge level 3 upward.
        int variants = 0;
        for (const auto& f : t.TblFourthMerge.DataList()) variants += f.TowerId == tw.Id;
        for (int h = 0; h < kMergeLevels; ++h) {
            // Levels 0 to 2 have one branch and levels 3 and 4 have one per form, but at least
            // one. With 0 to 3 extra bullets, a tower with two forms needs 3 * 1 * 4 + 2 * 2 * 4 =
            // 28 rows, and a tower without forms needs 5 * 1 * 4 = 20.
            const int subs = h >= 3 ? std::max(1, variants) : 1;
            for (int s = 0; s < subs; ++s)
                for (int b = 0; b <= kMaxExtraBullets; ++b) {
                    const CombineConfig* row = t.TblCombine.Get(tw.Id, h, s, b);
                    const std::string w = "TblCombine (" + S(tw.Id) + "," + S(h) + "," + S(s) + "," + S(b) + ")";
                    l.Need(row != nullptr, w + ": missing, the battle reaches this step");
                    // A gain tower may have a step without emitter groups, so an empty list is a
                    // fault for the others alone.
                    if (row && !tw.IsGainTower)
                        l.Need(!row->EmitterGroupList.empty(), w + ": an attacking tower step fires nothing");
                }
        }
    }
    // The loop above starts from the towers and finds missing rows. This one starts from the rows,
    // so it also sees those that belong to no tower or lie outside the merge levels.
    for (const auto& c : t.TblCombine.DataList()) {
        const std::string w = "TblCombine (" + S(c.TowerId) + "," + S(c.Hierarchy) + "," + S(c.SubHierarchy) + "," +
                              S(c.AddBulletNumber) + ")";
        l.Need(t.TblTower.GetOrDefault(c.TowerId) != nullptr, w + ": tower missing");
        l.Need(c.Hierarchy >= 0 && c.Hierarchy < kMergeLevels, w + ": merge level outside 0..4");
        // New for each row: a slot may hold one group within a step, while other steps are free to
        // use the same slot.
        std::set<int> slots;
        for (const auto& g : c.EmitterGroupList) {
            l.Need(t.TblEmitterGroup.GetOrDefault(g.GroupId) != nullptr, w + ": emitter group '" + g.GroupId + "' missing");
            l.Need(slots.insert(g.GroupIndex).second, w + ": group slot " + S(g.GroupIndex) + " configured twice");
        }
    }
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, EmitterGroupsAndBulletsResolve) {
    const auto& t = T();
    Links l = MakeLinks();
    for (const auto& g : t.TblEmitterGroup.DataList()) {
        const std::string w = "TblEmitterGroup " + g.Id;
        l.Need(!g.Emitters.empty(), w + ": no emitters, the group never fires");
        // Slots already used within this group. Two emitters asking for one slot would compete for
        // the same place in the tower's template.
        std::set<int> slots;
        for (const auto& e : g.Emitters) {
            l.Need(!e.EmitterId.empty(), w + ": emitter without a pattern name");
            l.Need(t.TblBulletX.GetOrDefault(e.BulletId) != nullptr, w + ": bullet '" + e.BulletId + "' missing");
            // The sign is tested first, so a negative slot is reported without entering the set.
            // insert gives false for a repeat, which makes one expression cover both faults.
            l.Need(e.SlotIndex >= 0 && slots.insert(e.SlotIndex).second, w + ": slot " + S(e.SlotIndex) + " bad or repeated");
        }
        l.Need(g.AllowTargetTag != E_TagType::None, w + ": a zero target mask reaches only untagged units");
    }
    // The mines' bullet is asked for by name, not through an emitter group, so the loop above does
    // not cover it.
    l.Need(t.TblBulletX.GetOrDefault("Bullet_Circle_300") != nullptr, "TblBulletX: the mine bullet 'Bullet_Circle_300' missing");
    for (const auto& b : t.TblBulletX.DataList()) {
        const std::string w = "TblBulletX " + b.Id;
        // A bullet that leaves another behind needs both the follow-up bullet and a pattern to
        // fire it in. Most of the checks here are skipped for one that simply ends.
        if (!b.DeathCreateBullet.empty()) {
            l.Need(t.TblBulletX.GetOrDefault(b.DeathCreateBullet) != nullptr,
                   w + ": DeathCreateBullet '" + b.DeathCreateBullet + "' missing");
            l.Need(!b.CreateBulletEmitterConfig.empty(), w + ": DeathCreateBullet without an emitter pattern");
            l.Need(b.DeathCreateBullet != b.Id, w + ": bursts into itself forever");
        }
        for (const auto& k : b.HitBuff) l.Need(t.TblBuff.GetByKey(k) != nullptr, w + ": HitBuff '" + k + "' missing");
        if (!b.HitVFX.empty())
            l.Need(t.TblVFX.GetOrDefault(b.HitVFX) != nullptr, w + ": HitVFX '" + b.HitVFX + "' missing");
        l.Need(b.DamageCD > 0.0f, w + ": damageCD must be positive");
    }
    // TblBullet is a second bullet table with its own fields. Its aoe names another row of the
    // same table, not one of TblBulletX.
    for (const auto& b : t.TblBullet.DataList()) {
        const std::string w = "TblBullet " + b.Id;
        if (!b.Aoe.empty()) l.Need(t.TblBullet.GetOrDefault(b.Aoe) != nullptr, w + ": aoe '" + b.Aoe + "' missing");
        for (const auto& k : b.BuffList) l.Need(t.TblBuff.GetByKey(k) != nullptr, w + ": buff '" + k + "' missing");
    }
    // The behaviour's address follows from the key alone: key K must have "Buffs/K.asset".
    // BuffRowsNameBehavioursThatTheReaderTakes then looks up that address in the list.
    for (const auto& b : t.TblBuff.DataList())
        l.Need(b.ActionId == "Buffs/" + b.Key + ".asset", "TblBuff " + b.Key + ": actionId is not 'Buffs/<key>.asset'");
    EXPECT_LINKS_OK(l);
}

// Every designer asset the tables name exists: the emitter patterns of the
// list "Emitters", the bullet models, the tower templates, and in each tower
// template the emitter groups and slots its merge rows bind.
TEST_P(ContentTest, TablesNameDesignerAssetsThatExist) {
    const auto& t = T();
    Links l = MakeLinks();
    namespace fs = std::filesystem;
    const fs::path root = content::DataRoot();
    // Returns false both for a file that cannot be opened and for text that is no JSON, without
    // throwing, so callers can report one fault and go on with the next asset.
    auto readJson = [&](const fs::path& p, nlohmann::json& out) {
        std::ifstream in(p);
        if (!in) return false;
        out = nlohmann::json::parse(in, nullptr, false);
        return !out.is_discarded();
    };
    // Names of all emitter patterns, gathered before the tables are read because the lookups below
    // are made against this set. If the list cannot be read the set stays empty and each named
    // pattern is reported as well.
    std::set<std::string> patterns;
    nlohmann::json list;
    l.Need(readJson(root / "Emitters" / "Emitters.json", list) && list.contains("emitters"),
           "Emitters/Emitters.json: missing or not a list of patterns");
    if (list.contains("emitters"))
        for (const auto& e : list["emitters"])
            if (e.contains("name") && e["name"].is_string()) l.Need(patterns.insert(e["name"]).second,
                                                                    "Emitters: pattern '" + e["name"].get<std::string>() + "' twice");
    // TblEmitterGroup names patterns directly and TblBulletX names them for bursts. Both draw on
    // the same list, so one set serves for both.
    for (const auto& g : t.TblEmitterGroup.DataList())
        for (const auto& e : g.Emitters)
            l.Need(patterns.count(e.EmitterId) != 0, "TblEmitterGroup " + g.Id + ": pattern '" + e.EmitterId + "' not in the list Emitters");
    for (const auto& b : t.TblBulletX.DataList()) {
        if (!b.CreateBulletEmitterConfig.empty())
            l.Need(patterns.count(b.CreateBulletEmitterConfig) != 0,
                   "TblBulletX " + b.Id + ": pattern '" + b.CreateBulletEmitterConfig + "' not in the list Emitters");
        // A bullet may do without a model, so an empty path is no fault. The table stores the path
        // without its extension.
        if (!b.ResPath.empty())
            l.Need(fs::exists(root / (b.ResPath + ".json")), "TblBulletX " + b.Id + ": model '" + b.ResPath + "' missing");
    }
    l.Need(patterns.count("StayForever") != 0, "Emitters: the mines' pattern 'StayForever' missing");
    // Tower templates: groups in tree order, each with its Emitter slots.
    std::unordered_map<int32_t, std::vector<int>> slotsOf;
    // Goes through the template depth first, a node's components before its children. groups is
    // shared by the whole walk, while group is passed by value: a group found on a node holds for
    // the rest of that node and everything below it, and is forgotten again when the walk returns
    // to a sibling. It is a std::function so that the lambda can call itself.
    std::function<void(const nlohmann::json&, std::vector<int>&, int)> walk = [&](const nlohmann::json& node,
                                                                                   std::vector<int>& groups, int group) {
        if (node.contains("components"))
            for (const auto& c : node["components"]) {
                std::string type = c.value("type", "");
                if (type == "EmitterGroup") {
                    // Opens a new count and makes it the current one. Inside another group, this
                    // takes over the emitters further down, so each emitter is counted for its
                    // nearest group.
                    groups.push_back(0);
                    group = static_cast<int>(groups.size()) - 1;
                } else if (type == "Emitter" && group >= 0) {
                    ++groups[static_cast<size_t>(group)];
                }
            }
        if (node.contains("children"))
            for (const auto& ch : node["children"]) walk(ch, groups, group);
    };
    for (const auto& u : t.TblUnit.DataList()) {
        // Tower units are recognised by their key prefix; rfind from position 0 tests just the
        // start of the string.
        if (u.Key.rfind("Tower_", 0) != 0) continue;
        nlohmann::json tpl;
        if (!readJson(root / (u.ResPath + ".json"), tpl)) {
            l.Need(false, "TblUnit " + u.Key + ": template '" + u.ResPath + "' missing or unreadable");
            continue;
        }
        // The lookup creates the entry even when the template has no group, and an empty list then
        // makes each bound index a fault. A template that could not be read gets no entry, so the
        // loop below passes over its merge rows. The start value -1 means no group is open yet.
        walk(tpl, slotsOf[u.Id], -1);
    }
    for (const auto& r : t.TblCombine.DataList()) {
        auto it = slotsOf.find(r.TowerId);
        if (it == slotsOf.end()) continue;
        for (const auto& p : r.EmitterGroupList) {
            const std::string w = "TblCombine " + S(r.TowerId) + "/" + S(r.Hierarchy) + ": group " + p.GroupId;
            // The sign is tested before the cast, as a negative index has no meaning as an
            // unsigned one. A count of 2 at that index accepts the slots 0 and 1, which is why the
            // slot check below uses a strict comparison.
            const bool inRange = p.GroupIndex >= 0 && static_cast<size_t>(p.GroupIndex) < it->second.size();
            l.Need(inRange, w + ": index " + S(p.GroupIndex) + " beyond the template's groups");
            // Without a valid group there is no emitter count to compare with, and reading one
            // would go past the end of the vector.
            if (!inRange) continue;
            if (const auto* g = t.TblEmitterGroup.GetOrDefault(p.GroupId))
                for (const auto& e : g->Emitters)
                    l.Need(e.SlotIndex < it->second[static_cast<size_t>(p.GroupIndex)],
                           w + ": slot " + S(e.SlotIndex) + " beyond the template's emitters");
        }
    }
    EXPECT_LINKS_OK(l);
}

// Gain towers hand out buffs that exist, one entry per merge level; no other
// tower template carries a gain.
TEST_P(ContentTest, GainTowersHandOutBuffsThatExist) {
    const auto& t = T();
    Links l = MakeLinks();
    namespace fs = std::filesystem;
    for (const auto& tw : t.TblTower.DataList()) {
        // The template is reached through the unit row with the tower's id, as TblTower itself is
        // not asked for a template address here.
        const UnitConfig* u = t.TblUnit.GetById(tw.Id);
        if (!u) continue;  // reported by the tower check
        const std::string w = "TblTower " + S(tw.Id) + " template " + u->ResPath;
        std::ifstream in(fs::path(content::DataRoot()) / (u->ResPath + ".json"));
        // A file that could not be opened gives an empty stream, which is no valid JSON either, so
        // both cases end in the discarded branch below.
        const nlohmann::json tpl = nlohmann::json::parse(in, nullptr, false);
        if (tpl.is_discarded()) {
            l.Need(false, w + ": missing or unreadable");
            continue;
        }
        // Points into tpl and is valid as long as that lives. It stays null when the template has
        // no such component, and the last one wins if there are several. Only the root's
        // components are searched, not its children.
        const nlohmann::json* gains = nullptr;
        if (tpl.contains("components"))
            for (const auto& c : tpl["components"])
                if (c.value("type", "") == "BACmpt_GainTower" && c.contains("gainBuff")) gains = &c["gainBuff"];
        if (!tw.IsGainTower) {
            // An ordinary tower may carry the component as long as each entry gives nothing, that
            // is, has no "targe" or the value "None". One entry with another value is enough for a
            // fault.
            bool gives = false;
            if (gains)
                for (const auto& g : *gains) gives |= g.is_object() && g.value("targe", "None") != "None";
            l.Need(!gives, w + ": an ordinary tower hands out a gain");
            continue;
        }
        l.Need(gains && gains->is_array() && gains->size() == std::size_t(kMergeLevels),
               w + ": a gain tower needs a gain for each of the 5 merge levels");
        // The length was reported above but does not end the check: a list of three entries still
        // has those three examined.
        if (!gains || !gains->is_array()) continue;
        for (std::size_t i = 0; i < gains->size(); ++i) {
            const auto& g = (*gains)[i];
            const std::string e = w + " gainBuff[" + std::to_string(i) + "]";
            // An entry that is no object is treated as "None" with an empty key, so it ends in the
            // reports below instead of an exception from reading a member of it.
            const std::string targe = g.is_object() ? g.value("targe", "None") : "None";
            l.Need(targe == "Tower" || targe == "Bullet", e + ": targe '" + targe + "' gives nothing");
            const std::string id = g.is_object() ? g.value("Config", "") : "";
            const BuffConfig* row = t.TblBuff.GetByKey(id);
            l.Need(row != nullptr, e + ": buff '" + id + "' not in TblBuff");
            // The row must lead to the behaviour address derived from its own key, so that looking
            // the buff up by key and by address gives the same effect.
            if (row) l.Need(row->ActionId == BuffUtil::GetBuffResPath(id), e + ": buff '" + id + "' has no behaviour of its name");
        }
    }
    EXPECT_LINKS_OK(l);
}

// Every address the battle's asset preload and the start-up preload ask for
// resolves to a template of the data folder (else the preload retries it for
// ever, logging it each time).
TEST(ContentPreload, EveryPreloadedAddressResolves) {
    // The asset root is shared by the whole process. Setting it here keeps the result independent
    // of which test ran before.
    engine::Assets::SetRoot(content::DataRoot());
    std::vector<std::string> missing;
    // Loops over the addresses of the two lists, so neither is copied. The lists must therefore
    // stay alive beyond the call that returns them.
    for (const auto* list : {&LoadLevelAssetUtil::NecessaryList(), &LoadLevelAssetUtil::PreloadTemplates()})
        for (const std::string& a : *list) {
            // Addresses are asked for under one name and may be stored under another. The
            // translated one is what gets resolved, and the message gives both, since the fix may
            // belong to either.
            const std::string& data = LoadLevelAssetUtil::DataAddress(a);
            if (!engine::Assets::Resolve<engine::Template>(data)) missing.push_back(a + " (at " + data + ")");
        }
    // Goes through the translation table itself as well, so an entry whose target is gone is found
    // even if neither list above asks for it.
    for (const auto& [catalogue, data] : LoadLevelAssetUtil::DataAddresses())
        if (!engine::Assets::Resolve<engine::Template>(data)) missing.push_back(catalogue + " (at " + data + ")");
    std::string report;
    for (const auto& m : missing) report += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "addresses that do not resolve:" << report;
}

// Every buff row names a behaviour of the list "Buffs" that the buff reader
// takes (its effect kinds, triggers, conditions and fields exist), every
// behaviour belongs to a row, and every buff a behaviour adds or removes exists.
TEST_P(ContentTest, BuffRowsNameBehavioursThatTheReaderTakes) {
    const auto& t = T();
    Links l = MakeLinks();
    // Read once for each folder's run: the list of behaviours lies directly under the data root
    // and is shared, while the TblBuff rows come from the folder under test.
    std::ifstream in(std::filesystem::path(content::DataRoot()) / BuffUtil::kListAddress);
    const nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(list.is_object() && list.contains("buffs") && list["buffs"].is_array())
        << BuffUtil::kListAddress << ": missing or not a list of buff behaviours";
    // Behaviours that were read, by name. The shared pointers keep the effect objects alive for
    // the casts further down.
    std::map<std::string, std::shared_ptr<const BuffConfigSO>> assets;
    for (size_t i = 0; i < list["buffs"].size(); ++i) {
        const auto& a = list["buffs"][i];
        // Falls back to the position, such as "#3", so that a nameless entry can still be found
        // from the message.
        const std::string name = a.value("name", "#" + std::to_string(i));
        // The reader throws on an entry it does not accept. Catching it per entry lets the rest of
        // the list be checked. The refused one does not enter the map, so a row that names it is
        // reported a second time below as not in the list.
        try {
            auto so = BuffUtil::ReadAsset(a);
            l.Need(assets.emplace(so->name, so).second, "Buffs: asset " + name + " twice");
        } catch (const std::exception& e) {
            l.Need(false, "Buffs: asset " + name + ", " + e.what());
        }
    }
    // Addresses that rows point at, filled here and compared in the other direction at the end to
    // find behaviours without a row.
    std::set<std::string> used;
    for (const auto& b : t.TblBuff.DataList()) {
        used.insert(b.ActionId);
        auto it = assets.find(b.ActionId);
        l.Need(it != assets.end(), "TblBuff " + b.Key + ": behaviour '" + b.ActionId + "' not in the list Buffs");
        if (it == assets.end()) continue;
        l.Need(!it->second->actionGroups.empty(), "Buffs: asset " + b.ActionId + " does nothing");
        for (const auto& g : it->second->actionGroups)
            for (const auto& e : g.actionList) {
                // Stays empty for effects that name no buff. The casts find the two kinds that do,
                // one adding and one removing.
                std::string named;
                if (auto* add = dynamic_cast<const SignalEffect_AddBuff*>(e.get())) named = add->bufffId;
                if (auto* rem = dynamic_cast<const SignalEffect_RemoveBuff*>(e.get())) named = rem->bufffId;
                // An empty name alone cannot tell "another kind of effect" from "an add or remove
                // effect with its buff left blank". Repeating the casts keeps the second case in,
                // so a blank id is looked up and reported.
                if (!named.empty() || dynamic_cast<const SignalEffect_AddBuff*>(e.get()) ||
                    dynamic_cast<const SignalEffect_RemoveBuff*>(e.get()))
                    l.Need(t.TblBuff.GetByKey(named) != nullptr,
                           "Buffs: asset " + b.ActionId + ": buff '" + named + "' not in TblBuff");
            }
    }
    // Runs after all rows have been seen, as used is complete only then.
    for (const auto& [name, so] : assets) l.Need(used.count(name) != 0, "Buffs: asset " + name + " has no TblBuff row");
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, MergingStrengthensAndTowersCanHitEveryMonster) {
    const auto& t = T();
    Links l = MakeLinks();
    // A higher merge level never weakens the tower, and more extra bullets
    // never fire fewer emitters.
    for (const auto& c : t.TblCombine.DataList()) {
        const std::string w = "TblCombine (" + S(c.TowerId) + "," + S(c.Hierarchy) + "," + S(c.SubHierarchy) + "," +
                              S(c.AddBulletNumber) + ")";
        if (c.Hierarchy > 0) {
            // Branches exist from level 3 upward, so a step down from level 3 leads to branch 0 of
            // level 2, while a step from 4 to 3 stays in its branch. Row (tower, 3, 1, b) is
            // compared with (tower, 2, 0, b), and (tower, 4, 1, b) with (tower, 3, 1, b).
            const int sub = c.Hierarchy - 1 >= 3 ? c.SubHierarchy : 0;
            // Equal strength passes; a drop is the fault. When the lower row does not exist there
            // is nothing to compare, and MergeTableCoversEveryReachableStep reports the gap.
            if (const auto* below = t.TblCombine.Get(c.TowerId, c.Hierarchy - 1, sub, c.AddBulletNumber))
                l.Need(c.CommonFactor >= below->CommonFactor, w + ": weaker than the level below");
        }
        // A row without groups is left out, so a gain tower's empty steps are not compared.
        if (c.AddBulletNumber > 0 && !c.EmitterGroupList.empty())
            if (const auto* fewer = t.TblCombine.Get(c.TowerId, c.Hierarchy, c.SubHierarchy, c.AddBulletNumber - 1)) {
                // Counts the emitters over all groups of a row, since an extra bullet may come as
                // another group or as a fuller one. Groups that do not exist add nothing and are
                // reported elsewhere.
                auto emitters = [&](const CombineConfig& r) {
                    std::size_t n = 0;
                    for (const auto& g : r.EmitterGroupList)
                        if (const auto* eg = t.TblEmitterGroup.GetOrDefault(g.GroupId)) n += eg->Emitters.size();
                    return n;
                };
                l.Need(emitters(c) >= emitters(*fewer), w + ": an extra bullet fires fewer emitters");
            }
    }
    // Targets are tested "within the mask": every monster a group spawns
    // (not a chain head) must fit every tower search and every tower bullet.
    std::set<std::string> targets;
    for (const auto& g : t.TblGroup.DataList()) {
        if (g.ZumaMonsterList.empty()) targets.insert(g.MonsterId);
        targets.insert(g.ZumaMonsterList.begin(), g.ZumaMonsterList.end());
    }
    // Filled while the groups are tested, and used just after. Many groups may fire the same
    // bullet, and the set tests it once.
    std::set<std::string> towerBullets;
    for (const auto& g : t.TblEmitterGroup.DataList()) {
        for (const auto& e : g.Emitters) towerBullets.insert(e.BulletId);
        // The expression keeps the monster's tag bits that the mask lacks and wants none left.
        // With tag 5 and mask 4 a 1 remains and is reported; mask 7 covers the tag. Sharing one
        // bit is not enough, so giving a monster a new tag bit can put it out of reach of towers
        // that hit it before.
        for (const auto& key : targets)
            if (const auto* u = t.TblUnit.GetByKey(key))
                l.Need((V(u->Tag) & ~V(g.AllowTargetTag)) == 0, "TblEmitterGroup " + g.Id + ": cannot target '" + key + "'");
    }
    for (const auto& id : towerBullets)
        if (const auto* b = t.TblBulletX.GetOrDefault(id))
            for (const auto& key : targets)
                if (const auto* u = t.TblUnit.GetByKey(key))
                    l.Need((V(u->Tag) & ~V(b->AllowTargetTag)) == 0, "TblBulletX " + id + ": cannot hit '" + key + "'");
    // The fifth merge pairs a tower at level 3 with its gain partner; both
    // need a fourth-merge option that unlocks the level-5 merge.
    auto level5 = [&](int32_t tower) {
        for (const auto& f : t.TblFourthMerge.DataList())
            if (f.TowerId == tower && f.UnlockFunc == E_UnlockFunc::Level5Merge) return true;
        return false;
    };
    // A tower without partners has no fifth merge to reach and is passed over. For the rest both
    // sides are tested, and a gain tower that is partner to several may be reported several times.
    for (const auto& tw : t.TblTower.DataList())
        if (!tw.AppendTowerIDList.empty()) {
            l.Need(level5(tw.Id), "TblTower " + S(tw.Id) + ": has gain partners but no Level5Merge option");
            for (int32_t g : tw.AppendTowerIDList)
                l.Need(level5(g), "TblTower " + S(g) + ": gain partner without a Level5Merge option");
        }
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Effects the battle spawns by address

namespace {

// Every effect address the battle loads, with the file and field that name
// it: TblVFX resPath (emitter bullets' HitVFX), TblBulletX BirthVFX and
// DeathVFX, TblBullet hitFx_Ground, the buffs' SignalEffect_AddVFX VFXRes and
// the unit templates' HitParticlePrefab and DeathParticlePrefab. OpenVFX and
// deadVFXPath are never spawned and are left out. Each address must resolve
// to a template under the current asset root.
void NeedEffects(Links& l, const Tables& t, const std::string& folder, const nlohmann::json& buffs) {
    // An empty address counts as a fault, so optional fields are tested before the call. Fields
    // that are passed in unconditionally, such as resPath of TblVFX, are thereby required.
    auto need = [&](const std::string& address, const std::string& where) {
        l.Need(!address.empty() && engine::Assets::Resolve<engine::Template>(address).has_value(),
               where + ": effect '" + address + "' does not resolve to an asset");
    };
    for (const auto& r : t.TblVFX.DataList()) need(r.ResPath, folder + "/tbl_tblvfx.json " + r.Key + " resPath");
    for (const auto& b : t.TblBulletX.DataList()) {
        if (!b.BirthVFX.empty()) need(b.BirthVFX, folder + "/tbl_tblbulletx.json " + b.Id + " BirthVFX");
        if (!b.DeathVFX.empty()) need(b.DeathVFX, folder + "/tbl_tblbulletx.json " + b.Id + " DeathVFX");
    }
    for (const auto& b : t.TblBullet.DataList())
        if (!b.HitFxGround.empty()) need(b.HitFxGround, folder + "/tbl_tblbullet.json " + b.Id + " hitFx_Ground");
    // The list comes from the caller and may be a discarded value after a failed read. contains is
    // false for that, so the buff part is skipped and the tables and templates are still checked.
    if (buffs.contains("buffs") && buffs["buffs"].is_array())
        for (const auto& a : buffs["buffs"]) {
            const std::string name = a.value("name", "?");
            if (!a.contains("actionGroups") || !a["actionGroups"].is_array()) continue;
            for (size_t g = 0; g < a["actionGroups"].size(); ++g) {
                const auto& group = a["actionGroups"][g];
                if (!group.contains("actionList") || !group["actionList"].is_array()) continue;
                for (size_t e = 0; e < group["actionList"].size(); ++e) {
                    const auto& eff = group["actionList"][e];
                    if (!eff.is_object() || eff.value("type", "") != "SignalEffect_AddVFX") continue;
                    // A missing or non-string VFXRes becomes an empty string, which need reports.
                    // The conditional yields a new string, and binding it to a const reference
                    // keeps it alive to the end of the loop body.
                    const auto& res = eff.contains("VFXRes") && eff["VFXRes"].is_string() ? eff["VFXRes"].get<std::string>() : "";
                    need(res, "Buffs/Buffs.json " + name + " actionGroups[" + S(int(g)) + "].actionList[" + S(int(e)) +
                                  "] VFXRes");
                }
            }
        }
    // Several units may share a template. insert gives false for a path already seen, so each
    // template is opened once and its faults are listed once.
    std::set<std::string> seen;
    for (const auto& u : t.TblUnit.DataList()) {
        if (!seen.insert(u.ResPath).second) continue;
        // Resolving gives the file to open, so the lookup and the reading below go to the same
        // place under the current root.
        auto tpl = engine::Assets::Resolve<engine::Template>(u.ResPath);
        if (!tpl) continue;  // reported by the unit checks
        std::ifstream in(*tpl);
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.contains("components")) continue;
        // The effects are fields of the view component on the template's root. Both are optional:
        // an absent, non-string or empty value names no effect and is passed over.
        for (const auto& c : j["components"])
            if (c.is_object() && c.value("type", "") == "ActorCmpt_View")
                for (const char* field : {"HitParticlePrefab", "DeathParticlePrefab"})
                    if (c.contains(field) && c[field].is_string() && !c[field].get<std::string>().empty())
                        need(c[field].get<std::string>(), u.ResPath + ".json ActorCmpt_View " + field);
    }
}

// Returns a discarded value instead of throwing when the file is missing or malformed.
// BuffRowsNameBehavioursThatTheReaderTakes is the test that fails for such a list.
nlohmann::json ShippedBuffList() {
    std::ifstream in(std::filesystem::path(content::DataRoot()) / BuffUtil::kListAddress);
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

TEST_P(ContentTest, EveryEffectTheBattleSpawnsResolves) {
    // Must come before NeedEffects, which resolves each address against the root in force at that
    // moment.
    engine::Assets::SetRoot(content::DataRoot());
    Links l = MakeLinks();
    NeedEffects(l, T(), GetParam().name, ShippedBuffList());
    EXPECT_LINKS_OK(l);
}

// Against a data folder without the effect templates every name is reported
// by its file and field.
TEST(ContentEffects, AnEffectThatDoesNotResolveIsNamedByFileAndField) {
    const auto& r = content::LoadFolder(content::kFolders[0]);
    // Fatal, as the tables are dereferenced further down and exist only after a successful load.
    ASSERT_TRUE(r.Ok()) << r.error;
    namespace fs = std::filesystem;
    // The process id keeps two test processes that run side by side from sharing, and deleting,
    // one folder.
    const fs::path empty = fs::temp_directory_path() / ("content_effects_" + std::to_string(::getpid()));
    // The units are copied because NeedEffects has to open a template to find the particle fields
    // in it. With an empty folder those fields would never be reached and their names would be
    // missing from the report.
    fs::create_directories(empty / "Units");
    // The unit templates stay, their effects go.
    for (const auto& f : fs::directory_iterator(fs::path(content::DataRoot()) / "Units"))
        fs::copy_file(f.path(), empty / "Units" / f.path().filename());
    engine::Assets::SetRoot(empty);
    // A minimal behaviour list with one effect, in place of the shipped one, so the expected
    // indices [0] and [0] are known. Its VFXRes holds a TblVFX key where an address belongs.
    nlohmann::json buffs = {{"buffs", {{{"name", "Buffs/Buff_Test.asset"},
                                        {"actionGroups", {{{"triggerType", "OnStart"},
                                                           {"actionList", {{{"type", "SignalEffect_AddVFX"},
                                                                            {"VFXRes", "VFX_Buff_Burn"}}}}}}}}}}};
    Links l("Tables");
    NeedEffects(l, *r.tables, "Tables", buffs);
    // Restores the shared root and removes the folder before the first assertion. A failing ASSERT
    // leaves the function at once, and later tests would then resolve against a folder that should
    // be gone.
    engine::Assets::SetRoot(content::DataRoot());
    fs::remove_all(empty);
    ASSERT_FALSE(l.Ok());
    std::string report;
    for (const auto& m : l.Messages()) report += m + "\n";
    // Each fragment is searched for on its own in the joined report, so the order of the messages
    // does not matter. Between them they cover the tables, the buff list and a unit template. The
    // ids and paths are those of the shipped rows, so renaming one of these means changing the
    // fragment too.
    for (const char* expected :
         {"Tables/tbl_tblvfx.json VFX_Buff_Burn resPath: effect 'Effects/VFX_Buff_Burn.prefab' does not resolve",
          "Tables/tbl_tblbulletx.json BX_Archer_H0 BirthVFX: effect 'Effects/Muzzle_Archer.prefab'",
          "Tables/tbl_tblbullet.json", " hitFx_Ground: effect 'Effects/Ground_Hit.prefab'",
          "Buffs/Buffs.json Buffs/Buff_Test.asset actionGroups[0].actionList[0] VFXRes: effect 'VFX_Buff_Burn'",
          "ActorCmpt_View HitParticlePrefab: effect 'Effects/Fx_BeHit'"})
        EXPECT_NE(report.find(expected), std::string::npos) << expected;
    // A TblVFX key is no address: with the real data it still does not resolve.
    Links key("Tables");
    // The same call with the real root separates the two causes: the other effects may now
    // resolve, but the key must still be reported, because no lookup turns it into its row's
    // address.
    NeedEffects(key, *r.tables, "Tables", buffs);
    EXPECT_NE(key.Report().find("VFXRes: effect 'VFX_Buff_Burn' does not resolve"), std::string::npos) << key.Report();
}

// --------------------------------------------------------------------------
// Units and their rewards

TEST_P(ContentTest, UnitsNameExistingBuffsSkillsAndTemplates) {
    const auto& t = T();
    Links l = MakeLinks();
    // A unit refers to buffs and skills by key, and an empty list of either passes. The template
    // address and the action group are required, although here they are only tested for being
    // filled in.
    for (const auto& u : t.TblUnit.DataList()) {
        const std::string w = "TblUnit " + u.Key;
        for (const auto& k : u.Buffs) l.Need(t.TblBuff.GetByKey(k) != nullptr, w + ": buff '" + k + "' missing");
        for (const auto& k : u.Skills) l.Need(t.TblSkill.GetOrDefault(k) != nullptr, w + ": skill '" + k + "' missing");
        l.Need(!u.ResPath.empty(), w + ": no template address");
        l.Need(!u.ActionGroup.empty(), w + ": no action group");
        const int32_t tag = V(u.Tag);
        // The key prefix and the tag have to agree in both directions, so the two lines are not
        // duplicates: this one finds a key without the tag, the next a tag without the key. Code
        // that goes by either one then sees the same set of obstacles.
        if (u.Key.rfind("Obstacle", 0) == 0) l.Need(Has(tag, E_TagType::Obstacle), w + ": an obstacle key without the Obstacle tag");
        if (Has(tag, E_TagType::Obstacle)) l.Need(u.Key.rfind("Obstacle", 0) == 0, w + ": obstacle key must begin with 'Obstacle'");
    }
    for (const auto& r : t.TblUnitRewardsConfig.DataList()) {
        const std::string w = "TblUnitRewardsConfig " + S(r.ObstacleID);
        l.Need(t.TblUnit.GetById(r.ObstacleID) != nullptr, w + ": unit missing");
        // The first two entries are the lower and upper end of the crystal range. The length is
        // tested again before they are compared, because this report does not stop the test.
        l.Need(r.CrystalNumber.size() >= 2, w + ": CrystalNumber needs two entries");
        if (r.CrystalNumber.size() >= 2) l.Need(r.CrystalNumber[0] <= r.CrystalNumber[1], w + ": crystal range reversed");
        // Zero is allowed and simply gives that outcome no share; a negative weight would distort
        // the total of the others.
        for (float x : r.WeightList) l.Need(x >= 0.0f, w + ": negative weight");
        // Outcome i >= 1 draws a tower's merge level from the weights: at most 5 levels.
        l.Need(r.WeightList.size() <= std::size_t(kMergeLevels), w + ": more weights than merge levels");
    }
    // Every obstacle a wave places has a reward row, so clearing it pays.
    for (const auto& u : t.TblUnit.DataList())
        if (Has(V(u.Tag), E_TagType::Obstacle))
            l.Need(t.TblUnitRewardsConfig.GetOrDefault(u.Id) != nullptr, "TblUnit " + u.Key + ": obstacle without reward row");
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Levels, waves, groups, chapter boxes

TEST_P(ContentTest, StagesWavesAndGroupsResolve) {
    const auto& t = T();
    Links l = MakeLinks();
    // The number of rows doubles as the highest level. Finding each id from 1 to N among N rows
    // leaves no room for gaps or strays, and other tests rely on that when they treat the row
    // count as the last level.
    const int levels = int(t.TblPass.DataList().size());
    l.Need(levels >= 20, "TblPass: fewer than 20 levels");
    for (int n = 1; n <= levels; ++n) l.Need(t.TblPass.GetOrDefault(n) != nullptr, "TblPass: level " + S(n) + " missing");
    for (const auto& p : t.TblPass.DataList()) {
        const std::string w = "TblPass " + S(p.Id);
        // TblLevel and TblShopChapterBoxConfig are joined to a stage by the same id, so adding a
        // stage means adding a row to both.
        l.Need(t.TblLevel.GetOrDefault(p.Id) != nullptr, w + ": no TblLevel row");
        l.Need(t.TblShopChapterBoxConfig.GetOrDefault(p.Id) != nullptr, w + ": no shop chapter box");
        l.Need(!p.WaveIDArray.empty(), w + ": no waves");
        l.Need(!p.MapID.empty(), w + ": no map");
        l.Need(p.CrystalNumber > 0, w + ": no starting crystals");
        for (int32_t wid : p.WaveIDArray) l.Need(t.TblWave.GetOrDefault(wid) != nullptr, w + ": wave " + S(wid) + " missing");
        for (const auto& d : p.Drop) l.Need(t.TblDrop.GetOrDefault(d.Id) != nullptr, w + " Drop: drop '" + d.Id + "' missing");
    }
    for (const auto& wv : t.TblWave.DataList()) {
        const std::string w = "TblWave " + S(wv.Id);
        l.Need(!wv.Groups.empty(), w + ": no groups");
        for (int32_t g : wv.Groups) l.Need(t.TblGroup.GetOrDefault(g) != nullptr, w + ": group " + S(g) + " missing");
        // The times decide how many obstacles appear, and the ids and durations are read at the
        // same index. Longer lists pass, as their surplus is not reached; with three times, two
        // ids would leave the third without a unit.
        const std::size_t n = wv.ObstacleDisplayTime.size();
        l.Need(wv.ObstacleIds.size() >= n && wv.ObstacleDuration.size() >= n, w + ": obstacle lists shorter than the times");
        // Ascending with repeats allowed, so two obstacles may appear at the same moment.
        l.Need(std::is_sorted(wv.ObstacleDisplayTime.begin(), wv.ObstacleDisplayTime.end()), w + ": obstacle times not ascending");
        for (int32_t o : wv.ObstacleIds) {
            const UnitConfig* u = t.TblUnit.GetById(o);
            l.Need(u && Has(V(u->Tag), E_TagType::Obstacle), w + ": obstacle " + S(o) + " is no obstacle unit");
        }
        l.Need(wv.Interval >= 0.0f, w + ": negative start interval");
    }
    for (const auto& g : t.TblGroup.DataList()) {
        const std::string w = "TblGroup " + S(g.Id);
        const UnitConfig* m = t.TblUnit.GetByKey(g.MonsterId);
        l.Need(m != nullptr, w + ": monster '" + g.MonsterId + "' missing");
        // Skipped for a missing monster, which is reported just above. Testing the two tags
        // catches an id typed from the wrong part of TblUnit.
        if (m) l.Need(!Has(V(m->Tag), E_TagType::Obstacle) && !Has(V(m->Tag), E_TagType::Tower), w + ": spawns a non-monster");
        for (const auto& k : g.ZumaMonsterList) {
            const UnitConfig* b = t.TblUnit.GetByKey(k);
            l.Need(b != nullptr, w + ": chain member '" + k + "' missing");
            if (b) l.Need(b->Tag == E_TagType::ZumaLittle, w + ": chain member '" + k + "' is not tagged ZumaLittle");
        }
        // A group counts as a chain when it has both the member list and the numbers. The head is
        // MonsterId, and it must carry CanNotTarget, in keeping with the targeting test, which
        // leaves heads out of the monsters a tower has to reach.
        const bool chain = !g.ZumaMonsterList.empty() && !g.ZumaNumberList.empty();
        if (chain && m) l.Need(Has(V(m->Tag), E_TagType::CanNotTarget), w + ": a chain head must not be targetable");
        for (int32_t c : g.ZumaNumberList) l.Need(c >= 1, w + ": a chain entry with no members");
        // Number, Interval and Delay have different lower limits: at least one spawn, a strictly
        // positive pause between spawns, and a start delay that may be zero.
        l.Need(g.Number >= 1, w + ": spawns nobody");
        l.Need(g.Interval > 0.0f, w + ": needs a positive interval");
        l.Need(g.Delay >= 0.0f, w + ": negative delay");
        // Chapter 1 maps up to level 5 have one road, every later map two.
        l.Need(g.Path >= 0 && g.Path <= 1, w + ": road " + S(g.Path) + " is not on the maps");
        // Integer division takes the level out of the group id: 50203 / 10000 is 5, so road 0 is
        // required, while 60101 gives 6 and may use road 1. Group ids have to keep to this scheme
        // for the check to reach the right rows.
        if (g.Id / 10000 <= 5) l.Need(g.Path == 0, w + ": the maps of levels 1..5 have one road");
    }
    // Every group belongs to a wave that some stage plays.
    std::unordered_set<int32_t> used;
    for (const auto& p : t.TblPass.DataList())
        for (int32_t wid : p.WaveIDArray)
            if (const auto* wv = t.TblWave.GetOrDefault(wid)) used.insert(wv->Groups.begin(), wv->Groups.end());
    for (const auto& g : t.TblGroup.DataList()) l.Need(used.count(g.Id) == 1, "TblGroup " + S(g.Id) + ": played by no wave");
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, LevelRowsChapterBoxesAndLevelWavesResolve) {
    const auto& t = T();
    Links l = MakeLinks();
    const int levels = int(t.TblPass.DataList().size());
    for (const auto& lv : t.TblLevel.DataList()) {
        const std::string w = "TblLevel " + S(lv.Id);
        l.Need(!lv.WaveList.empty(), w + ": empty waveList");
        // Empty entries in the list are accepted; any other entry must be a row of TblLevelWave.
        for (const auto& k : lv.WaveList)
            l.Need(k.empty() || t.TblLevelWave.GetOrDefault(k) != nullptr, w + ": level wave '" + k + "' missing");
        l.Need(!lv.Bg.empty() && !lv.NineSliced.empty(), w + ": battle background missing");
        l.Need(lv.LoseCount > 0, w + ": no lives");
    }
    for (const auto& lw : t.TblLevelWave.DataList())
        for (const auto& u : lw.UnitList)
            l.Need(t.TblUnit.GetByKey(u.Id) != nullptr, "TblLevelWave " + lw.Id + ": unit '" + u.Id + "' missing");
    // Each level has three boxes, numbered straight through: level 1 owns boxes 1 to 3, level 2
    // owns 4 to 6. The message goes back from box to level with (k + 2) / 3, so box 4 gives 6 / 3
    // = 2.
    for (int k = 1; k <= 3 * levels; ++k)
        l.Need(t.TblChapterBox.GetOrDefault(k) != nullptr, "TblChapterBox: box " + S(k) + " of level " + S((k + 2) / 3) + " missing");
    for (const auto& b : t.TblChapterBox.DataList()) {
        l.Need(!b.Rewards.empty(), "TblChapterBox " + S(b.Id) + ": no rewards");
        NeedItems(l, t, b.Rewards, "TblChapterBox " + S(b.Id));
    }
    for (const auto& b : t.TblShopChapterBoxConfig.DataList()) NeedItems(l, t, b.Rewards, "TblShopChapterBoxConfig " + S(b.Id));
    EXPECT_LINKS_OK(l);
}

TEST_P(ContentTest, DifficultyRisesAcrossTheLevels) {
    const auto& t = T();
    Links l = MakeLinks();
    // The hit points a stage sends in all, with its HP factor applied.
    auto totalHp = [&](const PassConfig& p) {
        double hp = 0;
        // An unknown unit counts as 0, so the sum can go on; StagesWavesAndGroupsResolve is where
        // the bad key is reported.
        auto unitHp = [&](const std::string& key) {
            const UnitConfig* u = t.TblUnit.GetByKey(key);
            return u ? double(u->HpMax) : 0.0;
        };
        for (int32_t wid : p.WaveIDArray)
            if (const auto* wv = t.TblWave.GetOrDefault(wid))
                for (int32_t gid : wv->Groups)
                    if (const auto* g = t.TblGroup.GetOrDefault(gid)) {
                        if (g->ZumaMonsterList.empty()) {
                            hp += g->Number * unitHp(g->MonsterId);
                            continue;
                        }
                        // For a chain, Number is how many chains come and ZumaNumberList how many
                        // members of each kind one chain has. Two chains with three members of 50
                        // hit points add 2 * 3 * 50 = 300. The head is not counted. The index
                        // stops at the shorter of the two lists.
                        for (std::size_t k = 0; k < g->ZumaMonsterList.size() && k < g->ZumaNumberList.size(); ++k)
                            hp += double(g->Number) * g->ZumaNumberList[k] * unitHp(g->ZumaMonsterList[k]);
                    }
        return hp * (1.0 + p.HPFactor);
    };
    // The last level found, null before the first. A missing level does not reset it, so the next
    // one is compared across the gap.
    const PassConfig* prev = nullptr;
    for (int n = 1; n <= int(t.TblPass.DataList().size()); ++n) {
        const PassConfig* p = t.TblPass.GetOrDefault(n);
        if (!p) continue;
        if (prev) {
            l.Need(p->HPFactor >= prev->HPFactor, "TblPass " + S(n) + ": monster HP factor falls");
            l.Need(p->WaveIDArray.size() >= prev->WaveIDArray.size(), "TblPass " + S(n) + ": fewer waves than the level before");
            // Total hit points may dip by up to a tenth from one level to the next, unlike the
            // factor and the wave count, which may not fall at all. After a level with 1000, 900
            // passes and 899 is reported. The comparison is with the direct predecessor, not with
            // the highest level so far.
            l.Need(totalHp(*p) >= totalHp(*prev) * 0.9, "TblPass " + S(n) + ": sends far fewer hit points than the level before");
        }
        prev = p;
    }
    // Chains and bosses belong to the content.
    int chains = 0, bosses = 0;
    // Bosses are counted by comparing the whole tag, so a unit that has the Boss bit together with
    // others does not count here.
    for (const auto& g : t.TblGroup.DataList()) {
        chains += !g.ZumaMonsterList.empty();
        if (const auto* m = t.TblUnit.GetByKey(g.MonsterId)) bosses += m->Tag == E_TagType::Boss;
    }
    l.Need(chains > 0, "TblGroup: no chain groups");
    l.Need(bosses > 0, "TblGroup: no boss groups");
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Items and drops

TEST_P(ContentTest, ItemsAndDropPoolsResolve) {
    const auto& t = T();
    Links l = MakeLinks();
    // startPieces is the part of pieces that belongs to towers unlocked from the beginning. Both
    // must be complete before the drop pools are examined.
    std::unordered_set<std::string> pieces, startPieces;
    for (const auto& tw : t.TblTower.DataList()) {
        pieces.insert(tw.PieceId);
        if (tw.UnlockType == E_UnlockType::None) startPieces.insert(tw.PieceId);
    }
    // Pools that are drawn for pieces of owned towers only.
    std::unordered_set<std::string> pieceDrops;
    for (const auto& p : t.TblPass.DataList())
        for (const auto& d : p.Drop) pieceDrops.insert(d.Id);
    for (const auto& r : t.TblRoleBoxLevelConfig.DataList()) pieceDrops.insert(r.DropId);
    for (const auto& s : t.TblGlobal.OnlineRewardTowers()) pieceDrops.insert(s.Id);
    for (const auto& it : t.TblItem.DataList()) {
        const std::string w = "TblItem " + it.Id;
        if (!it.DropId.empty()) {
            l.Need(t.TblDrop.GetOrDefault(it.DropId) != nullptr, w + ": drop '" + it.DropId + "' missing");
            pieceDrops.insert(it.DropId);
        }
        if (it.ItemType == E_ItemType::Tower) l.Need(t.TblTower.GetOrDefault(it.TowerId) != nullptr, w + ": tower " + S(it.TowerId) + " missing");
        l.Need(!it.ResPath.empty(), w + ": no icon");
    }
    for (const auto& d : t.TblDrop.DataList()) {
        const std::string w = "TblDrop " + d.Id;
        // Weights belong to pool entries by position, so a difference in length leaves an entry
        // without a weight or a weight without an entry.
        l.Need(d.Pool.size() == d.Weights.size(), w + ": pool and weights differ in length");
        long sum = 0;
        for (int32_t x : d.Weights) {
            l.Need(x >= 0, w + ": negative weight");
            sum += x;
        }
        // Single weights may be 0, which switches an entry off, but at least one must be positive
        // for a draw to find something.
        l.Need(sum > 0, w + ": weights sum to 0, every draw fails");
        for (const auto& i : d.Pool) l.Need(t.TblItem.GetOrDefault(i) != nullptr, w + ": item '" + i + "' missing");
        if (pieceDrops.count(d.Id)) {
            bool starter = false;
            for (std::size_t k = 0; k < d.Pool.size(); ++k) {
                l.Need(pieces.count(d.Pool[k]) == 1, w + ": '" + d.Pool[k] + "' is no tower piece in an owned-pieces pool");
                // Requires a positive weight as well as a starting tower's piece, since an entry
                // that cannot be drawn would not help. The test on k is needed because a
                // difference in length was reported above without ending the loop.
                starter |= k < d.Weights.size() && d.Weights[k] > 0 && startPieces.count(d.Pool[k]);
            }
            l.Need(starter, w + ": no piece of a starting tower, so a new player's draws come up empty");
        }
    }
    // Every item type the ledger resolves by type has an item.
    for (E_ItemType type : {E_ItemType::Coin, E_ItemType::Diamond, E_ItemType::Essence, E_ItemType::Exp, E_ItemType::Activity,
                            E_ItemType::WeekActivity, E_ItemType::Boom, E_ItemType::IceBoom, E_ItemType::Stamina,
                            E_ItemType::CarnivalActivity, E_ItemType::Gem}) {
        // One item of the type is enough; several are not reported.
        bool found = false;
        for (const auto& it : t.TblItem.DataList()) found |= it.ItemType == type;
        l.Need(found, "TblItem: no item of type " + std::string(EnumName(type)));
    }
    // Items the code names.
    for (const char* id : {"IN00001", "IN00002", "IN00006", "IA00003", "IA00004", "IT00011"})
        l.Need(t.TblItem.GetOrDefault(id) != nullptr, std::string("TblItem: item '") + id + "' named by the game missing");
    for (E_Currency c : {E_Currency::Exp, E_Currency::Coin, E_Currency::Token})
        l.Need(t.TblCurrency.GetOrDefault(c) != nullptr, "TblCurrency: no row for " + std::string(EnumName(c)));
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Three-for-one cards and the handbook

TEST_P(ContentTest, OfferCardsResolveAndTheOfferNeverRunsDry) {
    const auto& t = T();
    Links l = MakeLinks();
    // Levels count from 0 here, unlike the stages, which count from 1. With N rows, finding each
    // id from 0 to N - 1 rules out gaps, and the card check below uses the same N as its limit.
    const int levels = int(t.TblGachaCardWeight.DataList().size());
    for (int n = 0; n < levels; ++n)
        l.Need(t.TblGachaCardWeight.GetOrDefault(n) != nullptr, "TblGachaCardWeight: level " + S(n) + " missing (levels are 0..N-1)");
    l.Need(t.TblGachaCardConfig.DataList().size() >= 24, "TblGachaCardConfig: fewer than 24 cards");
    // Gathers the distinct card types that occur. Their number is compared with the numeric value
    // of E_GachaCardType::All, so adding a type changes what the test expects and needs a card to
    // go with it.
    std::set<int32_t> kinds;
    for (const auto& c : t.TblGachaCardConfig.DataList()) {
        const std::string w = "TblGachaCardConfig " + c.Id;
        l.Need(t.TblGachaCardTypeConfig.GetByCardType(c.CardType) != nullptr, w + ": card type " + S(V(c.CardType)) + " has no limit row");
        // A card may come without a buff, so an empty key passes and any other must exist.
        l.Need(c.BuffId.empty() || t.TblBuff.GetByKey(c.BuffId) != nullptr, w + ": buff '" + c.BuffId + "' missing");
        l.Need(c.Level >= 0 && c.Level < levels, w + ": level " + S(c.Level) + " is never drawn");
        kinds.insert(V(c.CardType));
    }
    l.Need(kinds.size() == std::size_t(V(E_GachaCardType::All)), "TblGachaCardConfig: not every card kind has a card");
    // The offer needs three distinct cards; from level 0 (a normal offer) and
    // from level 2 (the redraw) there must be three that no limit or
    // situation takes away.
    for (int low : {0, 2}) {
        // Counts cards that stay on offer however long the battle lasts: a level at or above low,
        // a positive weight for that level, no limit on uses (UseCount of zero or less) and a buff
        // that is not in kSituationalBuffs. The lookups may give null, and such a card does not
        // count. A card that starts to depend on the situation has to be added to that set, or the
        // count here is too high.
        int endless = 0;
        for (const auto& c : t.TblGachaCardConfig.DataList()) {
            const auto* type = t.TblGachaCardTypeConfig.GetByCardType(c.CardType);
            const auto* weight = t.TblGachaCardWeight.GetOrDefault(c.Level);
            endless += c.Level >= low && weight && weight->Weight > 0 && type && type->UseCount <= 0 &&
                       !kSituationalBuffs.count(c.BuffId);
        }
        l.Need(endless >= 3, "TblGachaCardConfig: fewer than three never-exhausted cards from level " + S(low));
    }
    for (const auto& c : t.TblCard.DataList()) {
        const std::string w = "TblCard " + S(c.Id);
        l.Need((V(c.Tag) & V(E_TagType::Race)) != 0, w + ": no race bit, the handbook never shows it");
        for (const auto& k : c.UnitKeyList) l.Need(t.TblUnit.GetByKey(k) != nullptr, w + ": unit '" + k + "' missing");
    }
    for (const auto& r : t.TblRelic.DataList()) {
        // Relics need a race bit just as cards do, and the two tables must not share an id.
        l.Need((V(r.Tag) & V(E_TagType::Race)) != 0, "TblRelic " + S(r.Id) + ": no race bit");
        l.Need(t.TblCard.GetById(r.Id) == nullptr, "TblRelic " + S(r.Id) + ": id also used by a card");
    }
    // These are keys of TblCard, unlike the unit ids in TblPile below, which are looked up in
    // TblUnit by key.
    for (const auto& k : t.TblGlobal.RaceBaseKey()) l.Need(t.TblCard.GetByKey(k) != nullptr, "TblGlobal RaceBaseKey: card '" + k + "' missing");
    for (const auto& p : t.TblPile.DataList()) l.Need(t.TblUnit.GetByKey(p.UnitId) != nullptr, "TblPile " + p.Id + ": unit missing");
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Global settings

TEST_P(ContentTest, GlobalSettingsHoldWhatTheirReadersNeed) {
    const auto& t = T();
    const auto& g = t.TblGlobal;
    Links l = MakeLinks();
    for (const auto& s : g.OnlineRewardTowers()) l.Need(t.TblDrop.GetOrDefault(s.Id) != nullptr, "TblGlobal OnlineRewardTowers: drop '" + s.Id + "' missing");
    NeedItems(l, t, g.OnlineRewards(), "TblGlobal OnlineRewards");
    for (const auto& [id, count] : g.RankListRewards()) l.Need(t.TblItem.GetOrDefault(id) != nullptr, "TblGlobal RankListRewards: item '" + id + "' missing");
    // The real and the shown counts are paired by index, so equal length is part of the rule. The
    // emptiness test covers both lists, because the lengths have to match.
    l.Need(!g.DiamondDropRealCountList().empty() && g.DiamondDropRealCountList().size() == g.DiamondDropShowCountList().size(),
           "TblGlobal: DiamondDrop lists empty or of different lengths");
    l.Need(std::is_sorted(g.DiamondDropRealCountList().begin(), g.DiamondDropRealCountList().end()), "TblGlobal: DiamondDropRealCountList not ascending");
    // The first two entries are read as hour and minute; the range of the numbers themselves is
    // not tested.
    l.Need(g.RewardWallRefreshTime().size() >= 2, "TblGlobal: RewardWallRefreshTime needs hour and minute");
    l.Need(g.PlayerLives() > 0 && g.StaminaMax() > 0 && g.RecoveryStaminaInterval() > 0 && g.RecoveryStaminaNumber() > 0,
           "TblGlobal: lives and stamina recovery must be positive (the catch-up divides by them)");
    l.Need(g.StartGamePassStamina() <= g.InitialStamina(), "TblGlobal: the initial stamina cannot pay the first level");
    // Zero is excluded because it would stop time while dragging; 1 is allowed and means no
    // slowing at all.
    l.Need(g.DragingTimeScale() > 0.0f && g.DragingTimeScale() <= 1.0f, "TblGlobal: DragingTimeScale outside (0, 1]");
    l.Need(g.GameSystemRefreshDate() >= 0 && g.GameSystemRefreshDate() < 24, "TblGlobal: daily reset hour outside 0..23");
    // Starts below zero so that level 0 is accepted as the first key. The comparison is strict, so
    // a repeated level is reported as well as one out of order.
    int prevKey = -1;
    for (const auto& [level, scale] : g.UnitScaleMap()) {
        l.Need(level > prevKey, "TblGlobal unitScaleMap: levels not ascending");
        prevKey = level;
    }
    // The three reroll costs and the starting currency have the same element type, so one loop
    // over their addresses checks them all without copying.
    for (const auto* list : {&g.TalRerollCost0(), &g.TalRerollCost1(), &g.TalRerollCost2(), &g.StartCurrency()})
        for (const auto& c : *list)
            l.Need(t.TblCurrency.GetOrDefault(c.Id) != nullptr, "TblGlobal: currency " + S(V(c.Id)) + " has no TblCurrency row");
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Shop

TEST_P(ContentTest, ShopBoxesGoodsAndChipLevelsResolve) {
    const auto& t = T();
    Links l = MakeLinks();
    for (const auto& b : t.TblShopBox.DataList()) {
        const std::string w = "TblShopBox " + b.Id;
        l.Need(b.KeyId.empty() || t.TblItem.GetOrDefault(b.KeyId) != nullptr, w + ": key item '" + b.KeyId + "' missing");
        // Both reward lists must add up to 1 on their own. The tolerance of 1e-4 is there because
        // decimal fractions such as 0.1 are not exact in binary; 0.7 and 0.2 give 0.9 and are
        // reported. An empty list sums to 0 and is reported too.
        for (const auto* list : {&b.Rewards, &b.Rewards1}) {
            double sum = 0;
            for (const auto& x : *list) sum += x.FloatValue;
            l.Need(std::fabs(sum - 1.0) < 1e-4, w + ": draw probabilities do not add up to 1");
        }
        l.Need(b.Price > 0, w + ": opening costs nothing");
    }
    const auto& levels = t.TblRoleBoxLevelConfig.DataList();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string w = "TblRoleBoxLevelConfig " + S(levels[i].Level);
        // File order matters: the row at index 0 must be level 1, index 1 level 2, and so on.
        // Inserting a row in the middle means renumbering all that follow.
        l.Need(levels[i].Level == int(i) + 1, w + ": levels must run 1, 2, 3... in file order");
        l.Need(levels[i].Exp > 0, w + ": a level that lasts no opening");
        l.Need(levels[i].RewardCount > 0, w + ": draws nothing");
        l.Need(t.TblDrop.GetOrDefault(levels[i].DropId) != nullptr, w + ": drop '" + levels[i].DropId + "' missing");
    }
    // Generic, as the daily and the gold shop tables have the same fields but different types. The
    // table is passed along with its name because NextShop points back into the same table.
    auto goods = [&](const auto& table, const char* name) {
        bool first = false;
        for (const auto& r : table.DataList()) {
            const std::string w = std::string(name) + " " + r.Id;
            first |= r.FirstShow != 0;
            // Goods paid for by watching an ad have no price item, so their CurrencyId is not
            // looked up.
            if (r.CurrencyType != E_CurrencyType::Ad)
                l.Need(t.TblItem.GetOrDefault(r.CurrencyId) != nullptr, w + ": price item '" + r.CurrencyId + "' missing");
            l.Need(t.TblDrop.GetOrDefault(r.Rewards) != nullptr, w + ": drop '" + r.Rewards + "' missing");
            l.Need(r.NextShop.empty() || table.GetOrDefault(r.NextShop) != nullptr, w + ": NextShop '" + r.NextShop + "' missing");
            // Catches a row that names itself as its follow-up, which the lookup above would
            // accept because the row exists.
            l.Need(r.NextShop != r.Id, w + ": refills itself");
            // X is the lower end and Y the end just past the highest discount, so X = 8 and Y = 10
            // stand for 8 or 9. Equal ends leave no value to pick, and this is why 10 is accepted
            // for Y while the message speaks of 0..9.
            l.Need(r.Factor.X < r.Factor.Y, w + ": empty discount range");
            l.Need(r.Factor.X >= 0 && r.Factor.Y <= 10, w + ": discount outside 0..9");
            l.Need(r.BuyCountMax > 0, w + ": grants nothing");
        }
        // At least one row must have FirstShow set. Rows without it are reached through another
        // row's NextShop, and with no starting row none of them would be.
        l.Need(first, std::string(name) + ": no row fills a slot when the list is built");
    };
    goods(t.TblShopDailyConfig, "TblShopDailyConfig");
    goods(t.TblShopGoldConfig, "TblShopGoldConfig");
    for (const auto& c : t.TblCdkeyConfig.DataList()) NeedItems(l, t, c.Rewards, "TblCdkeyConfig " + c.Id);
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Tasks

TEST_P(ContentTest, TasksRewardExistingItemsInOrder) {
    const auto& t = T();
    Links l = MakeLinks();
    // One task of each rhythm is required: RefreshDays 1 stands for daily and 7 for weekly. Other
    // values are not reported, but they satisfy neither flag.
    bool daily = false, weekly = false;
    for (const auto& r : t.TblDailyTaskConfig.DataList()) {
        NeedItems(l, t, r.RewardsList, "TblDailyTaskConfig " + r.Id);
        l.Need(r.ConditionValues > 0, "TblDailyTaskConfig " + r.Id + ": no target");
        daily |= r.RefreshDays == 1;
        weekly |= r.RefreshDays == 7;
    }
    l.Need(daily && weekly, "TblDailyTaskConfig: needs daily and weekly tasks");
    for (const auto& r : t.TblActivityTaskConfig.DataList()) {
        NeedItems(l, t, r.RewardsList, "TblActivityTaskConfig " + r.Id);
        // The refresh rhythm decides which activity item a row must count: 1 means Activity,
        // anything else WeekActivity. Changing RefreshDays on a row therefore means changing its
        // item too.
        const E_ItemType want = r.RefreshDays == 1 ? E_ItemType::Activity : E_ItemType::WeekActivity;
        l.Need(r.Item == want, "TblActivityTaskConfig " + r.Id + ": counts the wrong activity item");
    }
    for (const auto& r : t.TblMainTaskConfig.DataList()) NeedItems(l, t, r.RewardsList, "TblMainTaskConfig " + r.Id);
    // The highest day so far. Several tasks may share a day, so equal values pass, but a day may
    // not come back after a later one. Since the rows ascend, the last value is also the largest,
    // and the check after the loop can simply ask whether it is 7.
    int prevDay = 0;
    for (const auto& r : t.TblCarnivalDailyTaskConfig.DataList()) {
        const std::string w = "TblCarnivalDailyTaskConfig " + r.Id;
        NeedItems(l, t, r.RewardsList, w);
        l.Need(r.RefreshDays >= prevDay && r.RefreshDays >= 1 && r.RefreshDays <= 7, w + ": days must ascend within 1..7");
        prevDay = r.RefreshDays;
    }
    l.Need(prevDay == 7, "TblCarnivalDailyTaskConfig: the event needs tasks up to day 7");
    int prevNumber = 0;
    for (const auto& r : t.TblCarnivalActivityTaskConfig.DataList()) {
        const std::string w = "TblCarnivalActivityTaskConfig " + r.Id;
        NeedItems(l, t, r.RewardsList, w);
        l.Need(r.Number >= prevNumber, w + ": numbers must ascend");
        l.Need(r.Item == E_ItemType::CarnivalActivity, w + ": counts the wrong item");
        prevNumber = r.Number;
        if (r.IsSuperReward) {
            // Stays null when the list is empty or the item has no row, so both end in the same
            // report as an item of the wrong type. The order within RewardsList matters here:
            // moving the tower item to second place fails.
            const ItemConfig* first = r.RewardsList.empty() ? nullptr : t.TblItem.GetOrDefault(r.RewardsList[0].Id);
            l.Need(first && first->ItemType == E_ItemType::Tower, w + ": a grand reward's first item must be a tower item");
        }
    }
    EXPECT_LINKS_OK(l);
}

// --------------------------------------------------------------------------
// Sign-in, rewards wall, talents, player levels, ladder

TEST_P(ContentTest, SignInWallTalentsAndLevelsFollowTheirReaders) {
    const auto& t = T();
    Links l = MakeLinks();
    // The rows are found by a key built from the day, SignIn_1 to SignIn_5, so the spelling of the
    // ids is part of the rule.
    for (int d = 1; d <= 5; ++d) {
        const SignInConfig* r = t.TblSignInConfig.GetOrDefault("SignIn_" + S(d));
        l.Need(r != nullptr, "TblSignInConfig: day 'SignIn_" + S(d) + "' missing");
        if (r) {
            l.Need(r->Items.size() >= 3, "TblSignInConfig SignIn_" + S(d) + ": fewer than three rewards for the day's slots");
            NeedItems(l, t, r->Items, "TblSignInConfig SignIn_" + S(d));
        }
    }
    l.Need(t.TblRewardWallConfig.DataList().size() >= 6, "TblRewardWallConfig: fewer than six entries");
    for (const auto& r : t.TblRewardWallConfig.DataList()) {
        l.Need(!r.RewardList.empty(), "TblRewardWallConfig " + S(r.ID) + ": no rewards");
        NeedItems(l, t, r.RewardList, "TblRewardWallConfig " + S(r.ID));
    }
    // The row at index i must have the id i + 1, which lets position and id stand for each other.
    // A new step belongs at the end, or all the following ids have to move.
    const auto& chain = t.TblTalent.DataList();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        l.Need(chain[i].Id == int(i) + 1, "TblTalent " + S(chain[i].Id) + ": ids must be 1, 2, 3... in file order");
        l.Need(chain[i].Cost > 0, "TblTalent " + S(chain[i].Id) + ": free step");
        // Unlock levels may stay the same from one step to the next but not fall, or a later step
        // would open before the one that leads to it.
        if (i > 0) l.Need(chain[i].AccentLevel >= chain[i - 1].AccentLevel, "TblTalent " + S(chain[i].Id) + ": unlock level falls");
    }
    const auto& tree = t.TblTalentTree.DataList();
    // The same numbering rule as for the talent chain. CostKey is an item id, whereas the roll
    // talents below are paid for in currencies from TblCurrency.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        l.Need(tree[i].Id == int(i) + 1, "TblTalentTree " + S(tree[i].Id) + ": ids must be 1, 2, 3... in file order");
        l.Need(t.TblItem.GetOrDefault(tree[i].CostKey) != nullptr, "TblTalentTree " + S(tree[i].Id) + ": cost item '" + tree[i].CostKey + "' missing");
    }
    l.Need(t.TblRollTalentLevel.GetOrDefault(0) != nullptr, "TblRollTalentLevel: no price for the first floor");
    for (const auto& r : t.TblRollTalentLevel.DataList())
        for (const auto& c : r.Cost) l.Need(t.TblCurrency.GetOrDefault(c.Id) != nullptr, "TblRollTalentLevel " + S(r.Id) + ": currency missing");
    // Summed over the whole table, as the rows share one draw. A single weight may be 0, but not
    // all of them.
    long weights = 0;
    for (const auto& r : t.TblRollTalentProp.DataList()) {
        l.Need(r.Weight >= 0, "TblRollTalentProp " + S(V(r.PropertyType)) + ": negative weight");
        weights += r.Weight;
    }
    l.Need(weights > 0, "TblRollTalentProp: weights sum to 0");
    const int top = int(t.TblPlayerLevel.DataList().size());
    for (int n = 1; n <= top; ++n) {
        const PlayerLevelConfig* r = t.TblPlayerLevel.GetOrDefault(n);
        l.Need(r != nullptr, "TblPlayerLevel: level " + S(n) + " missing");
        // Level 1 is where a player begins, so its Exp is not tested; from level 2 on it has to be
        // positive.
        if (r && n >= 2) l.Need(r->Exp > 0, "TblPlayerLevel " + S(n) + ": a level needing no experience stops the climb");
    }
    // Ranks count from 0, player levels from 1. Each loop uses the table's row count as its limit,
    // so a gap shows up as a missing id.
    const int ranks = int(t.TblLadderRank.DataList().size());
    for (int n = 0; n < ranks; ++n) l.Need(t.TblLadderRank.GetOrDefault(n) != nullptr, "TblLadderRank: rank " + S(n) + " missing");
    for (const auto& r : t.TblTeach.DataList()) l.Need(!r.Script.empty(), "TblTeach " + r.Key + ": no script");
    for (const char* id : {"20004", "20005"}) l.Need(t.TblAudio.GetOrDefault(id) != nullptr, std::string("TblAudio: sound '") + id + "' missing");
    EXPECT_LINKS_OK(l);
}

// The TEST_P cases in ContentTextTests.cpp use this same suite and have no instantiation of their
// own, so when both files are linked into one program this one runs them too. A second one there
// would run each test twice.
INSTANTIATE_TEST_SUITE_P(Shipped, ContentTest, ::testing::ValuesIn(content::kFolders), content::FolderName);

// --------------------------------------------------------------------------
// The group folders are variants of one content: same tables, same rows.

TEST(ContentFolders, GroupFoldersHoldTheSameRowsAsTheBase) {
    const auto& base = content::LoadFolder(content::kFolders[0]);
    ASSERT_TRUE(base.Ok()) << base.error;
    // Folder 0 is the base and the folders 1 and 2 are compared with it. The limit is written out,
    // so a further folder in kFolders would need it raised.
    for (int i = 1; i < 3; ++i) {
        const auto& other = content::LoadFolder(content::kFolders[i]);
        ASSERT_TRUE(other.Ok()) << other.error;
        const auto& a = *base.tables;
        const auto& b = *other.tables;
        Links l(content::kFolders[i].name);
// Compares the local names a and b, so it works only inside this loop body. The table's name
// serves both as the member and, through #tbl, as the start of the message.
#define CONTENT_SAME_COUNT(tbl) \
    l.Need(a.tbl.DataList().size() == b.tbl.DataList().size(), #tbl ": row count differs from Tables");
        // Counts are compared first; the loop after it then looks up each base item in the other
        // folder. With equal counts and unique ids, finding all of them means that neither side
        // has an item the other lacks.
        CONTENT_SAME_COUNT(TblUnit) CONTENT_SAME_COUNT(TblTower) CONTENT_SAME_COUNT(TblCombine) CONTENT_SAME_COUNT(TblPass)
        CONTENT_SAME_COUNT(TblWave) CONTENT_SAME_COUNT(TblGroup) CONTENT_SAME_COUNT(TblItem) CONTENT_SAME_COUNT(TblDrop)
        CONTENT_SAME_COUNT(TblGachaCardConfig) CONTENT_SAME_COUNT(TblLanguage) CONTENT_SAME_COUNT(TblDailyTaskConfig)
        CONTENT_SAME_COUNT(TblShopDailyConfig) CONTENT_SAME_COUNT(TblTalent) CONTENT_SAME_COUNT(TblBuff)
#undef CONTENT_SAME_COUNT
        for (const auto& it : a.TblItem.DataList())
            l.Need(b.TblItem.GetOrDefault(it.Id) != nullptr, "TblItem " + it.Id + ": missing in this folder");
        // The wave lists are compared element by element, so the same waves in another order count
        // as different. Other stage values, such as the HP factor, are free to differ between the
        // folders.
        for (const auto& p : a.TblPass.DataList())
            if (const auto* q = b.TblPass.GetOrDefault(p.Id))
                l.Need(q->WaveIDArray == p.WaveIDArray, "TblPass " + S(p.Id) + ": different waves than Tables");
        EXPECT_LINKS_OK(l);
    }
}
