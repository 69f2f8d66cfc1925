// The shipped placeholder style table against the shipped tables: it reads
// without a fault, and every image a tower or currency shows is drawn so a
// player can tell it apart (a glyph per tower kind, the fill by race, the
// frame by quality, a glyph per currency) and never prints its address.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/Placeholder.h"
#include "engine/render/SpriteCatalog.h"
#include "tests/content/ContentFixture.h"

using namespace cfg;
using content::ContentTest;
using content::Links;

namespace {

// The static is filled by the lambda on the first call, so the file is read once per process. Read
// and parse faults are reported in whichever test asks first, and later callers get the same
// object without hearing of them. A file that cannot be opened fails softly, and its empty text
// still goes to the parser.
const engine::PlaceholderStyles& ShippedStyles() {
    static const engine::PlaceholderStyles styles = [] {
        const auto file = std::filesystem::path(content::DataRoot()) / engine::kPlaceholderStylesAddress;
        std::ifstream in(file, std::ios::binary);
        EXPECT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> errors;
        engine::PlaceholderStyles s = engine::PlaceholderStyles::Parse(text.str(), file.string(), errors);
        for (const auto& e : errors) ADD_FAILURE() << e;
        return s;
    }();
    return styles;
}

std::string Hex(engine::Color c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                  static_cast<int>(c.b * 255 + 0.5f));
    return buf;
}

// A suite name of its own gives these tests their own instantiation at the end of the file, apart
// from the ones that use ContentTest directly.
class PlaceholderContentTest : public ContentTest {};

}  // namespace

TEST(PlaceholderStyleTable, ReadsWithoutAFault) {
    // An empty table would raise no parse error, so the count is what shows that rules were read.
    EXPECT_GT(ShippedStyles().ruleCount(), 0u);
}

TEST_P(PlaceholderContentTest, EveryTowerImageShowsItsKindRaceAndQuality) {
    const auto& t = T();
    Links l = MakeLinks();
    std::map<std::string, int> glyphOwner;          // glyph -> tower
    std::map<int, std::set<std::string>> fillsByRace, framesByQuality;
    for (const auto& r : t.TblTower.DataList()) {
        const std::string w = "TblTower " + std::to_string(r.Id);
        const auto card = engine::PlaceholderLookFor(r.ResPath, ShippedStyles(), false);
        l.Need(!card.label.empty(), w + ": card image " + r.ResPath + " has no glyph");
        l.Need(!card.labelIsAddress, w + ": card image prints its address");
        // emplace leaves an existing entry alone. When the glyph is taken, fresh is false and the
        // iterator points at the earlier tower, whose id the message needs.
        auto [it, fresh] = glyphOwner.emplace(card.label, r.Id);
        l.Need(fresh, w + ": glyph " + card.label + " is also tower " + std::to_string(it->second) + "'s");
        const auto* unit = t.TblUnit.GetById(r.Id);
        l.Need(unit != nullptr, w + ": no unit row for its race");
        if (unit) {
            const int tag = static_cast<int>(unit->Tag);
            // Masks the tag down to the three race bits, so that other tag bits do not split one
            // race into several groups. A unit with none of the three lands in group 0.
            const int race = tag & (static_cast<int>(E_TagType::Human) | static_cast<int>(E_TagType::Mage) |
                                    static_cast<int>(E_TagType::Demon));
            fillsByRace[race].insert(Hex(card.fill));
        }
        framesByQuality[r.Quality].insert(Hex(card.outline));
        // The tower's other images show the same tower.
        for (const std::string& other : {r.UnlockIcon, std::string("ItemIcon/Chip_") + std::to_string(r.Id) + ".png"}) {
            const auto look = engine::PlaceholderLookFor(other, ShippedStyles(), false);
            l.Need(look.label == card.label && look.fill == card.fill, w + ": " + other + " does not show the tower");
        }
    }
    for (const auto& [race, fills] : fillsByRace)
        l.Need(fills.size() == 1, "race " + std::to_string(race) + ": towers of one race have different fills");
    for (const auto& [quality, frames] : framesByQuality)
        l.Need(frames.size() == 1, "quality " + std::to_string(quality) + ": towers of one quality have different frames");
    std::set<std::string> allFills, allFrames;
    for (const auto& [race, fills] : fillsByRace) allFills.insert(fills.begin(), fills.end());
    for (const auto& [quality, frames] : framesByQuality) allFrames.insert(frames.begin(), frames.end());
    // Set sizes stand in for a pairwise comparison. With one fill per race, the union is as large
    // as the number of races unless two agree: fills A, B, A over three races leave two, and 2 is
    // not 3. The loops above must hold for this count to mean anything, and the same goes for the
    // frames.
    l.Need(allFills.size() == fillsByRace.size(), "two races share a fill");
    l.Need(allFrames.size() == framesByQuality.size(), "two qualities share a frame colour");
    // Fourth-merge forms: a glyph for the form, the tower's colour.
    for (const auto& r : t.TblFourthMerge.DataList()) {
        const auto look = engine::PlaceholderLookFor(r.ResPath, ShippedStyles(), false);
        l.Need(!look.label.empty(), "TblFourthMerge " + std::to_string(r.Id) + ": " + r.ResPath + " has no glyph");
    }
    EXPECT_LINKS_OK(l);
}

TEST_P(PlaceholderContentTest, EveryCurrencyIconHasItsOwnGlyph) {
    const auto& t = T();
    Links l = MakeLinks();
    std::set<std::string> glyphs;
    for (const auto& r : t.TblCurrency.DataList()) {
        const auto look = engine::PlaceholderLookFor(r.Icon, ShippedStyles(), false);
        l.Need(!look.label.empty(), "TblCurrency " + r.Icon + ": no glyph");
        // insert reports false in second when the glyph is already in the set, so the later of two
        // currencies with one glyph is the one named.
        l.Need(glyphs.insert(look.label).second, "TblCurrency " + r.Icon + ": glyph " + look.label + " is shared");
    }
    // The page templates' stand-in coin is the coin.
    l.Need(engine::PlaceholderLookFor("UI/Placeholder/Coin", ShippedStyles(), false).label ==
               engine::PlaceholderLookFor("Coin", ShippedStyles(), false).label,
           "UI/Placeholder/Coin is not drawn as the coin");
    EXPECT_LINKS_OK(l);
}

// Runs the suite once for each entry of content::kFolders, with FolderName supplying the readable
// part of the test name.
INSTANTIATE_TEST_SUITE_P(Shipped, PlaceholderContentTest, ::testing::ValuesIn(content::kFolders), content::FolderName);
