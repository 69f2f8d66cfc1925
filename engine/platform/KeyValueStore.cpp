#include "engine/platform/KeyValueStore.h"

#include <sqlite3.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/platform/UserPaths.h"

namespace engine {

// ---------------------------------------------------------------- batch

KeyValueBatch& KeyValueBatch::Set(std::string key, std::string value) {
    ops_.push_back({Kind::Set, std::move(key), std::move(value)});
    return *this;
}

KeyValueBatch& KeyValueBatch::Delete(std::string key) {
    ops_.push_back({Kind::Delete, std::move(key), {}});
    return *this;
}

KeyValueBatch& KeyValueBatch::Copy(std::string from, std::string to) {
    ops_.push_back({Kind::Copy, std::move(from), std::move(to)});
    return *this;
}

KeyValueBatch& KeyValueBatch::Rename(std::string from, std::string to) {
    ops_.push_back({Kind::Rename, std::move(from), std::move(to)});
    return *this;
}

// ---------------------------------------------------------------- helpers

namespace {

// Resets a statement and drops its bindings when leaving a scope, so a
// cached statement never keeps a pointer to a caller's buffer.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~StatementUse() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* stmt_;
};

int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLITE_STATIC: the caller's buffer outlives the step (bindings are
    // cleared by StatementUse before returning).
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string Quoted(std::string_view key) {
    // Keys are shown in messages, shortened and with control characters
    // escaped so a hostile key cannot forge log lines.
    constexpr std::size_t kMax = 80;
    std::string out = "\"";
    for (std::size_t i = 0; i < key.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            static const char* kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (key.size() > kMax) out += "...";
    out += '"';
    return out;
}

// The integrity check's report on one line, shortened: the first findings.
std::string SummariseCheck(const std::string& report) {
    std::string out;
    std::size_t start = 0;
    while (start < report.size() && out.size() < 240) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.rfind("***", 0) == 0) continue;
        if (!out.empty()) out += "; ";
        out += line;
    }
    if (start < report.size()) out += "; ...";
    return out.empty() ? report.substr(0, 240) : out;
}

// What a path that exists but is not a regular file is, for messages.
const char* FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Refuses, before SQLite opens it, a path that exists and is not a regular
// file (SQLite would read a device or pipe as an empty database and create its
// journal files beside it) or a file this process may not write (SQLite would
// quietly open it read-only, and every save would fail).
Status CheckFileBeforeOpen(const std::string& path) {
    struct stat st {};
    // Missing (created by the open) or unreachable (the folder steps say why).
    if (::stat(path.c_str(), &st) != 0) return Status::Ok();
    if (!S_ISREG(st.st_mode)) {
        return Status::Error("key-value store '" + path + "': cannot open the database file: it is " +
                             FileKind(st.st_mode) + ", not a regular file");
    }
    if (::access(path.c_str(), W_OK) != 0) {
        const int error = errno;
        const std::string reason = std::strerror(error);
        return Status::Error("key-value store '" + path + "': cannot open the database file for writing: " +
                             (error == EACCES || error == EROFS ? "the file is read-only (" + reason + ")" : reason));
    }
    return Status::Ok();
}

// A path the file system cannot hold (a name over NAME_MAX bytes, the whole
// over PATH_MAX with the journal's suffix) is refused before any folder is
// made for it, with a message rather than SQLite's bare "unable to open".
Status CheckPathLength(const std::string& path) {
    constexpr size_t kSuffix = 8;  // "-journal", the longest name SQLite adds
    if (path.size() + kSuffix >= PATH_MAX)
        return Status::Error("key-value store '" + path.substr(0, 80) + "...': the path is too long (" +
                             std::to_string(path.size()) + " bytes; at most " + std::to_string(PATH_MAX - 1 - kSuffix) + ")");
    for (const auto& part : std::filesystem::path(path)) {
        const size_t n = part.native().size();
        if (n + kSuffix > NAME_MAX)
            return Status::Error("key-value store '" + path + "': the name \"" + part.native().substr(0, 40) +
                                 "...\" is too long (" + std::to_string(n) + " bytes; at most " +
                                 std::to_string(NAME_MAX - kSuffix) + " for a save file or folder)");
    }
    return Status::Ok();
}

bool IsBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

constexpr const char* kSqlGet = "SELECT value FROM kv WHERE key = ?1";
constexpr const char* kSqlHas = "SELECT 1 FROM kv WHERE key = ?1";
constexpr const char* kSqlSet =
    "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kSqlDelete = "DELETE FROM kv WHERE key = ?1";
constexpr const char* kSqlCopy =
    "INSERT INTO kv(key, value) SELECT ?2, value FROM kv WHERE key = ?1 "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kSqlKeys = "SELECT key FROM kv ORDER BY key";
constexpr const char* kSqlBegin = "BEGIN IMMEDIATE";
constexpr const char* kSqlCommit = "COMMIT";
constexpr const char* kSqlRollback = "ROLLBACK";

}  // namespace

struct KeyValueStore::Statements {
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* copy = nullptr;
    sqlite3_stmt* keys = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {get, has, set, del, copy, keys, begin, commit, rollback}) sqlite3_finalize(s);
    }
};

// ---------------------------------------------------------------- open / close

KeyValueStore::KeyValueStore(std::string path, sqlite3* db)
    : path_(std::move(path)), db_(db), stmts_(std::make_unique<Statements>()) {}

KeyValueStore::~KeyValueStore() {
    stmts_.reset();
    // SQLite leaves the journal of a file deleted under it where the file was:
    // nothing else would ever remove it.
    std::error_code missing;
    const bool gone = FileGone() && !std::filesystem::exists(path_, missing);
    if (db_) sqlite3_close_v2(db_);
    if (gone) {
        std::error_code ec;
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path_ + suffix, ec);
    }
}

Status KeyValueStore::Error(const std::string& what, int code) const {
    std::string message = "key-value store '" + path_ + "': " + what + ": ";
    const char* sqliteMessage = db_ ? sqlite3_errmsg(db_) : nullptr;
    message += sqliteMessage ? sqliteMessage : sqlite3_errstr(code);
    message += " (SQLite code " + std::to_string(code) + ")";
    return Status::Error(std::move(message));
}

Status KeyValueStore::ExecSimple(const char* sql, const char* what) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    sqlite3_free(err);  // sqlite3_errmsg still holds the same text
    if (rc != SQLITE_OK) return Error(what, rc);
    return Status::Ok();
}

Result<std::unique_ptr<KeyValueStore>> KeyValueStore::Open(KeyValueStoreSettings settings) {
    std::string path = settings.path.empty() ? UserPaths::FromEnvironment().DefaultSavePath() : settings.path;
    if (Status length = CheckPathLength(path); !length) return length;
    if (Status file = CheckFileBeforeOpen(path); !file) return file;
    if (Status dir = EnsureParentDirectory(path); !dir) {
        return Status::Error("key-value store '" + path + "': " + dir.message());
    }
    // A refused open leaves no file of its own making (an empty database on
    // a full disk, the journal it began beside a file it refused); the files
    // that were there are left as they were. A journal this open made holds
    // no commit: the only write it tries, the probe, is what failed.
    std::error_code ec;
    const char* const kFiles[] = {"", "-wal", "-shm", "-journal"};
    bool existed[4];
    for (int i = 0; i < 4; ++i) existed[i] = std::filesystem::exists(path + kFiles[i], ec);
    Result<std::unique_ptr<KeyValueStore>> opened = OpenAt(path, settings);
    if (!opened.ok())
        for (int i = 0; i < 4; ++i)
            if (!existed[i]) std::filesystem::remove(path + kFiles[i], ec);
    return opened;
}

Result<std::unique_ptr<KeyValueStore>> KeyValueStore::OpenAt(const std::string& path,
                                                              const KeyValueStoreSettings& settings) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // From here the store owns the handle (also on failure), so every early
    // return closes it.
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(path, db));
    if (rc != SQLITE_OK) return store->Error("cannot open the database file", rc);
    // A file that became read-only between the check and the open: SQLite
    // falls back to reading it.
    if (sqlite3_db_readonly(db, "main") == 1) {
        return Status::Error("key-value store '" + path +
                             "': cannot open the database file for writing: the file is read-only");
    }

    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, std::max(0, settings.busyTimeoutMs));
    // Refuse the kinds of schema tricks a tampered file could use.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Until the file has proved sound, closing must not checkpoint the WAL into
    // it or delete the WAL: a refused file is left exactly as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Before the first access, so the WAL index lives in this process's
    // memory (no -shm file) and the file lock, once taken, is never released.
    if (settings.exclusive) {
        if (Status s = store->ExecSimple("PRAGMA locking_mode=EXCLUSIVE", "cannot hold the database"); !s) return s;
    }

    // The first statement reads the header: a file that is not a database or
    // is locked by another writer fails here.
    {
        sqlite3_stmt* stmt = nullptr;
        int prc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
        if (prc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return store->Error(IsBusy(prc) ? std::string(kHeldElsewhere) : "cannot switch to WAL journal", prc);
        }
        prc = sqlite3_step(stmt);
        std::string mode;
        if (prc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            mode = text ? reinterpret_cast<const char*>(text) : "";
        }
        if (prc != SQLITE_ROW) {
            Status err = store->Error(IsBusy(prc) ? std::string(kHeldElsewhere) : "cannot switch to WAL journal", prc);
            sqlite3_finalize(stmt);
            return err;
        }
        sqlite3_finalize(stmt);
        if (mode != "wal") {
            return Status::Error("key-value store '" + path + "': the file system refused the WAL journal (mode is '" +
                                 mode + "')");
        }
    }
    if (settings.maxPageCount > 0) {
        const std::string pragma = "PRAGMA max_page_count=" + std::to_string(settings.maxPageCount);
        if (Status s = store->ExecSimple(pragma.c_str(), "cannot limit the page count"); !s) return s;
    }
    const char* sync = settings.durability == KeyValueDurability::PowerLoss ? "PRAGMA synchronous=FULL"
                                                                             : "PRAGMA synchronous=NORMAL";
    if (Status s = store->ExecSimple(sync, "cannot set synchronous mode"); !s) return s;
    // The write lock, taken now: a store that could not save later must not
    // start (another writer, a file or folder that refuses writes). Held, it
    // is kept until the store closes.
    {
        const int brc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (brc != SQLITE_OK) {
            return store->Error(IsBusy(brc) ? std::string(kHeldElsewhere) : "cannot take the write lock", brc);
        }
        const int crc = sqlite3_exec(db,
                                     "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                                     nullptr, nullptr, nullptr);
        if (crc != SQLITE_OK) {
            Status err = store->Error("cannot create the table", crc);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return err;
        }
        const int commit = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (commit != SQLITE_OK) {
            Status err = store->Error(IsBusy(commit) ? std::string(kHeldElsewhere) : "cannot take the write lock", commit);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return err;
        }
    }

    if (settings.checkIntegrityOnOpen) {
        sqlite3_stmt* stmt = nullptr;
        int prc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
        if (prc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return store->Error("integrity check failed", prc);
        }
        std::string firstProblem;
        while ((prc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            std::string line = text ? reinterpret_cast<const char*>(text) : "";
            if (line != "ok" && firstProblem.empty()) firstProblem = SummariseCheck(line);
        }
        if (prc != SQLITE_DONE) {
            Status err = store->Error("integrity check failed", prc);
            sqlite3_finalize(stmt);
            return err;
        }
        sqlite3_finalize(stmt);
        if (!firstProblem.empty()) {
            return Status::Error("key-value store '" + path + "': the database is damaged: " + firstProblem);
        }
    }

    if (settings.checkWriteOnOpen) {
        if (Status s = store->CheckWrite(); !s) return s;
    }

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Held, nobody else can take a lock, so a write never has a reason to
    // wait: one that fails, fails at once and never stalls the caller's frame.
    if (settings.exclusive) sqlite3_busy_timeout(db, 0);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        store->device_ = static_cast<unsigned long long>(st.st_dev);
        store->inode_ = static_cast<unsigned long long>(st.st_ino);
        store->identified_ = true;
    }

    Statements& s = *store->stmts_;
    const std::pair<const char*, sqlite3_stmt**> all[] = {
        {kSqlGet, &s.get},   {kSqlHas, &s.has},       {kSqlSet, &s.set},
        {kSqlDelete, &s.del}, {kSqlCopy, &s.copy},    {kSqlKeys, &s.keys},
        {kSqlBegin, &s.begin}, {kSqlCommit, &s.commit}, {kSqlRollback, &s.rollback},
    };
    for (const auto& [sql, slot] : all) {
        const int prc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
        if (prc != SQLITE_OK) return store->Error(std::string("cannot prepare '") + sql + "'", prc);
    }
    return store;
}

// Writing the probe commits as many bytes as the store holds (at least
// kMinProbeBytes, at most kMaxProbeBytes), the size of a save of every
// document, then removes it; a disk that cannot take it fails here.
namespace {
constexpr long long kMinProbeBytes = 64 * 1024;
constexpr long long kMaxProbeBytes = 8 * 1024 * 1024;
constexpr const char* kProbeKey = "\x01write-check";
}  // namespace

Status KeyValueStore::CheckWrite() {
    long long stored = 0;
    {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, "SELECT coalesce(sum(length(value)), 0) FROM kv", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) stored = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW) return Error("cannot measure the stored data", rc);
    }
    const long long bytes = std::clamp(stored, kMinProbeBytes, kMaxProbeBytes);
    for (const char* sql : {"INSERT OR REPLACE INTO kv(key, value) VALUES(?1, zeroblob(?2))", "DELETE FROM kv WHERE key = ?1"}) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 1, kProbeKey, -1, SQLITE_STATIC);
        if (rc == SQLITE_OK && sqlite3_bind_parameter_count(stmt) >= 2) rc = sqlite3_bind_int64(stmt, 2, bytes);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return Error("cannot commit a write of " + std::to_string(bytes / 1024) +
                             " KiB, so no save of the game would be kept",
                         rc);
    }
    return Status::Ok();
}

bool KeyValueStore::FileGone() const {
    if (!identified_) return false;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return static_cast<unsigned long long>(st.st_dev) != device_ || static_cast<unsigned long long>(st.st_ino) != inode_;
}

Status KeyValueStore::CheckFile(const std::string& what) const {
    if (!FileGone()) return Status::Ok();
    return Status::Error("key-value store '" + path_ + "': " + what +
                         ": the database file was deleted or replaced while the store had it open");
}

Result<std::string> KeyValueStore::MoveAside(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(path, ec)) return Status::Error("key-value store '" + path + "': nothing to move aside");
    char stamp[32] = "unknown-time";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string target = path + ".damaged-" + stamp;
    for (int n = 2; fs::exists(target, ec); ++n) target = path + ".damaged-" + stamp + "-" + std::to_string(n);
    // The journal files first: a main file without its WAL would lose commits.
    // An empty one (the failed open's own) holds nothing: it goes.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!fs::exists(path + suffix, ec)) continue;
        if (fs::is_regular_file(path + suffix, ec) && fs::file_size(path + suffix, ec) == 0 && !ec) {
            fs::remove(path + suffix, ec);
            continue;
        }
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) return Status::Error("key-value store '" + path + "': cannot move " + suffix + " aside: " + ec.message());
    }
    fs::rename(path, target, ec);
    if (ec) return Status::Error("key-value store '" + path + "': cannot move aside: " + ec.message());
    return target;
}

// ---------------------------------------------------------------- reads

Result<std::optional<std::string>> KeyValueStore::ReadValue(std::string_view key, const char* what) {
    StatementUse use(stmts_->get);
    int rc = BindText(stmts_->get, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmts_->get);
    if (rc == SQLITE_DONE) return std::optional<std::string>();
    if (rc != SQLITE_ROW) return Error(std::string(what) + " key " + Quoted(key), rc);
    const char* text = static_cast<const char*>(sqlite3_column_blob(stmts_->get, 0));
    const int bytes = sqlite3_column_bytes(stmts_->get, 0);
    return std::optional<std::string>(std::string(text ? text : "", text ? static_cast<std::size_t>(bytes) : 0));
}

Result<std::optional<std::string>> KeyValueStore::Get(std::string_view key) {
    return ReadValue(key, "cannot read");
}

Result<bool> KeyValueStore::Has(std::string_view key) {
    StatementUse use(stmts_->has);
    int rc = BindText(stmts_->has, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmts_->has);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return Error("cannot look up key " + Quoted(key), rc);
}

Result<std::vector<std::string>> KeyValueStore::Keys() { return KeysWithPrefix({}); }

Result<std::vector<std::string>> KeyValueStore::KeysWithPrefix(std::string_view prefix) {
    StatementUse use(stmts_->keys);
    std::vector<std::string> keys;
    int rc;
    while ((rc = sqlite3_step(stmts_->keys)) == SQLITE_ROW) {
        const char* text = static_cast<const char*>(sqlite3_column_blob(stmts_->keys, 0));
        const int bytes = sqlite3_column_bytes(stmts_->keys, 0);
        std::string key(text ? text : "", text ? static_cast<std::size_t>(bytes) : 0);
        if (key.compare(0, prefix.size(), prefix) == 0) keys.push_back(std::move(key));
    }
    if (rc != SQLITE_DONE) return Error("cannot list keys", rc);
    // SQLite orders TEXT by memcmp, which is byte order already; sort anyway
    // so the promise holds whatever collation the file declares.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// ---------------------------------------------------------------- writes

Status KeyValueStore::RunWrite(sqlite3_stmt* stmt, const std::string& what) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) return Error(what, rc);
    return Status::Ok();
}

Status KeyValueStore::Set(std::string_view key, std::string_view value) {
    if (Status file = CheckFile("cannot write key " + Quoted(key)); !file) return file;
    StatementUse use(stmts_->set);
    int rc = BindText(stmts_->set, 1, key);
    if (rc == SQLITE_OK) rc = BindText(stmts_->set, 2, value);
    if (rc != SQLITE_OK) return Error("cannot write key " + Quoted(key), rc);
    return RunWrite(stmts_->set, "cannot write key " + Quoted(key));
}

Status KeyValueStore::Delete(std::string_view key) {
    if (Status file = CheckFile("cannot delete key " + Quoted(key)); !file) return file;
    StatementUse use(stmts_->del);
    const int rc = BindText(stmts_->del, 1, key);
    if (rc != SQLITE_OK) return Error("cannot delete key " + Quoted(key), rc);
    return RunWrite(stmts_->del, "cannot delete key " + Quoted(key));
}

Status KeyValueStore::CopyInTransaction(std::string_view from, std::string_view to, bool removeSource) {
    const std::string what = std::string(removeSource ? "cannot rename key " : "cannot copy key ") + Quoted(from) +
                             " to " + Quoted(to);
    Result<bool> exists = Has(from);
    if (!exists) return exists.status();
    if (!*exists) return Status::Error("key-value store '" + path_ + "': " + what + ": no such key");
    if (from == to) return Status::Ok();
    {
        StatementUse use(stmts_->copy);
        int rc = BindText(stmts_->copy, 1, from);
        if (rc == SQLITE_OK) rc = BindText(stmts_->copy, 2, to);
        if (rc != SQLITE_OK) return Error(what, rc);
        if (Status s = RunWrite(stmts_->copy, what); !s) return s;
    }
    if (removeSource) {
        StatementUse use(stmts_->del);
        const int rc = BindText(stmts_->del, 1, from);
        if (rc != SQLITE_OK) return Error(what, rc);
        if (Status s = RunWrite(stmts_->del, what); !s) return s;
    }
    return Status::Ok();
}

Status KeyValueStore::Transaction(const std::string& what, const std::function<Status()>& body) {
    if (Status file = CheckFile(what); !file) return file;
    {
        StatementUse use(stmts_->begin);
        if (Status s = RunWrite(stmts_->begin, what + ": cannot begin a transaction"); !s) return s;
    }
    Status result = body();
    if (result) {
        StatementUse use(stmts_->commit);
        result = RunWrite(stmts_->commit, what + ": cannot commit");
    }
    if (!result && !sqlite3_get_autocommit(db_)) {
        // Still inside the transaction: undo everything it wrote.
        StatementUse use(stmts_->rollback);
        sqlite3_step(stmts_->rollback);
    }
    return result;
}

Status KeyValueStore::Copy(std::string_view from, std::string_view to) {
    return Transaction("copy", [&] { return CopyInTransaction(from, to, false); });
}

Status KeyValueStore::Rename(std::string_view from, std::string_view to) {
    return Transaction("rename", [&] { return CopyInTransaction(from, to, true); });
}

Status KeyValueStore::Write(const KeyValueBatch& batch) {
    if (batch.empty()) return Status::Ok();
    const std::string what = "batch of " + std::to_string(batch.size()) + " changes";
    return Transaction(what, [&]() -> Status {
        for (std::size_t i = 0; i < batch.ops_.size(); ++i) {
            const KeyValueBatch::Op& op = batch.ops_[i];
            Status s;
            switch (op.kind) {
                case KeyValueBatch::Kind::Set: s = Set(op.key, op.value); break;
                case KeyValueBatch::Kind::Delete: s = Delete(op.key); break;
                case KeyValueBatch::Kind::Copy: s = CopyInTransaction(op.key, op.value, false); break;
                case KeyValueBatch::Kind::Rename: s = CopyInTransaction(op.key, op.value, true); break;
            }
            if (!s) {
                return Status::Error(s.message() + " (change " + std::to_string(i + 1) + " of " + what +
                                     "; nothing of the batch was written)");
            }
        }
        return Status::Ok();
    });
}

}  // namespace engine
