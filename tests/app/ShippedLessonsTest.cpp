// Every shipped lesson (data/Scripts/Teach_*.txt) played to its end in the
// whole game, headless, through the real pages and the event system's pointer
// input: a player who does what the lesson shows, tapping the pointer of a
// mask, dragging from a drag page's start marker to its pointer and tapping a
// tip's button once it answers. Each case runs the game in a child process of
// its own (the game's start-up is once per process) from a save written for
// it, and checks on every frame what a player relies on: the pointer lies on
// the thing it means, a tip covers none of the tools, the pick's buttons or
// the lesson's target, the battle holds while a battle lesson waits, and the
// lesson's completion is recorded in the save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actions/ActionsStartup.h"
#include "actions/battle/ActionsBattleInstall.h"
#include "app/GameStartup.h"
#include "app/EngineSetup.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "foundation/UIRectUtil.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/World.h"
#include "framework/loading/LoadingStartup.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "meta/collection/ManualPage.h"
#include "meta/daily/MetaDaily.h"
#include "meta/report/UI_FakeReportPage.h"
#include "meta/settings/SettingsWidgets.h"
#include "meta/shop/GameSystem_Shop.h"
#include "meta/shoppage/UIShopPage.h"
#include "player/widgets/UIStamina.h"
#include "meta/talent/UIRollTalentPage.h"
#include "meta/taskpages/TaskPages.h"
#include "meta/tasks/GameSystem_TaskSystem.h"
#include "player/widgets/ItemWidgets.h"
#include "player/progression/ProgressionInstall.h"
#include "player/save/SaveDataModule.h"
#include "player/startup/PlayerLoadingBinding.h"
#include "player/ui/PlayerPages.h"
#include "script/ScriptStartup.h"
#include "script/battle/ScriptBattleBinding.h"
#include "script/TeachBattle.h"
#include "script/tutorial/TeachModule.h"
#include "script/tutorial/TeachPages.h"
#include "tests/app/ScratchGame.h"
#include "script/tutorial/TeachStartup.h"
#include "services/ads/AdsStartup.h"
#include "services/analytics/AnalyticsStartup.h"
#include "services/console/ConsoleStartup.h"
#include "services/publisher/SideBars.h"
#include "services/publisher/TelvaneUtil.h"

namespace {

namespace fs = std::filesystem;
using engine::Rect;
using engine::Vector2;

// ---------------------------------------------------------------- the save

// A save database holding the given documents (key to JSON text), as the
// game's key-value store keeps them.
bool WriteSave(const fs::path& path, const std::map<std::string, std::string>& documents) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const auto& [key, value] : documents) {
        sqlite3_stmt* stmt = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES(?1, ?2)", -1, &stmt, nullptr) == SQLITE_OK;
        if (stmt) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, value.c_str(), -1, SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}

// "TeachData" with the given lessons finished.
std::string Finished(std::initializer_list<int> ids) {
    std::string s = "{\"states\":{";
    bool first = true;
    for (int id : ids) {
        s += (first ? "\"" : ",\"") + std::to_string(id) + "\":100";
        first = false;
    }
    return s + "}}";
}

// A returning player: level 2 opened, so the game starts in the main menu.
const char* kReturningPlayer = R"({"playerUnlockedLv":2,"playerSelectedLv":1})";

// ---------------------------------------------------------------- the game

int StateOf(int id) {
    const TeachSaveData* t = SaveDataModule::TeachSave();
    return t ? t->GetState(id) : -1;
}

template <class P>
P* Opened(E_UIPageType type) {
    UIModule* ui = UIModule::Instance();
    auto* page = ui ? dynamic_cast<P*>(ui->FindOpenedPage(type)) : nullptr;
    return page && page->gameObject()->activeInHierarchy() && !page->IsClosing() ? page : nullptr;
}
bool IsOpen(E_UIPageType type) { return Opened<UIPageBase<>>(type) != nullptr; }

// A UI element's rectangle in screen pixels (the input's space, from the bottom-left corner).
std::optional<Rect> ScreenRect(const engine::GameObject* go) {
    if (!go || !go->activeInHierarchy()) return std::nullopt;
    auto* rt = go->GetComponent<engine::RectTransform>();
    if (!rt) return std::nullopt;
    return Quarn::Engine::RectTransformUtil::GetWorldRect(rt);
}
std::optional<Rect> ScreenRect(const std::string& path) { return ScreenRect(engine::GameObject::Find(path)); }

bool Contains(const Rect& r, Vector2 p) { return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height; }
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
std::string Show(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

// A board cell's rectangle on the screen, from the battle (not from a page).
std::optional<Rect> CellOnScreen(CellIndex cell) {
    ITeachBattle* battle = TeachBattle::Get();
    std::optional<Rect> r = battle ? battle->CellRect(cell) : std::nullopt;
    UIModule* ui = UIModule::Instance();
    const float k = ui && ui->UICanvas() ? ui->UICanvas()->scaleFactor() : 1.0f;
    if (r) *r = Rect{r->x * k, r->y * k, r->width * k, r->height * k};
    return r;
}

// What a tip must leave free: the battle's tools, the pick's advertisement
// buttons, and the target the lesson points at.
const char* const kKeepClear[] = {"UI_GamePlayPage/MinesTool", "UI_GamePlayPage/FreezingTimeBtn",
                                  "UI_GachaPage_ThreeForOne/RefreshBtn", "UI_GachaPage_ThreeForOne/GetAllBtn"};

class Game {
public:
    // Starts the game as the executable does, on a save holding `documents`.
    // `level`: the first new battle plays this level (the --level option).
    bool Start(const fs::path& dir, const std::map<std::string, std::string>& documents, int level = 0) {
        const fs::path save = dir / "save.db";
        if (!documents.empty() && !WriteSave(save, documents)) return Fail("the save could not be written");
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        engine::EngineSettings& settings = engine::EngineSettings::Instance();
        settings.savePath = save.string();
        settings.dataRoot = GAME_DATA_DIR;
        settings.headless = true;
        settings.seed = 1;
        engine::Random::InitState(settings.seed);
        engine::Assets::SetRoot(settings.dataRoot);
        GameMode_GamePlay::debugPassId = level;
        if (SetupEngineServices(AppSetupOptions{}) != 0) return Fail("the engine services did not start");
        scratchgame::StartLikeTheExecutable();
        return true;
    }

    // One frame, and the checks every frame is held to.
    void Frame() {
        engine::Engine::Tick(1.0f / 60.0f);
        Check();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until `done` holds; false when it did not within `limit` frames.
    bool Until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    // The player's moves, at screen pixels of the input (from the bottom-left).
    void Tap(Vector2 at) {
        engine::Input::QueuePointer(-1, engine::PointerPhase::Down, at);
        Frame();
        engine::Input::QueuePointer(-1, engine::PointerPhase::Up, at);
        Frame();
    }
    // A tap at a pixel counted from the top-left corner, as in a screenshot.
    void TapPixel(float x, float y) { Tap({x, static_cast<float>(engine::Screen::height()) - y}); }
    void Drag(Vector2 from, Vector2 to) {
        engine::Input::QueuePointer(-1, engine::PointerPhase::Down, from);
        Frame();
        for (int k = 1; k <= 6; ++k) {
            const float t = static_cast<float>(k) / 6.0f;
            engine::Input::QueuePointer(-1, engine::PointerPhase::Move, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            Frame();
        }
        Frames(3);
        engine::Input::QueuePointer(-1, engine::PointerPhase::Up, to);
        Frame();
    }

    // Does what the lesson on the screen shows, once: taps a mask's pointer,
    // drags from a drag page's start to its pointer, or taps the button of a
    // tip that a tap closes. False when nothing asks for a move yet.
    bool FollowLesson() {
        if (auto* mask = Opened<UITeachMaskPage>(E_UIPageType::UI_TeachMask)) {
            if (!mask->finger || !mask->finger->activeInHierarchy()) return false;
            if (engine::Time::unscaledTime() < mask->clickTime) return false;
            if (auto f = ScreenRect(mask->finger)) {
                Tap(f->center());
                return true;
            }
            return false;
        }
        if (auto* drag = Opened<UITeachDragTowerPage>(E_UIPageType::UI_TeachDragTower)) {
            auto from = drag->start ? ScreenRect(drag->start->gameObject()) : std::nullopt;
            auto to = drag->end ? ScreenRect(engine::GameObject::Find("UI_TeachDragTower/End/Finger")) : std::nullopt;
            if (!from || !to) return false;
            Drag(from->center(), to->center());
            return true;
        }
        if (auto* tip = Opened<UITeachTipsPage>(E_UIPageType::UI_TeachTip)) {
            if (!tip->param.block || tip->clickCD > 0 || !tip->okButton) return false;
            if (auto b = ScreenRect(tip->okButton->gameObject())) {
                Tap(b->center());
                return true;
            }
        }
        return false;
    }
    // Follows the lessons until lesson `id` is recorded finished.
    bool FollowUntilFinished(int id, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (StateOf(id) >= 100) return true;
            if (!FollowLesson()) Frame();
        }
        return StateOf(id) >= 100;
    }

    // Distinct failures seen so far: one of each kind, with its first details.
    const std::vector<std::string>& Failures() const { return m_failures; }
    void Failure(const std::string& what, const std::string& details = "") {
        if (!m_kinds.insert(what).second) return;
        m_failures.push_back(details.empty() ? what : what + ": " + details);
    }
    // The tip texts shown, in order (language keys).
    std::vector<std::string> tips;
    // The pages the tutorial saw the player reach (page ids), in order.
    std::vector<E_UIPageType> pagesSeen;

private:
    bool Fail(const std::string& what) {
        Failure(what);
        return false;
    }

    void Check() {
        const std::string lesson = CurrentLesson();
        if (auto* mask = Opened<UITeachMaskPage>(E_UIPageType::UI_TeachMask)) CheckMask(*mask, lesson);
        if (auto* drag = Opened<UITeachDragTowerPage>(E_UIPageType::UI_TeachDragTower)) CheckDrag(*drag, lesson);
        if (auto* tip = Opened<UITeachTipsPage>(E_UIPageType::UI_TeachTip)) CheckTip(*tip, lesson);
        // A battle lesson holds the battle while any of its pages waits.
        const bool lessonPage = IsOpen(E_UIPageType::UI_TeachMask) || IsOpen(E_UIPageType::UI_TeachDragTower) ||
                                IsOpen(E_UIPageType::UI_TeachTip);
        if (lessonPage && GameModeBase<GameMode_GamePlay>::Instance() && World::Current() && !World::Current()->IsPause())
            Failure(lesson + ": the battle runs while the lesson's page waits");
        for (E_UIPageType t : {E_UIPageType::UI_CardInfo, E_UIPageType::UI_TalentPage, E_UIPageType::UI_ShopPage,
                               E_UIPageType::UI_GachaPage_ThreeForOne})
            if (IsOpen(t) && (pagesSeen.empty() || pagesSeen.back() != t)) pagesSeen.push_back(t);
    }

    static std::string CurrentLesson() {
        TeachModule* m = TeachModule::Instance();
        return m && m->CurTeach() ? m->CurTeach()->Key : std::string("no lesson");
    }

    void CheckMask(UITeachMaskPage& mask, const std::string& lesson) {
        if (!mask.target || !mask.finger || !mask.finger->activeInHierarchy()) return;
        auto target = ScreenRect(mask.target);
        auto finger = ScreenRect(mask.finger);
        if (!target || !finger) return;
        if (!Contains(*target, finger->center()))
            Failure(lesson + ": the mask's pointer is not on its target " + mask.param.path,
                    "pointer " + Show(*finger) + ", target " + Show(*target));
        if (TeachBlock::IsBlock()) Failure(lesson + ": the tutorial's blocker covers the mask's hole");
    }

    void CheckDrag(UITeachDragTowerPage& drag, const std::string& lesson) {
        auto finger = ScreenRect(engine::GameObject::Find("UI_TeachDragTower/End/Finger"));
        auto cell = CellOnScreen(drag.param.endPos);
        if (!finger || !cell) return;
        if (!Contains(*cell, finger->center()))
            Failure(lesson + ": the drag's pointer is not on its cell " + std::to_string(drag.param.endPos.x) + "," +
                        std::to_string(drag.param.endPos.y),
                    "pointer " + Show(*finger) + ", cell " + Show(*cell));
    }

    void CheckTip(UITeachTipsPage& tip, const std::string& lesson) {
        if (tips.empty() || tips.back() != tip.param.content) tips.push_back(tip.param.content);
        auto panel = ScreenRect(tip.panel ? tip.panel->gameObject() : nullptr);
        if (!panel) return;
        for (const char* path : kKeepClear)
            if (auto r = ScreenRect(path); r && Overlap(*panel, *r))
                Failure(lesson + ": the tip " + tip.param.content + " covers " + path,
                        "tip " + Show(*panel) + ", " + Show(*r));
        if (auto* mask = Opened<UITeachMaskPage>(E_UIPageType::UI_TeachMask); mask && mask->target)
            if (auto r = ScreenRect(mask->target); r && Overlap(*panel, *r))
                Failure(lesson + ": the tip " + tip.param.content + " covers the mask's target " + mask->param.path);
        if (auto* drag = Opened<UITeachDragTowerPage>(E_UIPageType::UI_TeachDragTower))
            if (auto r = CellOnScreen(drag->param.endPos); r && Overlap(*panel, *r))
                Failure(lesson + ": the tip " + tip.param.content + " covers the drag's cell");
        // Every text of the tip in the current language, from the table.
        if (tip.content && tip.content->text() != LanguageUtil::GetText(tip.param.content))
            Failure(lesson + ": the tip does not show the text of " + tip.param.content);
        if (tip.param.block && tip.hint && tip.hint->text() != LanguageUtil::GetText(UITeachTipsPage::kTapHintKey))
            Failure(lesson + ": the tip's hint is not the table's text");
        if (tip.param.block && tip.okLabel && tip.okLabel->text() != LanguageUtil::GetText(UITeachTipsPage::kOkKey))
            Failure(lesson + ": the tip's button is not the table's text");
    }

    std::vector<std::string> m_failures;
    std::set<std::string> m_kinds;
};

bool BattleRuns() {
    GameMode_GamePlay* mode = GameModeBase<GameMode_GamePlay>::Instance();
    return mode && mode->realWaveIndex >= 0 && World::Current() && !World::Current()->IsPause();
}
bool InMainMenu() { return IsOpen(E_UIPageType::UI_StartPage); }

// ---------------------------------------------------------------- a case in a child

// Runs `scenario` in a child process with a scratch folder of its own; the
// child's failures come back through a pipe, its log goes to a file whose
// tutorial lines are shown when the case fails.
void InChild(const std::function<void(Game&, const fs::path&)>& scenario) {
    char pattern[] = "/tmp/gd-lessons-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const fs::path log = dir / "child.log";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        Game game;
        scenario(game, dir);
        std::string report;
        for (const std::string& f : game.Failures()) report += f + "\n";
        ssize_t written = 0;
        while (written < static_cast<ssize_t>(report.size())) {
            const ssize_t n = ::write(fds[1], report.data() + written, report.size() - written);
            if (n <= 0) break;
            written += n;
        }
        ::close(fds[1]);
        ShutdownEngineServices(0);  // the log written out
        ::_exit(game.Failures().empty() ? 0 : 1);  // no further teardown: the process ends here
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) ADD_FAILURE() << line;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(ok) << "the game's process ended with status " << status;
    if (!ok || !report.empty()) {
        std::ifstream in(log);
        std::string tail;
        for (std::string line; std::getline(in, line);)
            if (line.find("[Teach]") != std::string::npos || line.rfind("[Error]", 0) == 0) tail += line + "\n";
        ADD_FAILURE() << "tutorial lines of the game's log:\n" << tail;
    }
    std::error_code ec;
    if (ok && report.empty()) fs::remove_all(dir, ec);
}

#define CHILD_EXPECT(game, cond, what)              \
    do {                                            \
        if (!(cond)) (game).Failure(std::string(what)); \
    } while (0)

// ---------------------------------------------------------------- the lessons

// A new player's level 1: the first drag, the gear wheels, the merge, the
// card pick, in that order, each recorded finished; the first tip holds the
// battle (no monster moves, no life is lost) and goes with its step.
TEST(ShippedLessons, LevelOneTeachesTheFirstTowerTheGearWheelsTheMergeAndThePick) {
    InChild([](Game& game, const fs::path& dir) {
        if (!game.Start(dir, {})) return;
        CHILD_EXPECT(game, game.Until([] { return IsOpen(E_UIPageType::UI_TeachDragTower); }, 2000),
                     "the first lesson's drag page did not open");
        // The battle holds while the first lesson waits: nothing moves.
        auto distances = [] {
            std::vector<float> d;
            if (BattleSys_Unit* units = BattleSys_Unit::Instance())
                for (const BattleActor* u : units->Camp2.allUnits) d.push_back(u ? u->moveDistance : 0.0f);
            return d;
        };
        const std::vector<float> before = distances();
        game.Frames(300);
        CHILD_EXPECT(game, distances() == before, "monsters moved while the first lesson waited");
        GameMode_GamePlay* mode = GameModeBase<GameMode_GamePlay>::Instance();
        CHILD_EXPECT(game, mode && mode->PlayerLiveNumber() == 10, "lives were lost while the first lesson waited");
        CHILD_EXPECT(game, !ScreenRect("UI_GamePlayPage/PauseBtn"), "the pause button showed before the first lesson finished");

        CHILD_EXPECT(game, game.FollowUntilFinished(1, 600), "the first lesson did not finish");
        CHILD_EXPECT(game, !IsOpen(E_UIPageType::UI_TeachTip), "the first lesson's tip stayed after its drop");
        CHILD_EXPECT(game, game.FollowUntilFinished(4, 600), "the gear-wheel lesson did not finish in level 1");
        // The pause button's lesson follows the first ones and shows the button.
        CHILD_EXPECT(game, game.FollowUntilFinished(0, 120), "the pause-button lesson did not finish after the first ones");
        game.Frames(2);
        CHILD_EXPECT(game, ScreenRect("UI_GamePlayPage/PauseBtn").has_value(), "the pause button stayed hidden after its lesson");

        // The player's own merge: a second archer card onto the first archer.
        auto card = ScreenRect("UI_GamePlayPage/Hand/Card0");
        auto cell = CellOnScreen({3, 3});
        CHILD_EXPECT(game, card && cell, "no first card or cell 3,3");
        if (!card || !cell) return;
        game.Drag(card->center(), cell->center());
        CHILD_EXPECT(game, game.Until([] { return StateOf(2) >= 1; }, 300), "the merge did not start the merge lesson");
        CHILD_EXPECT(game, game.FollowUntilFinished(2, 600), "the merge lesson did not finish");
        CHILD_EXPECT(game, !IsOpen(E_UIPageType::UI_TeachTip), "the merge lesson's tip stayed after its drag");

        // The card pick at the next wave.
        CHILD_EXPECT(game, game.FollowUntilFinished(3, 9000), "the card-pick lesson did not finish");
        game.Frames(60);
        CHILD_EXPECT(game, !IsOpen(E_UIPageType::UI_GachaPage_ThreeForOne), "the pick stayed open after the lesson's tap");
        CHILD_EXPECT(game, !TeachModule::GameTeach(), "the battle lessons still count as unfinished");
        const std::vector<std::string> expected{"Teach_Tip_FirstTower", "Teach_Tip_GearWheel", "Teach_Tip_Merge",
                                                "Teach_Tip_GachaCard"};
        CHILD_EXPECT(game, game.tips == expected, "the tips did not come one by one in the lessons' order");
    });
}

// The first visit to the Towers tab: the pointer on the first carried card,
// its tap opens the card's details, the upgrade tip; then the tabs answer,
// the talent and shop lessons follow, and no forced lesson is left (so a
// saved battle can be offered again). The fourth-merge lesson, which only its
// key starts, is finished the same way; the tips read the language set.
TEST(ShippedLessons, MainMenuLessonsTowersTalentsShopAndTheFourthMerge) {
    InChild([](Game& game, const fs::path& dir) {
        if (!game.Start(dir, {{"GameData", kReturningPlayer}, {"TeachData", Finished({1, 2, 3, 4, 5})}})) return;
        CHILD_EXPECT(game, game.Until(InMainMenu, 1500), "the main menu did not open");
        game.Frames(30);
        game.TapPixel(142, 915);  // the Towers tab
        CHILD_EXPECT(game, game.FollowUntilFinished(6, 900), "the tower-page lesson did not finish");
        const std::vector<E_UIPageType> details{E_UIPageType::UI_CardInfo};
        CHILD_EXPECT(game, game.pagesSeen == details, "the lesson's tap did not open the first card's details");
        game.Frames(30);
        CHILD_EXPECT(game, !IsOpen(E_UIPageType::UI_TeachMask) && !TeachBlock::IsBlock(), "the lesson left the screen masked");
        CHILD_EXPECT(game, !TeachModule::ForceTeach(), "a forced lesson is still unfinished");

        // The tabs answer: the details close and the Talents tab opens its page and lesson.
        if (UIModule* ui = UIModule::Instance()) ui->ClosePage(E_UIPageType::UI_CardInfo, false);
        game.Frames(30);
        game.TapPixel(397, 915);
        CHILD_EXPECT(game, game.FollowUntilFinished(7, 600), "the talent lesson did not finish");
        game.Frames(30);
        game.TapPixel(48, 915);
        // The tip in Chinese once the player picks it, in English again after.
        CHILD_EXPECT(game, game.Until([] { return IsOpen(E_UIPageType::UI_TeachTip); }, 300), "the shop lesson's tip did not open");
        LanguageUtil::SetCurLanguage(SystemLanguage::ChineseSimplified);
        game.Frames(2);
        if (auto* tip = Opened<UITeachTipsPage>(E_UIPageType::UI_TeachTip)) {
            CHILD_EXPECT(game, tip->okLabel && tip->okLabel->text() == "确定", "the tip's button is not 确定 in Chinese");
            CHILD_EXPECT(game, tip->hint && tip->hint->text() == "点击继续", "the tip's hint is not 点击继续 in Chinese");
        }
        LanguageUtil::SetCurLanguage(SystemLanguage::English);
        game.Frames(2);
        if (auto* tip = Opened<UITeachTipsPage>(E_UIPageType::UI_TeachTip))
            CHILD_EXPECT(game, tip->okLabel && tip->okLabel->text() == "OK", "the tip's button is not OK in English");
        CHILD_EXPECT(game, game.FollowUntilFinished(8, 600), "the shop lesson did not finish");

        CHILD_EXPECT(game, TeachModule::Instance() && TeachModule::Instance()->Call(std::string("Teach_FourthMerge")),
                     "the fourth-merge lesson did not start by its key");
        CHILD_EXPECT(game, game.FollowUntilFinished(10, 600), "the fourth-merge lesson did not finish");
    });
}

// Level 3: once monsters are half way the mine lesson holds the battle and
// points from the mine tool to a cell of the road; the drop there finishes it.
TEST(ShippedLessons, LevelThreeTeachesTheMine) {
    InChild([](Game& game, const fs::path& dir) {
        if (!game.Start(dir, {{"TeachData", Finished({1, 2, 3, 4})}}, 3)) return;
        CHILD_EXPECT(game, game.FollowUntilFinished(5, 6000), "the mine lesson did not finish");
        CHILD_EXPECT(game, !IsOpen(E_UIPageType::UI_TeachTip) && !IsOpen(E_UIPageType::UI_TeachDragTower),
                     "the mine lesson left a page open");
    });
}

// The freeze lesson, which only its key starts: in a running battle the tip
// and the mask over the freeze tool, whose tap finishes it.
TEST(ShippedLessons, TheFreezeLessonStartedByItsKey) {
    InChild([](Game& game, const fs::path& dir) {
        if (!game.Start(dir, {{"TeachData", Finished({1, 2, 3, 4})}})) return;
        CHILD_EXPECT(game, game.Until(BattleRuns, 2000), "the battle did not run");
        CHILD_EXPECT(game, TeachModule::Instance() && TeachModule::Instance()->Call(std::string("Teach_Freeze")),
                     "the freeze lesson did not start by its key");
        CHILD_EXPECT(game, game.FollowUntilFinished(9, 600), "the freeze lesson did not finish");
        game.Frames(10);
        CHILD_EXPECT(game, !IsOpen(E_UIPageType::UI_TeachMask) && !IsOpen(E_UIPageType::UI_TeachTip),
                     "the freeze lesson left a page open");
    });
}

// The cases above between them finish every lesson of TblTeach, and every
// lesson script shipped is a row's: a lesson added needs a case here.
TEST(ShippedLessons, EveryTutorialRowHasItsCase) {
    const std::set<int> covered{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::ifstream in(std::string(GAME_DATA_DIR) + "/Tables/tbl_tblteach.json");
    const nlohmann::json rows = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(rows.is_array() && !rows.empty());
    std::set<int> ids;
    std::set<std::string> scripts;
    for (const auto& row : rows) {
        ids.insert(row.at("id").get<int>());
        scripts.insert(row.at("script").get<std::string>());
    }
    EXPECT_EQ(ids, covered);
    for (const auto& f : fs::directory_iterator(fs::path(GAME_DATA_DIR) / "Scripts")) {
        const std::string name = f.path().stem().string();
        if (name.rfind("Teach_", 0) == 0) {
            EXPECT_TRUE(scripts.count(name)) << name << " is no tutorial row's script";
        }
    }
}

}  // namespace
