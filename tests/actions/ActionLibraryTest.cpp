// The action library: reading action files, their errors, lookups, and the
// loading of the label "QXActions".
#include <filesystem>
#include <fstream>

#include "actions/ActionsStartup.h"
#include "config/tables/TableLoading.h"
#include "framework/core/DataTableModule.h"
#include "framework/loading/LoadingNeighbours.h"
#include "tests/actions/ActionsFixture.h"

using namespace actions_test;

namespace {
class ActionLibraryTest : public ActionsTest {
protected:
    // The library is a single shared instance, so groups read earlier in a test are still there
    // for later reads in it.
    PropertyMgr& Lib() { return PropertyMgr::Instance(); }
    bool Read(const std::string& group, const std::string& text, std::string* error = nullptr) {
        return Lib().ReadActionFile(group, text, error);
    }
};

// One valid action, "Idle" of 1000 ms with a single event at 0. It serves as the sound neighbour
// of bad records and as the first of two duplicates.
const std::string kGood = ActionJson("Idle", 1000, {Event("e", 0)});
}  // namespace

TEST_F(ActionLibraryTest, ARecordReadsEveryKeyAndTheWriterKeepsThem) {
    // The three events give their values in different forms on purpose: the trigger type as a name
    // and as "1", the time as 300 in quotes and as a plain number, the event type as a name and as
    // 8. The reader has to accept each form.
    const std::string action = ActionJson(
        "Skill", 1200,
        {Event("v", 0, 0, false, "EET_PlayEffect"),
         R"({"TrackName": "anim", "GroupName": "G1", "TrackIndex": 4, "TriggerType": "1", "TriggerTime": "300",
             "Duration": 200, "EventType": "EET_PlayAnim", "EventData": {"AnimName": "attack", "AnimType": "EAT_Force",
             "TriggerName": "", "TriggerValue": ""}})",
         R"({"TrackName": "buff", "TrackIndex": 2, "TriggerType": "Signal", "TriggerTime": 400, "Duration": 0,
             "EventType": 8, "EventData": {"BuffId": "Buff_Regen", "Target": 1, "Range": "4.5"}})"},
        {Interrupt("toIdle", "Idle", 1000)}, "Idle", R"(, "ExitDefs": [])");
    std::string error;
    ASSERT_TRUE(Read("Monster", FileJson({action, kGood}), &error)) << error;
    auto a = Lib().GetAction("Monster", "Skill");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ID, "id_Skill");
    EXPECT_EQ(a->ActionStatus, EActionState::Skill);
    EXPECT_EQ(a->TotalTime, 1200);
    EXPECT_EQ(a->DefaultAction, "Idle");
    ASSERT_EQ(a->EventList.size(), 3u);
    // The events are written in time order, 0, 300 and 400, so the indexes used below hold whether
    // or not the reader sorts them.
    const ActionEvent& anim = *a->EventList[1];
    EXPECT_EQ(anim.TriggerType, ETriggerType::Duration) << "\"1\" reads as Duration";
    EXPECT_EQ(anim.TriggerTime, 300);
    EXPECT_EQ(anim.GroupName, "G1");
    // This event's debug name comes from its TrackIndex, 4, and not from its TrackName "anim".
    EXPECT_EQ(anim.DebugName(), "4");
    // The cast checks that the event type chose the right data class; the assert after it stops
    // the test before a null pointer is used.
    auto* play = dynamic_cast<EventPlayAnim*>(anim.EventData());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->AnimName, "attack");
    auto* buff = dynamic_cast<SignalEvent_AddBuff*>(a->EventList[2]->EventData());
    ASSERT_NE(buff, nullptr) << "an event type given by its number";
    // Target is given as the number 1 and Range as the text "4.5", so enum numbers and quoted
    // floats are covered inside EventData too.
    EXPECT_EQ(buff->Target, E_BuffTargetType::Friendly);
    EXPECT_FLOAT_EQ(buff->Range, 4.5f);
    // The record has no RepeatAdd key: here a missing key means the default, while the next test
    // shows keys whose absence drops the file.
    EXPECT_FALSE(buff->RepeatAdd);
    // Skill has an empty "ExitDefs" list and Idle has no such key; both must end up with an empty
    // list.
    EXPECT_TRUE(a->ExitList.empty());
    EXPECT_TRUE(Lib().GetAction("Monster", "Idle")->ExitList.empty()) << "no \"ExitDefs\" key: an empty list";
    ASSERT_EQ(a->InterruptList.size(), 1u);
    auto* interrupt = dynamic_cast<ActionInterrupt*>(a->InterruptList[0]->EventData());
    ASSERT_NE(interrupt, nullptr);
    EXPECT_EQ(interrupt->DebugName(), "toIdle");
    ASSERT_EQ(interrupt->ConditionList.size(), 1u);
    EXPECT_EQ(interrupt->ConditionList[0]->DebugName(), "默认开启");
    EXPECT_EQ(Lib().GroupNames(), std::vector<std::string>{"Monster"});

    // Written and read back, the action is the same (events sorted by time).
    const std::string text = a->SerializeToText();
    std::string again;
    // Read under another group name, because a second file for "Monster" would be refused.
    ASSERT_TRUE(Read("Copy", FileJson({text}), &again)) << again << "\n" << text;
    auto b = Lib().GetAction("Copy", "Skill");
    // Comparing the two texts covers every field the writer puts out, without listing them here. A
    // field the writer leaves out would not show, which is why the main ones are checked one by
    // one above.
    EXPECT_EQ(b->SerializeToText(), text);
    auto clone = a->EventList[2]->Clone();
    EXPECT_EQ(dynamic_cast<SignalEvent_AddBuff*>(clone->EventData())->BuffId, "Buff_Regen");
    // The clone must own its event data: equal content at a different address. Shared data would
    // let a change to one action's event show up in the other.
    EXPECT_NE(clone->EventData(), a->EventList[2]->EventData());
}

TEST_F(ActionLibraryTest, AFileWithABadActionIsDroppedWholeAndLoggedWithItsName) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // in the dropped-file line
    };
    // Lower-case "duration" is refused although "Duration" is a valid name, so names are matched
    // by exact case.
    const std::string duration = R"({"TrackName": "t", "TrackIndex": 0, "TriggerType": "duration", "TriggerTime": 0,
        "Duration": 0, "EventType": "EET_PlayEffect", "EventData": {}})";
    // A known event type name that has no data class behind it, as opposed to a name the reader
    // does not know.
    const std::string sound = R"({"TrackName": "t", "TrackIndex": 0, "TriggerType": "Signal", "TriggerTime": 0,
        "Duration": 0, "EventType": "EET_PlaySound", "EventData": {}})";
    const std::string noEventData = R"({"TrackName": "t", "TrackIndex": 0, "TriggerType": "Signal", "TriggerTime": 0,
        "Duration": 0, "EventType": "EET_PlayEffect"})";
    const std::string badCondition =
        Interrupt("x", "Idle", 0, true, "", R"([{"InterruptType": "EIT_None"}])");
    std::string nullName = ActionJson("A", 10);
    // The lengths are counted by hand: 11 characters for the name pair here and 12 for the level
    // pair below, with its comma and space. If ActionJson changes its spacing, find no longer
    // matches and replace throws std::out_of_range.
    nullName.replace(nullName.find("\"Name\": \"A\""), 11, "\"Name\": null");
    std::string noLevel = ActionJson("A", 10);
    noLevel.replace(noLevel.find("\"Level\": 1, "), 12, "");
    // Several cases put the valid action before the bad one. The group must still be absent
    // afterwards, which shows that actions already read are not filed when a later one fails.
    // BigTime uses 9999999999, above the int limit of 2147483647.
    const Case cases[] = {
        {"NotJson", "{\"Property\": [", "not JSON"},
        {"NoProperty", "{\"Actions\": []}", "no \"Property\" list"},
        {"BadTrigger", FileJson({kGood, ActionJson("A", 10, {duration})}), "unknown value \"duration\""},
        {"Sound", FileJson({ActionJson("A", 10, {sound})}), "has no data kind"},
        {"NoEventData", FileJson({ActionJson("A", 10, {noEventData})}), "\"EventData\" is missing"},
        {"BadCondition", FileJson({ActionJson("A", 10, {}, {badCondition})}), "unknown interrupt condition"},
        {"NoLevel", FileJson({noLevel}), "\"Level\" is missing"},
        {"BigTime", FileJson({ActionJson("A", 10, {Event("e", 0).replace(Event("e", 0).find("\"TriggerTime\": 0"), 16,
                                                                         "\"TriggerTime\": 9999999999")})}),
         "out of range"},
        {"NoFlags", FileJson({R"({"ID": "x", "Name": "x"})"}), "\"CanMove\" is missing"},
        {"NullName", FileJson({kGood, nullName}), "has no name"},
        {"NegativeTime", FileJson({kGood, ActionJson("A", -5)}), "\"TotalTime\" is -5: an action lasts 0 ms or more"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Read(c.name, c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(Lib().HasGroup(c.name)) << "a failed file leaves no group behind: " << c.name;
        // The group name and colon are part of the searched text, so each case counts its own line
        // and not those of earlier cases.
        EXPECT_EQ(LogCount(std::string("action file dropped: ") + c.name + ":"), 1u) << c.name;
    }
    // The messages are matched by the ids that ActionJson builds, here "id_A" and "A", so someone
    // editing the data can find the record at fault.
    EXPECT_GE(LogCount("Event 加载异常，检查配置是否正确:\n ActionID:id_A,ActionName:A,TrackName:t,EventType:EET_PlaySound"),
              1u);
    EXPECT_GE(LogCount(" Action 加载异常，检查Action的Json数据是否正确:\n单位：Sound,ID：id_A,Name:A"), 1u);
    EXPECT_EQ(LogCount("未处理的事件类型：+EET_PlaySound"), 1u);
    EXPECT_EQ(LogCount("未知的打断条件类型!：EIT_None"), 1u);
}

TEST_F(ActionLibraryTest, DuplicatesNamesAndLookups) {
    // Same ID with different names: both filed. Same name twice: an error
    // naming the file and the action; the rest of the file still loads.
    std::string sameId = ActionJson("Other", 10);
    // Both records now carry the ID "id_Idle" and differ in name alone, which shows that the name
    // is the key.
    sameId.replace(sameId.find("id_Other"), 8, "id_Idle");
    // Four records go in and three names come out: Idle, Other and Walk. The second Idle, of 99
    // ms, is skipped, and the read still succeeds, unlike a bad record, which costs the whole
    // file.
    ASSERT_TRUE(Read("Units", FileJson({kGood, sameId, ActionJson("Idle", 99), ActionJson("Walk", 10)})));
    EXPECT_EQ(Lib().GetAction("Units", "Idle")->TotalTime, 1000) << "the first of the two keeps its name";
    EXPECT_TRUE(Lib().HasAction("Units", "Other"));
    EXPECT_TRUE(Lib().HasAction("Units", "Walk"));
    EXPECT_EQ(Lib().GroupActions("Units").size(), 3u);
    EXPECT_EQ(LogCount("duplicate action name in Units: \"Idle\""), 1u);

    std::string error;
    // Groups are not merged: the second file is refused whole, and the count of three below
    // confirms that the first is untouched.
    EXPECT_FALSE(Read("Units", FileJson({kGood}), &error)) << "a second file of one group name";
    EXPECT_NE(error.find("a second action file"), std::string::npos);
    EXPECT_EQ(Lib().GroupActions("Units").size(), 3u) << "the first stays";

    // Blanks and a UTF-8 byte order mark before the opening brace, and blanks after the end, must
    // not make the file unreadable.
    ASSERT_TRUE(Read("Empty", "  \xEF\xBB\xBF{\"Property\": []} \n"));
    EXPECT_TRUE(Lib().HasGroup("Empty")) << "an empty list files an empty group";

    const size_t before = log->entries().size();
    EXPECT_FALSE(Lib().HasAction("Nobody", "Idle"));
    EXPECT_FALSE(Lib().HasAction("Units", ""));
    // Flushed before counting, so that a line still waiting to be written would be seen.
    FlushLog();
    EXPECT_EQ(log->entries().size(), before) << "HasAction logs nothing";
    // An empty name is reported at once, before LogMgr is initialised, whereas the unknown-group
    // message below depends on that step.
    EXPECT_EQ(Lib().GetAction("Units", ""), nullptr);
    EXPECT_EQ(LogCount("Action ID 是空的，检查技能对应的Action ID是否正确！"), 1u);

    // The framework log writes only enabled tags: dropped until Init.
    EXPECT_EQ(Lib().GetAction("Nobody", "Idle"), nullptr);
    EXPECT_EQ(LogCount("of ActionGroup is not exist"), 0u);
    LogMgr::Instance().Init();
    // The same lookup as before Init. The count of 1 further down therefore also shows that the
    // earlier message was dropped and not kept for later.
    EXPECT_EQ(Lib().GetAction("Nobody", "Idle"), nullptr);
    EXPECT_EQ(Lib().GetAction("Units", "Run"), nullptr);
    EXPECT_EQ(Lib().GetMonsterProperty(7), nullptr);
    EXPECT_EQ(LogCount("[Property] the \"Nobody\" of ActionGroup is not exist!!!"), 1u);
    EXPECT_EQ(LogCount("[Property] the \"Run\" of action's property is not exist!!!"), 1u);
    EXPECT_EQ(LogCount("[Property] the \"7\" of monster's property is not exist!!!"), 1u);
}

TEST_F(ActionLibraryTest, TheLabelLoadsEveryFileAndALoadErrorReachesTheLoadingStep) {
    // Process id and test name keep parallel runs apart, and the removal clears what an aborted
    // run with the same id may have left.
    const auto root = std::filesystem::temp_directory_path() /
                      ("gd_actions_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Actions");
    auto write = [&](const std::string& rel, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before anything reads it.
        std::ofstream(root / rel, std::ios::binary) << text;
    };
    // The entry ends in a slash and stands for the whole folder, so the three files below need no
    // entries of their own.
    write("labels.json", R"({"QXActions": ["Actions/"]})");
    write("Actions/Alpha.json", FileJson({kGood}));
    // Its only event is an empty object, which lacks the required keys, so this file is dropped
    // while its two neighbours load.
    write("Actions/Broken.json", FileJson({ActionJson("A", 10, {"{}"})}));
    write("Actions/Zed.json", FileJson({ActionJson("Run", 10)}));
    engine::Assets::SetRoot(root);

    std::string failure;
    int done = 0;
    ActionsStartup::Install();
    // A reference into the shared table, filled by Install just before; it must not be used after
    // the Reset at the end.
    auto& step = LoadingNeighbours::Get().prewarmSkills;
    step([&] { ++done; }, [&](const std::string& what) { failure = what; });
    // Loading goes on over engine frames, so the test has to tick. The limit of five turns a step
    // that calls neither callback into a failed check instead of a hang.
    for (int i = 0; i < 5 && !done && failure.empty(); ++i) engine::Engine::Tick(0.016f);
    EXPECT_EQ(done, 1) << failure;
    EXPECT_TRUE(Lib().HasAction("Alpha", "Idle"));
    EXPECT_TRUE(Lib().HasAction("Zed", "Run"));
    EXPECT_FALSE(Lib().HasGroup("Broken"));
    EXPECT_EQ(LogCount("action file dropped: Broken"), 1u) << "the rest loads, the bad file is named";

    // A retried step starts afresh (no "second file" errors); a label that
    // cannot be loaded fails the step with a text naming it, never a hang.
    step([&] { ++done; }, [&](const std::string& what) { failure = what; });
    // Waits for the second success. Alpha and Zed are read again here, and without a cleared
    // library both would be refused as second files.
    for (int i = 0; i < 5 && done < 2; ++i) engine::Engine::Tick(0.016f);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(LogCount("a second action file"), 0u);
    std::filesystem::remove(root / "labels.json");
    // A file that is listed but absent is treated differently from one with bad content: it fails
    // the whole step, where Broken was merely dropped.
    write("labels.json", R"({"QXActions": ["Actions/", "Missing/Gone.json"]})");
    step([&] { ++done; }, [&](const std::string& what) { failure = what; });
    for (int i = 0; i < 5 && failure.empty(); ++i) engine::Engine::Tick(0.016f);
    // Still 2, so the failed step reported through the failure callback alone.
    EXPECT_EQ(done, 2);
    EXPECT_NE(failure.find("Missing/Gone.json"), std::string::npos) << failure;
    std::filesystem::remove_all(root);
    LoadingNeighbours::Reset();
}

// An action group a unit row names but no action file gives (deleted, or
// left out for an error) stops the skills step naming the unit's row and
// field and the file it needs: those units would play no action at all.
TEST_F(ActionLibraryTest, AGroupTheUnitsNeedThatNoFileGivesStopsTheStep) {
    namespace fs = std::filesystem;
    const auto root = fs::temp_directory_path() / ("gd_actions_missing_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Actions");
    // Copies the real action files except one, so what is missing is known exactly and the other
    // groups are present.
    for (const auto& e : fs::directory_iterator(fs::path(GAME_DATA_DIR) / "Actions"))
        if (e.path().filename() != "Monster_Common.json") fs::copy_file(e.path(), root / "Actions" / e.path().filename());
    fs::copy_file(fs::path(GAME_DATA_DIR) / "labels.json", root / "labels.json");
    engine::Assets::SetRoot(root);
    // The tables come from the full data folder while the assets come from the reduced copy; that
    // mismatch is what the step has to notice.
    cfg::TablesLoadResult tables = cfg::LoadTablesFromFolder(GAME_DATA_DIR, 0);
    ASSERT_TRUE(tables.Ok()) << tables.error;
    // Set before the step runs, since the unit rows it compares with the action files come from
    // these tables.
    DataTableModule::SetTables(std::shared_ptr<const cfg::Tables>(std::move(tables.tables)));

    std::string failure;
    bool done = false;
    ActionsStartup::Install();
    LoadingNeighbours::Get().prewarmSkills([&] { done = true; }, [&](const std::string& what) { failure = what; });
    for (int i = 0; i < 10 && !done && failure.empty(); ++i) engine::Engine::Tick(0.016f);
    EXPECT_FALSE(done);
    EXPECT_NE(failure.find("field \"actionGroup\": the action file Actions/Monster_Common.json is missing"), std::string::npos)
        << failure;
    // A search limited to position 0 tests for a prefix: the message must open with the table and
    // row.
    EXPECT_EQ(failure.rfind("tbl_tblunit row ", 0), 0u) << failure;
    // Tables, hooks and folder outlive the test body unless undone here, and tables left set would
    // make later tests check unit rows against their own small folders.
    DataTableModule::SetTables(nullptr);
    LoadingNeighbours::Reset();
    fs::remove_all(root);
}
