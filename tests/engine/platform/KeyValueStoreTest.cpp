/*
 * Exercises a key-value store kept in one SQLite file: round trips, batches, and opening or
 * writing when the file is damaged, locked, read-only, full or deleted. Tests work in a temporary
 * folder, open stores mostly through MustOpen and read through Value, while a raw sqlite3
 * connection plays the other program. By default an open store holds its file, so scopes and
 * reset() calls are part of the tests: one store must be closed before the next opens the same
 * path. Refusals are checked by words in the message, so rewording a message in the store breaks
 * tests here.
 */
#include "engine/platform/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "TempDir.h"
#include "tests/support/Unprivileged.h"

namespace engine {
namespace {

using test::TempDir;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed open is
// therefore recorded and null comes back, which is why callers follow with ASSERT_TRUE before they
// dereference the store.
std::unique_ptr<KeyValueStore> MustOpen(const std::string& path, int busyTimeoutMs = 2000) {
    KeyValueStoreSettings settings;
    settings.path = path;
    settings.busyTimeoutMs = busyTimeoutMs;
    auto store = KeyValueStore::Open(settings);
    EXPECT_TRUE(store.ok()) << store.message();
    return store.ok() ? std::move(store).value() : nullptr;
}

// Get has two layers: the outer result says whether the read worked, the inner optional whether
// the key exists, hence the double dereference. Either kind of miss records a failure and returns
// "<missing>", so the caller's comparison still has a string to print.
std::string Value(KeyValueStore& store, const std::string& key) {
    auto r = store.Get(key);
    EXPECT_TRUE(r.ok()) << r.message();
    EXPECT_TRUE(r.ok() && r->has_value()) << "missing key " << key;
    return r.ok() && r->has_value() ? **r : std::string("<missing>");
}

// Keys that are outside input: SQL, quotes, control bytes, NUL, CJK, empty.
const std::vector<std::pair<std::string, std::string>> kAwkwardEntries = {
    {"GameData", R"({"level":3,"name":"玩家"})"},
    {"'; DROP TABLE kv; --", "still a key"},
    {"quote\"and\\backslash", "x"},
    {"", "empty key"},
    {std::string("nul\0inside", 10), std::string("value\0with nul", 14)},
    {"设置数据", "中文"},
    {"newline\nkey", ""},
    {"big", std::string(300 * 1024, 'z')},
};

// Writes in one scope and reads in another, so the values checked come from the file and not from
// anything the first store kept in memory.
TEST(KeyValueStore, ValuesSurviveReopen) {
    TempDir dir;
    const std::string path = dir / "save.db";
    {
        auto store = MustOpen(path);
        ASSERT_TRUE(store);
        for (const auto& [k, v] : kAwkwardEntries) ASSERT_TRUE(store->Set(k, v).ok()) << k;
        // A second Set on the same key replaces the value; the Keys check at the end would also
        // notice a duplicate row.
        ASSERT_TRUE(store->Set("GameData", "replaced").ok());
        ASSERT_TRUE(store->Set("gone", "soon").ok());
        ASSERT_TRUE(store->Delete("gone").ok());
        // Deleting a key that does not exist counts as success.
        ASSERT_TRUE(store->Delete("never-there").ok());
    }
    auto store = MustOpen(path);
    ASSERT_TRUE(store);
    for (const auto& [k, v] : kAwkwardEntries) {
        // This key was overwritten above, so the table's value no longer applies; it is checked
        // after the loop.
        if (k == "GameData") continue;
        // Strings are compared over their full length. The entry with a NUL has a value of 14
        // bytes, 5 of them before the NUL, so a store that cut it there would fail here.
        EXPECT_EQ(Value(*store, k), v) << k;
        EXPECT_TRUE(*store->Has(k));
    }
    EXPECT_EQ(Value(*store, "GameData"), "replaced");
    EXPECT_FALSE(*store->Has("gone"));
    // An absent key is a successful read with an empty optional, so callers can tell "no save yet"
    // from "the save could not be read".
    auto absent = store->Get("gone");
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent->has_value());

    auto keys = store->Keys();
    ASSERT_TRUE(keys.ok()) << keys.message();
    // Keys come back in byte order, the order std::sort gives std::string: the empty key first,
    // "GameData" before "big" because capitals sort lower, and the Chinese key last because its
    // UTF-8 bytes are above ASCII. "gone" must not appear.
    std::vector<std::string> expected;
    for (const auto& [k, v] : kAwkwardEntries) expected.push_back(k);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*keys, expected);
}

// The folders under the temporary directory do not exist yet, so Open has to create the whole
// chain, down to the one that holds save.db.
TEST(KeyValueStore, DefaultPathFollowsXdgDataHomeAndCreatesFolders) {
    TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (dir / "deep/data").c_str(), 1);
    // The variable belongs to the whole process, so it is put back right after Open and before the
    // first ASSERT. A failing ASSERT leaves the test at once and would otherwise hand the changed
    // value to later tests.
    auto store = KeyValueStore::Open({});
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(store.ok()) << store.message();
    EXPECT_EQ((*store)->path(), dir / "deep/data/gear-defence/save.db");
    EXPECT_TRUE((*store)->Set("k", "v").ok());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "deep/data/gear-defence/save.db"));
}

TEST(KeyValueStore, UsesWalJournal) {
    TempDir dir;
    {
        auto store = MustOpen(dir / "save.db");
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Set("k", "v").ok());
    }
    // Read after the store let go of the file (it holds it while open).
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "save.db").c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    // The text compared above belongs to the statement, so finalizing comes after the comparison.
    // It also has to come before the close, since sqlite3_close refuses while a statement is still
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST(KeyValueStore, KeysWithPrefixListsBackups) {
    TempDir dir;
    auto store = MustOpen(dir / "save.db");
    ASSERT_TRUE(store);
    // Backup 2 is stored before backup 1 to show that the result is sorted. "GameData" and
    // "GameDataX" share the beginning but not the full prefix, so they must stay out of the list.
    for (const char* k : {"GameData", "GameData.backup.2", "GameData.backup.1", "GameDataX", "Other"}) {
        ASSERT_TRUE(store->Set(k, "v").ok());
    }
    auto keys = store->KeysWithPrefix("GameData.backup.");
    ASSERT_TRUE(keys.ok());
    EXPECT_EQ(*keys, (std::vector<std::string>{"GameData.backup.1", "GameData.backup.2"}));
}

TEST(KeyValueStore, CopyAndRename) {
    TempDir dir;
    auto store = MustOpen(dir / "save.db");
    ASSERT_TRUE(store);
    // The value is deliberately unfinished JSON: the store treats values as plain bytes and must
    // copy and rename them without parsing.
    ASSERT_TRUE(store->Set("GameData", "{broken").ok());
    ASSERT_TRUE(store->Set("GameData.old", "older").ok());

    ASSERT_TRUE(store->Copy("GameData", "GameData.copy").ok());
    EXPECT_EQ(Value(*store, "GameData"), "{broken");
    EXPECT_EQ(Value(*store, "GameData.copy"), "{broken");

    // Rename replaces an existing target and removes the source.
    ASSERT_TRUE(store->Rename("GameData", "GameData.old").ok());
    EXPECT_FALSE(*store->Has("GameData"));
    EXPECT_EQ(Value(*store, "GameData.old"), "{broken");

    // Renaming a key to itself must keep the value. Replacing the target and then deleting the
    // source, without a check for equal names, would lose it.
    ASSERT_TRUE(store->Rename("GameData.old", "GameData.old").ok());
    EXPECT_EQ(Value(*store, "GameData.old"), "{broken");

    // A missing source is an error that names the key in double quotes, and no target may be
    // created on the way.
    Status missing = store->Rename("NoSuchKey", "Target");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("\"NoSuchKey\""), std::string::npos) << missing.message();
    EXPECT_NE(missing.message().find("no such key"), std::string::npos) << missing.message();
    EXPECT_FALSE(*store->Has("Target"));
    EXPECT_FALSE(store->Copy("NoSuchKey", "Target").ok());
}

TEST(KeyValueStore, BatchWritesAllOrNothing) {
    TempDir dir;
    const std::string path = dir / "save.db";
    auto store = MustOpen(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Set("SettingData", "settings-v1").ok());
    ASSERT_TRUE(store->Set("TempData", "temp-v1").ok());

    const std::vector<std::string> documents = {"GameData", "ProgressData", "SettingData", "TeachData",
                                                "LevelData", "AccountData", "TowerData", "ShopData"};
    // A batch whose last change fails leaves every key as it was.
    KeyValueBatch failing;
    // Eight sets are changes 1 to 8, the delete is change 9 and the rename of a missing key is
    // change 10. The message counts from one, hence "change 10 of" below.
    for (const auto& d : documents) failing.Set(d, d + "-v2");
    failing.Delete("TempData");
    failing.Rename("NoSuchKey", "Elsewhere");
    Status s = store->Write(failing);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("change 10 of"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("nothing of the batch was written"), std::string::npos) << s.message();
    // Three kinds of rollback are checked: an overwritten key has its old value, a deleted key is
    // back, and a key first created by the batch does not exist.
    EXPECT_EQ(Value(*store, "SettingData"), "settings-v1");
    EXPECT_EQ(Value(*store, "TempData"), "temp-v1");
    EXPECT_FALSE(*store->Has("GameData"));

    // The store stays usable after a failed batch, and a good one lands whole.
    KeyValueBatch good;
    // The copy comes before the sets, so the backup receives "settings-v1" and not the "-v3" value
    // written later in the same batch.
    good.Copy("SettingData", "SettingData.backup");
    for (const auto& d : documents) good.Set(d, d + "-v3");
    good.Delete("TempData");
    ASSERT_TRUE(store->Write(good).ok());
    // A batch without changes is accepted as a success.
    ASSERT_TRUE(store->Write(KeyValueBatch{}).ok());
    // The old store must be closed first. Assigning MustOpen's result directly would open the file
    // while the old store still held it, because the right-hand side runs before the old pointer
    // is released.
    store.reset();

    store = MustOpen(path);
    ASSERT_TRUE(store);
    for (const auto& d : documents) EXPECT_EQ(Value(*store, d), d + "-v3");
    EXPECT_EQ(Value(*store, "SettingData.backup"), "settings-v1");
    EXPECT_FALSE(*store->Has("TempData"));
}

TEST(KeyValueStore, LaterChangesInOneBatchSeeEarlierOnes) {
    TempDir dir;
    auto store = MustOpen(dir / "save.db");
    ASSERT_TRUE(store);
    KeyValueBatch batch;
    // Step by step: a=1; the rename gives b=1 and no a; the next set gives a=2; the copy gives
    // c=1. If changes were applied to the state before the batch, the rename would find no "a" and
    // the write would fail.
    batch.Set("a", "1").Rename("a", "b").Set("a", "2").Copy("b", "c");
    ASSERT_TRUE(store->Write(batch).ok());
    EXPECT_EQ(Value(*store, "a"), "2");
    EXPECT_EQ(Value(*store, "b"), "1");
    EXPECT_EQ(Value(*store, "c"), "1");
}

// ---------------------------------------------------------------- errors

void WriteFile(const std::string& path, const std::string& bytes) {
    // Replaces whatever the file held. The length is passed explicitly, so NUL bytes are written
    // too, and the stream closes on return, so the bytes are in the file before a store opens it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One row of the table below: how to build a bad path inside an empty temporary folder, and which
// words the refusal must contain.
struct BadPathCase {
    const char* name;
    // Prepares the directory and returns the database path to open.
    std::function<std::string(const TempDir&)> prepare;
    const char* expectedWords;  // part of the message besides the path
    // gtest finds this by argument lookup and prints the case's name in its output instead of a
    // dump of the struct's bytes.
    friend void PrintTo(const BadPathCase& c, std::ostream* os) { *os << c.name; }
};

class KeyValueStoreBadFile : public ::testing::TestWithParam<BadPathCase> {};

// Runs once per row. The path must appear in single quotes in the message, together with the row's
// own words.
TEST_P(KeyValueStoreBadFile, OpenFailsWithPathAndReason) {
    TempDir dir;
    const std::string path = GetParam().prepare(dir);
    auto store = KeyValueStore::Open({.path = path});
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.message().find("'" + path + "'"), std::string::npos) << store.message();
    EXPECT_NE(store.message().find(GetParam().expectedWords), std::string::npos) << store.message();
}

// The last argument turns each row's name into the test's name, so names must be unique and use
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueStoreBadFile,
    ::testing::Values(
        BadPathCase{"NotADatabase",
                    [](const TempDir& d) {
                        // The file is long enough to hold a database header, but its first bytes
                        // are not SQLite's signature.
                        WriteFile(d / "save.db", std::string(8192, 'x') + "this is no database");
                        return d / "save.db";
                    },
                    "file is not a database"},
        BadPathCase{"DamagedPages",
                    [](const TempDir& d) {
                        const std::string path = d / "save.db";
                        {
                            // Builds a real database of about 600,000 bytes of values. The inner
                            // scope closes the store before the damage is done, so that SQLite has
                            // moved the journal's content into the main file and the bytes
                            // overwritten below are live pages.
                            auto store = KeyValueStore::Open({.path = path});
                            for (int i = 0; i < 200; ++i) {
                                (void)(*store)->Set("key" + std::to_string(i), std::string(3000, 'a' + i % 26));
                            }
                        }
                        // Keep the 100-byte header, scramble the b-tree pages.
                        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                        // The junk covers bytes 4146 to 44145. The first 4096 bytes stay whole, so
                        // the file still passes as a database and the damage shows when further
                        // pages are read.
                        f.seekp(4096 + 50);
                        std::string junk(40000, '\0');
                        // The junk follows a fixed formula, so each run damages the file in the
                        // same way: the first byte is 0x5a, the second 0x83 ^ 0x5a = 0xd9.
                        for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131) ^ 0x5a);
                        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                        return path;
                    },
                    "the database is damaged: "},
        BadPathCase{"PathIsADirectory",
                    [](const TempDir& d) {
                        // The test for paths that are not regular files opens a directory too and
                        // expects "it is a directory", so one message has to satisfy both tests.
                        std::filesystem::create_directory(d / "save.db");
                        return d / "save.db";
                    },
                    "cannot open the database file"},
        BadPathCase{"ParentIsAFile",
                    [](const TempDir& d) {
                        // A plain file stands where a folder is needed, so the folders below it
                        // cannot be created.
                        WriteFile(d / "data", "plain file");
                        return d / "data/gear-defence/save.db";
                    },
                    "is not a directory"},
        BadPathCase{"ReadOnlyFileSystem", [](const TempDir&) { return std::string("/proc/gear-defence/save.db"); },
                    "cannot create directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// File modes do not bind root: the opens below run as an unprivileged user
// (see tests/support/Unprivileged.h), so they test the same thing in CI.
TEST(KeyValueStore, FolderWithoutWritePermission) {
    testsupport::UnprivilegedDir dir;
    const std::string path = dir / "ro/save.db";
    // The lambda runs in the unprivileged child and returns what it saw as a string; the
    // assertions are made out here. An empty result means the child itself failed, which is
    // checked first.
    auto message = testsupport::RunUnprivileged([&] {
        std::filesystem::create_directory(dir / "ro");
        // Read and execute without write: the folder can be listed and entered, but no file can be
        // created in it.
        std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        auto store = KeyValueStore::Open({.path = path});
        return store.ok() ? std::string("opened") : store.message();
    });
    ASSERT_TRUE(message) << "the unprivileged child failed";
    EXPECT_NE(message->find(path), std::string::npos) << *message;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A save file the user may not write is refused at open (SQLite would open it
// read-only, and every later save would fail), and left as it was.
TEST(KeyValueStore, ReadOnlyFileIsRefused) {
    testsupport::UnprivilegedDir dir;
    const std::string path = dir / "save.db";
    {
        auto store = MustOpen(path);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Set("GameData", "progress").ok());
    }
    // The store above created the file as the user running the tests. It is handed over after the
    // store is closed, so that in the child the missing write bit decides, and not a foreign
    // owner.
    testsupport::GiveToRunUser(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // The content is captured before the refused open and compared byte for byte afterwards.
    std::ifstream before(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(before), {});
    auto message = testsupport::RunUnprivileged([&] {
        auto store = KeyValueStore::Open({.path = path});
        return store.ok() ? std::string("opened") : store.message();
    });
    ASSERT_TRUE(message) << "the unprivileged child failed";
    EXPECT_NE(message->find("'" + path + "'"), std::string::npos) << *message;
    EXPECT_NE(message->find("read-only"), std::string::npos) << *message;
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), bytes);
    // SQLite may create these two files even for a reader of a WAL database, so their absence
    // shows that the refusal left nothing beside the save.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
}

// A path that is not a regular file is refused before SQLite opens it: it
// would read a device as an empty database and create its journals beside it.
TEST(KeyValueStore, PathThatIsNotARegularFileIsRefusedLeavingNothingBesideIt) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> cases;  // path, its kind in the message
    // Creating a device node needs root, and even root may be denied it in a container. In both
    // cases the test falls back to the system's own /dev/null.
    if (::geteuid() == 0 && ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        cases.emplace_back(dir / "null", "a character device");  // /dev/null's twin, in a folder of our own
    } else {
        cases.emplace_back("/dev/null", "a character device");  // its folder refuses the journals anyway
    }
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    cases.emplace_back(dir / "pipe", "a named pipe");
    std::filesystem::create_directory(dir / "folder");
    cases.emplace_back(dir / "folder", "a directory");
    for (const auto& [path, kind] : cases) {
        // Adds the path to any failure inside the loop, which would otherwise not say which case
        // it came from.
        SCOPED_TRACE(path);
        auto store = KeyValueStore::Open({.path = path, .busyTimeoutMs = 50});
        ASSERT_FALSE(store.ok());
        EXPECT_NE(store.message().find("'" + path + "'"), std::string::npos) << store.message();
        EXPECT_NE(store.message().find("it is " + kind + ", not a regular file"), std::string::npos) << store.message();
        // The names SQLite gives its side files: the first two belong to WAL mode, the last to the
        // rollback journal.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(std::filesystem::exists(path + suffix)) << path << suffix;
    }
}

// A store holds its file while it is open: a second store (another game on
// the same save) or another program cannot use it, and its own writes go on.
TEST(KeyValueStore, OpenStoreHoldsItsFile) {
    TempDir dir;
    const std::string path = dir / "save.db";
    auto first = MustOpen(path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Set("GameData", "first").ok());

    // The short time-out makes the refusal arrive after about 50 ms instead of MustOpen's default
    // of 2000.
    auto second = KeyValueStore::Open({.path = path, .busyTimeoutMs = 50});
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.message().find("'" + path + "'"), std::string::npos) << second.message();
    EXPECT_NE(second.message().find(KeyValueStore::kHeldElsewhere), std::string::npos) << second.message();

    sqlite3* other = nullptr;
    // This succeeds although the file is held, because SQLite does not read the file until the
    // first statement runs. The lock therefore shows up in the two exec calls, one a read and the
    // other a request for the write lock.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(other, "SELECT count(*) FROM kv", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(first->Set("GameData", "still the first").ok());
    // Releases the file, without which the open that follows would be refused like the second one
    // above.
    first.reset();
    auto later = MustOpen(path);
    ASSERT_TRUE(later);
    EXPECT_EQ(Value(*later, "GameData"), "still the first");
}

// Another program in the middle of a write transaction: the store cannot take
// its write lock, so it refuses to open rather than fail every save later.
TEST(KeyValueStore, OpenWhileAnotherProgramWritesIsRefused) {
    TempDir dir;
    const std::string path = dir / "save.db";
    { ASSERT_TRUE(MustOpen(path)); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the insert stays uncommitted while the
    // store tries to open. The table exists because a store was opened and closed on this path
    // first.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO kv VALUES('theirs', 'x');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto store = KeyValueStore::Open({.path = path, .busyTimeoutMs = 50});
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.message().find("'" + path + "'"), std::string::npos) << store.message();
    EXPECT_NE(store.message().find(KeyValueStore::kHeldElsewhere), std::string::npos) << store.message();
    // The refused open must not have disturbed the other program: its transaction still commits,
    // and its row is found after the reopen.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    auto reopened = MustOpen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Value(*reopened, "theirs"), "x");
}

// A store that does not hold its file (exclusive off) meets other writers.
TEST(KeyValueStore, LockedDatabaseGivesClearErrorAndRecovers) {
    TempDir dir;
    const std::string path = dir / "save.db";
    // With exclusive off the store takes its locks per operation, so it opens normally and meets
    // the other writer later, in Set and Write.
    auto opened = KeyValueStore::Open({.path = path, .busyTimeoutMs = 50, .exclusive = false});
    ASSERT_TRUE(opened.ok()) << opened.message();
    std::unique_ptr<KeyValueStore> store = std::move(opened).value();
    ASSERT_TRUE(store->Set("GameData", "v1").ok());

    // Another program holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE keeps out other writers but not readers, which is why the store
    // can still read "v1" below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO kv VALUES('theirs', 'x');", nullptr, nullptr, nullptr),
              SQLITE_OK);

    Status set = store->Set("GameData", "v2");
    ASSERT_FALSE(set.ok());
    EXPECT_NE(set.message().find(path), std::string::npos) << set.message();
    EXPECT_NE(set.message().find("\"GameData\""), std::string::npos) << set.message();
    EXPECT_NE(set.message().find("locked"), std::string::npos) << set.message();

    // This batch is written twice: it fails now and is sent again once the lock is gone, so a
    // failed Write must leave the batch object unchanged.
    KeyValueBatch batch;
    batch.Set("GameData", "v3").Set("TowerData", "t");
    Status write = store->Write(batch);
    ASSERT_FALSE(write.ok());
    EXPECT_NE(write.message().find("locked"), std::string::npos) << write.message();

    // Readers are not blocked by a writer in WAL mode.
    EXPECT_EQ(Value(*store, "GameData"), "v1");

    // The rollback drops the other program's row, so "theirs" must be absent at the end.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(store->Set("GameData", "v4").ok());
    ASSERT_TRUE(store->Write(batch).ok());
    // The set wrote "v4" and the batch after it "v3", so the later write wins.
    EXPECT_EQ(Value(*store, "GameData"), "v3");
    EXPECT_FALSE(*store->Has("theirs"));
}

TEST(KeyValueStore, OpenWhileAnotherProgramHoldsTheFileGivesClearError) {
    TempDir dir;
    const std::string path = dir / "save.db";
    // Another program uses the file with a rollback journal and holds an
    // exclusive lock: nobody else may even read.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // A new SQLite file starts with a rollback journal. In that mode an exclusive lock shuts out
    // readers as well, so the store cannot even look at the file.
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES(1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    KeyValueStoreSettings settings{.path = path, .busyTimeoutMs = 50};
    auto store = KeyValueStore::Open(settings);
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.message().find("'" + path + "'"), std::string::npos) << store.message();
    EXPECT_NE(store.message().find("locked"), std::string::npos) << store.message();

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The same settings work once the lock is gone, and the foreign table "t" does not keep the
    // store from using the file.
    store = KeyValueStore::Open(settings);
    ASSERT_TRUE(store.ok()) << store.message();
    EXPECT_TRUE((*store)->Set("k", "v").ok());
}

TEST(KeyValueStore, TwoStoresOnDifferentPathsAreIndependentAcrossThreads) {
    TempDir dir;
    auto a = MustOpen(dir / "a.db");
    auto b = MustOpen(dir / "b.db");
    ASSERT_TRUE(a && b);
    // Returns a flag instead of asserting inside the thread; the main thread checks it after the
    // join.
    auto writer = [](KeyValueStore* store, const std::string& tag) {
        for (int i = 0; i < 50; ++i) {
            KeyValueBatch batch;
            batch.Set(tag + std::to_string(i), tag).Set("shared", tag + std::to_string(i));
            if (!store->Write(batch).ok()) return false;
        }
        return true;
    };
    // Each flag is written by one thread and read after that thread is joined, so no lock is
    // needed.
    bool okA = false, okB = false;
    std::thread ta([&] { okA = writer(a.get(), "a"); });
    std::thread tb([&] { okB = writer(b.get(), "b"); });
    ta.join();
    tb.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    EXPECT_EQ(Value(*a, "shared"), "a49");
    EXPECT_EQ(Value(*b, "shared"), "b49");
    EXPECT_FALSE(*a->Has("b0"));
    EXPECT_FALSE(*b->Has("a0"));
    // Fifty numbered keys, a0 to a49, plus "shared", which each batch overwrote and which ends as
    // "a49".
    EXPECT_EQ(a->Keys()->size(), 51u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(KeyValueStore, DamagedFileMovedAsideKeepsItsBytesAndFreesThePath) {
    test::TempDir dir;
    const std::string path = dir / "save.db";
    const std::string junk = std::string(5000, 'j') + "player progress that must not be lost";
    WriteFile(path, junk);
    WriteFile(path + "-wal", "wal bytes");
    // The refused open must leave the damaged file where it is, since the next step moves it.
    ASSERT_FALSE(KeyValueStore::Open({.path = path}).ok());

    auto moved = KeyValueStore::MoveAside(path);
    ASSERT_TRUE(moved.ok()) << moved.message();
    // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
    // "starts with" check.
    EXPECT_EQ(moved->rfind(path + ".damaged-", 0), 0u) << *moved;
    std::ifstream in(*moved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    // A journal with content travels with its database under the new name, as it may hold changes
    // the main file lacks.
    EXPECT_TRUE(std::filesystem::exists(*moved + "-wal"));

    auto fresh = KeyValueStore::Open({.path = path});
    ASSERT_TRUE(fresh.ok()) << fresh.message();
    EXPECT_TRUE((*fresh)->Keys()->empty());

    // A second damaged file the same second gets its own name.
    fresh = Status::Error("closed");
    // Overwriting the result closed the store it owned, so this write does not hit a file that is
    // in use.
    WriteFile(path, junk);
    auto second = KeyValueStore::MoveAside(path);
    ASSERT_TRUE(second.ok()) << second.message();
    EXPECT_NE(*second, *moved);
    // Moving a file that does not exist is an error, not a silent success.
    EXPECT_FALSE(KeyValueStore::MoveAside(dir / "absent.db").ok());
}


// An empty journal beside a damaged file (the failed open's own) holds
// nothing: it is removed, not kept beside the backup.
TEST(KeyValueStore, AnEmptyJournalIsNotKeptBesideTheDamagedFile) {
    test::TempDir dir;
    const std::string path = dir / "save.db";
    WriteFile(path, std::string(5000, 'j'));
    WriteFile(path + "-wal", "");
    auto moved = KeyValueStore::MoveAside(path);
    ASSERT_TRUE(moved.ok()) << moved.message();
    // The empty journal must be gone under both names; one left at the old path would lie beside
    // the next database made there.
    EXPECT_FALSE(std::filesystem::exists(*moved + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

// The page count's limit stands in for a full disk (it fails a write the
// way a full disk does, with "database or disk is full"). A store that
// could open but not commit a save refuses to open: an existing save is
// left as it was, a new one leaves no empty file behind.
TEST(KeyValueStore, AFullDiskRefusesTheOpenInsteadOfEverySave) {
    test::TempDir dir;
    const std::string path = dir / "save.db";
    {
        auto store = MustOpen(path);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Set("GameData", std::string(20000, 'g')));
    }
    // Measured after the store has closed, when the journal's content is in the main file, so the
    // size is a steady value to compare with.
    const auto before = std::filesystem::file_size(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The number of pages the file uses now. As the limit below, it leaves no room to grow, so any
    // write that needs another page fails.
    const int pages = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    KeyValueStoreSettings full;
    full.path = path;
    full.maxPageCount = pages;  // nothing more fits
    auto refused = KeyValueStore::Open(full);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("database or disk is full"), std::string::npos) << refused.message();
    EXPECT_NE(refused.message().find(path), std::string::npos) << refused.message();
    EXPECT_EQ(std::filesystem::file_size(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "the refused open left its journal";
    {
        auto store = MustOpen(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(Value(*store, "GameData"), std::string(20000, 'g'));
        // A trial write left behind by an open would show up as a second key.
        EXPECT_EQ(store->Keys()->size(), 1u) << "the probe left nothing";
    }

    KeyValueStoreSettings fresh;
    fresh.path = dir / "new.db";
    fresh.maxPageCount = 2;  // room for the table, none for a save
    auto none = KeyValueStore::Open(fresh);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.message().find("database or disk is full"), std::string::npos) << none.message();
    // The empty suffix stands for the database file itself, which the refused open created and
    // must remove again, unlike the existing save above.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(fresh.path + suffix)) << suffix;
}

// A path the file system cannot hold is refused with a message saying so,
// before any of its folders is made (not SQLite's bare "unable to open").
TEST(KeyValueStore, ATooLongPathIsRefusedBeforeAnyFolderIsMade) {
    test::TempDir dir;
    // The folder name of 300 bytes is over the usual limit of 255 for a single name, while the
    // path as a whole stays short.
    const std::string longName = dir / ("saves/" + std::string(300, 'n') + "/save.db");
    auto r = KeyValueStore::Open({.path = longName});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.message().find("is too long"), std::string::npos) << r.message();
    // The absence of SQLite's code shows that the refusal was made before SQLite was asked to open
    // anything.
    EXPECT_EQ(r.message().find("SQLite code"), std::string::npos) << r.message();
    EXPECT_FALSE(std::filesystem::exists(dir / "saves"));

    // The other limit: each folder name is 200 bytes and acceptable, but together they pass
    // Linux's 4096 bytes for a path. The loop adds 201 bytes a turn until the length reaches 5000.
    std::string deep = dir.path();
    while (deep.size() < 5000) deep += "/" + std::string(200, 'd');
    r = KeyValueStore::Open({.path = deep + "/save.db"});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.message().find("the path is too long"), std::string::npos) << r.message();
    // Counts the entries of the temporary folder; zero means that not even the first folder of the
    // long path was made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

// A save file deleted under the running game: the store knows its writes go
// nowhere and refuses them with a message; closed, it removes the journal
// SQLite would leave where the file was.
TEST(KeyValueStore, AFileDeletedWhileOpenRefusesWritesAndLeavesNoJournal) {
    test::TempDir dir;
    const std::string path = dir / "save.db";
    auto store = MustOpen(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Set("GameData", "1"));
    EXPECT_FALSE(store->FileGone());
    // On POSIX systems this removes the name while the open file lives on. Without a check, the
    // store's writes would succeed and then vanish when it closes.
    ASSERT_TRUE(std::filesystem::remove(path));
    // The answer changes with no write in between, so FileGone looks at the file system when it is
    // called.
    EXPECT_TRUE(store->FileGone());
    const Status set = store->Set("GameData", "2");
    ASSERT_FALSE(set);
    EXPECT_NE(set.message().find("deleted or replaced"), std::string::npos) << set.message();
    EXPECT_FALSE(store->Write(KeyValueBatch().Set("a", "b")));
    // The side files are checked after the close, because closing is when the store clears them
    // away.
    store.reset();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
}

}  // namespace
}  // namespace engine
