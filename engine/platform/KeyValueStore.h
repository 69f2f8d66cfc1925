// A persistent store of string values by string key, one SQLite row per key.
//
// Durability: the database runs in WAL mode and every write is its own
// transaction; a batch writes several keys in one transaction (all or
// nothing). A call that returns success has committed: the write survives the
// process being killed at any later moment, and with the default durability
// also an operating-system crash or power loss (see KeyValueDurability).
//
// Errors (a locked, unwritable or corrupt file, a full disk) come back as a
// Status or Result whose message names the database path, the operation, the
// key and SQLite's own message; nothing throws and nothing is half-written.
//
// Keys and values are arbitrary strings (outside input included): they only
// ever reach SQLite as bound parameters of prepared statements.
//
// Holding: by default a store holds its file for its whole life (SQLite's
// exclusive locking mode, taken at open): another store or program cannot
// read or write it meanwhile, so a second game on the same save stops at its
// start instead of overwriting the first one's progress, and the holder's own
// writes never wait for a lock. Open refuses a file it cannot hold for
// writing (another holder or writer, a read-only file or folder) and a path
// that is not a regular file (a directory, a device), the latter before
// SQLite touches it, so nothing is created beside it.
//
// Threads: a store is used from one thread at a time (the main thread in the
// game) and takes no lock. Stores on different paths share nothing and may be
// used side by side, also from different threads.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class KeyValueDurability {
    // synchronous=FULL: every commit is flushed to the disk (fsync of the WAL)
    // before the call returns, so it survives a process kill, an operating
    // system crash and a power cut. Player saves use this: one flush per write
    // or per batch costs little next to losing progress.
    PowerLoss,
    // synchronous=NORMAL: a commit reaches the operating system before the call
    // returns (survives SIGKILL of the process), but the last commits may be
    // lost to an OS crash or power cut. For caches and tools.
    ProcessCrash,
};

struct KeyValueStoreSettings {
    // Database file. Empty: UserPaths::FromEnvironment().DefaultSavePath().
    // Missing parent folders are created.
    std::string path;
    KeyValueDurability durability = KeyValueDurability::PowerLoss;
    // How long Open waits for another connection's lock before it fails with
    // "database is locked"; without `exclusive`, also each write.
    int busyTimeoutMs = 2000;
    // Hold the file for the store's whole life (see above). Off, other
    // connections may use the file between this store's transactions, and a
    // write waits up to busyTimeoutMs for theirs.
    bool exclusive = true;
    // Runs SQLite's quick integrity check on open, so a damaged file is found
    // at start-up rather than halfway through the game.
    bool checkIntegrityOnOpen = true;
    // Commits (and removes) a probe row about the size of the stored data on
    // open, so a store that could not save (a full disk) refuses to open
    // instead of failing every write of the session. The probe's space in
    // the journal stays reserved for the writes that follow.
    bool checkWriteOnOpen = true;
    // Tests: the database may not grow beyond this many pages (0: no limit),
    // as on a full disk; writes that need more fail with SQLite's "database
    // or disk is full".
    int maxPageCount = 0;
};

// Several changes written in one transaction by KeyValueStore::Write, in the
// order they were added. If any one fails, none of them is kept.
class KeyValueBatch {
public:
    KeyValueBatch& Set(std::string key, std::string value);
    // Deleting an absent key is no error.
    KeyValueBatch& Delete(std::string key);
    // Copies the value of `from` to `to` (replacing it); `from` must exist.
    KeyValueBatch& Copy(std::string from, std::string to);
    // Moves the value of `from` to `to` (replacing it); `from` must exist.
    KeyValueBatch& Rename(std::string from, std::string to);

    std::size_t size() const { return ops_.size(); }
    bool empty() const { return ops_.empty(); }
    void Clear() { ops_.clear(); }

private:
    friend class KeyValueStore;
    enum class Kind { Set, Delete, Copy, Rename };
    struct Op {
        Kind kind;
        std::string key;    // Set, Delete: the key; Copy, Rename: the source
        std::string value;  // Set: the value; Copy, Rename: the target key
    };
    std::vector<Op> ops_;
};

class KeyValueStore {
public:
    // Opens (creating when missing) the database at settings.path. A path
    // too long for the file system is refused before any folder is made; a
    // file this call created is removed again when the open fails (a full
    // disk leaves no empty database behind).
    static Result<std::unique_ptr<KeyValueStore>> Open(KeyValueStoreSettings settings = {});

    // Moves a database that cannot be opened (and its -wal and -shm files)
    // aside to "<path>.damaged-<UTC time>", so a fresh store can start
    // without destroying the player's data. Returns the new path of the main
    // file. No store may have the file open. An empty -wal or -shm holds
    // nothing and is removed instead.
    static Result<std::string> MoveAside(const std::string& path);

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    const std::string& path() const { return path_; }

    // The file at path() is no longer the one this store writes (deleted or
    // replaced while open): the writes go to a file nobody will find.
    // Writes fail while it holds (see Write); closing such a store removes
    // the journal files it leaves at the path.
    bool FileGone() const;

    // Part of the message of an Open refused because another connection
    // holds or is writing the file.
    static constexpr const char* kHeldElsewhere = "another game or program holds the database";

    // The value, or an empty optional when the key is absent.
    Result<std::optional<std::string>> Get(std::string_view key);
    Result<bool> Has(std::string_view key);
    // Inserts or replaces; committed when it returns success.
    Status Set(std::string_view key, std::string_view value);
    // Removes the key; an absent key is no error.
    Status Delete(std::string_view key);
    // Copies / moves a value to another key in one transaction (`to` is replaced).
    Status Copy(std::string_view from, std::string_view to);
    Status Rename(std::string_view from, std::string_view to);
    // Applies every change of the batch in one transaction. An empty batch
    // succeeds without touching the file.
    Status Write(const KeyValueBatch& batch);
    // All keys in byte order.
    Result<std::vector<std::string>> Keys();
    // Keys that begin with `prefix`, in byte order.
    Result<std::vector<std::string>> KeysWithPrefix(std::string_view prefix);

private:
    struct Statements;
    KeyValueStore(std::string path, sqlite3* db);
    static Result<std::unique_ptr<KeyValueStore>> OpenAt(const std::string& path, const KeyValueStoreSettings& settings);
    Status CheckWrite();
    // An error naming `what` when the file is gone (FileGone).
    Status CheckFile(const std::string& what) const;

    Status Error(const std::string& what, int code) const;
    Status ExecSimple(const char* sql, const char* what);
    // Steps a write statement to completion; `what` names it in an error.
    Status RunWrite(sqlite3_stmt* stmt, const std::string& what);
    Result<std::optional<std::string>> ReadValue(std::string_view key, const char* what);
    Status CopyInTransaction(std::string_view from, std::string_view to, bool removeSource);
    Status Transaction(const std::string& what, const std::function<Status()>& body);

    std::string path_;
    sqlite3* db_ = nullptr;
    // The file's identity when opened (FileGone compares it).
    unsigned long long device_ = 0, inode_ = 0;
    bool identified_ = false;
    std::unique_ptr<Statements> stmts_;
};

}  // namespace engine
