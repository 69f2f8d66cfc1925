// A writer process is killed with SIGKILL in the middle of its write loop,
// many times over one database. Every write the child reported as committed
// must be there afterwards, complete, and every batch must be whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <random>

#include "TempDir.h"
#include "engine/platform/KeyValueStore.h"

namespace engine {
namespace {

constexpr int kBatchKeys = 8;

// Sizes from 1 KB to about 60 KB, so a write spans many pages.
std::string ValueFor(std::int64_t seq) {
    const std::size_t size = 1024 + static_cast<std::size_t>((seq * 7919) % 60000);
    std::string v = "seq=" + std::to_string(seq) + ";";
    v.append(size, static_cast<char>('a' + seq % 26));
    return v;
}

bool IsBatchSeq(std::int64_t seq) { return seq % 3 == 0; }

// Runs in the child: writes forever, reporting each committed sequence
// number; a negative number reports a failure.
[[noreturn]] void WriterChild(const std::string& path, KeyValueDurability durability, std::int64_t firstSeq, int fd) {
    KeyValueStoreSettings settings;
    settings.path = path;
    settings.durability = durability;
    auto store = KeyValueStore::Open(settings);
    auto report = [fd](std::int64_t value) {
        if (::write(fd, &value, sizeof value) != sizeof value) ::_exit(3);
    };
    if (!store.ok()) {
        report(-1);
        ::_exit(1);
    }
    for (std::int64_t seq = firstSeq;; ++seq) {
        Status s;
        if (IsBatchSeq(seq)) {
            KeyValueBatch batch;
            for (int k = 0; k < kBatchKeys; ++k) batch.Set("batch" + std::to_string(k), ValueFor(seq));
            s = (*store)->Write(batch);
        } else {
            s = (*store)->Set("single" + std::to_string(seq), ValueFor(seq));
        }
        if (!s.ok()) {
            report(-2);
            ::_exit(2);
        }
        report(seq);
    }
}

TEST(KeyValueStoreCrash, KilledWriterLosesNoCommittedWrite) {
    test::TempDir dir;
    const std::string path = dir / "save.db";
    std::mt19937 rng(20261227);
    std::vector<std::int64_t> committedSingles;
    std::int64_t lastCommittedBatch = -1;
    std::int64_t nextSeq = 1;
    constexpr int kRounds = 40;

    for (int round = 0; round < kRounds; ++round) {
        const auto durability = round % 2 == 0 ? KeyValueDurability::PowerLoss : KeyValueDurability::ProcessCrash;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            WriterChild(path, durability, nextSeq, fds[1]);
        }
        ::close(fds[1]);

        // Let it commit a few writes, then kill it at a varying moment.
        const int waitFor = std::uniform_int_distribution<int>(1, 12)(rng);
        std::int64_t highest = nextSeq - 1;
        for (int got = 0; got < waitFor; ++got) {
            std::int64_t seq = 0;
            ASSERT_EQ(::read(fds[0], &seq, sizeof seq), static_cast<ssize_t>(sizeof seq)) << "writer died early";
            ASSERT_GT(seq, 0) << "writer reported failure " << seq;
            highest = seq;
        }
        const auto spin = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng));
        for (auto until = std::chrono::steady_clock::now() + spin; std::chrono::steady_clock::now() < until;) {
        }
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Reports written before the kill are committed too.
        std::int64_t seq = 0;
        while (::read(fds[0], &seq, sizeof seq) == static_cast<ssize_t>(sizeof seq)) {
            ASSERT_GT(seq, 0);
            highest = seq;
        }
        ::close(fds[0]);
        for (std::int64_t s = nextSeq; s <= highest; ++s) {
            if (IsBatchSeq(s)) lastCommittedBatch = s;
            else committedSingles.push_back(s);
        }

        // The store opens (integrity check included) and holds every commit.
        auto store = KeyValueStore::Open({.path = path});
        ASSERT_TRUE(store.ok()) << "round " << round << ": " << store.message();
        for (std::int64_t s : committedSingles) {
            auto v = (*store)->Get("single" + std::to_string(s));
            ASSERT_TRUE(v.ok()) << v.message();
            ASSERT_TRUE(v->has_value()) << "round " << round << ": committed write " << s << " lost";
            ASSERT_EQ(**v, ValueFor(s)) << "round " << round << ": write " << s << " damaged";
        }
        // All keys of a batch carry the same write, never older than the last
        // committed batch (a newer one may have landed just before the kill).
        std::string batchValue;
        for (int k = 0; k < kBatchKeys; ++k) {
            auto v = (*store)->Get("batch" + std::to_string(k));
            ASSERT_TRUE(v.ok()) << v.message();
            if (lastCommittedBatch < 0 && !v->has_value()) continue;
            ASSERT_TRUE(v->has_value()) << "round " << round << ": batch key " << k << " lost";
            if (k == 0) batchValue = **v;
            ASSERT_EQ(**v, batchValue) << "round " << round << ": batch torn at key " << k;
        }
        if (lastCommittedBatch >= 0) {
            const std::int64_t found = std::stoll(batchValue.substr(4));
            EXPECT_GE(found, lastCommittedBatch);
            EXPECT_EQ(batchValue, ValueFor(found));
        }
        // An uncommitted single that made it is whole as well.
        auto keys = (*store)->KeysWithPrefix("single");
        ASSERT_TRUE(keys.ok());
        for (const std::string& key : *keys) {
            const std::int64_t s = static_cast<std::int64_t>(std::stoll(key.substr(6)));
            EXPECT_EQ(*(*store)->Get(key), std::optional<std::string>(ValueFor(s))) << key;
            nextSeq = std::max(nextSeq, s + 1);
        }
        nextSeq = std::max({nextSeq, highest + 1, lastCommittedBatch + 1});
        if (lastCommittedBatch >= 0) nextSeq = std::max<std::int64_t>(nextSeq, std::stoll(batchValue.substr(4)) + 1);
    }
    EXPECT_GT(committedSingles.size(), static_cast<std::size_t>(kRounds));
}

}  // namespace
}  // namespace engine
