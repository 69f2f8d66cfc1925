// A process killed with SIGKILL at random moments of its periodic saves:
// every reopen finds a readable store whose eight documents all come from
// one completed (or the one in flight) save, never a mix.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>

#include "SaveFixture.h"

using namespace savetest;

namespace {

class KillTest : public SaveFixture {
protected:
    // Reads every generation the child has reported so far (waiting up to
    // `waitMs` for the first one).
    static void ReadReports(int fd, std::vector<int64_t>& out, int waitMs) {
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, waitMs) > 0) {
            int64_t g;
            ssize_t n = read(fd, &g, sizeof g);
            if (n != static_cast<ssize_t>(sizeof g)) return;
            out.push_back(g);
            waitMs = 0;
        }
    }

    template <class T>
    T ReadDoc(const std::string& key) {
        T record;
        ReadSaveText(Stored(key), record, key);
        return record;
    }

    // The generation of every document; all must agree.
    std::optional<int64_t> StoredGeneration() {
        std::vector<std::string> keys = Keys();
        for (const std::string& k : keys) EXPECT_EQ(k.find(".unreadable"), std::string::npos) << k;
        if (keys.empty()) return std::nullopt;
        EXPECT_EQ(keys.size(), 8u);
        std::vector<int64_t> g;
        g.push_back(ReadDoc<GameSaveData>("GameData").gameTimes);
        g.push_back(ReadDoc<TeachSaveData>("TeachData").GetState(1));
        g.push_back(ReadDoc<AccountSaveData>("AccountData").accountItemDatas.at(0).ItemCount);
        g.push_back(ReadDoc<TowerSaveData>("TowerData").CurHeroTowerId);
        g.push_back(ReadDoc<ShopSaveData>("ShopData").totalLotteryEquipTimes);
        g.push_back(ReadDoc<TaskSaveData>("TaskData").taskStartDay);
        g.push_back(ReadDoc<LevelSaveData>("LevelData").lvRewardDatas.at(0).RewardId);
        g.push_back(ReadDoc<SettingSaveData>("SettingData").selectedLanguage);
        for (int64_t v : g) EXPECT_EQ(v, g[0]) << "documents from different saves";
        return g[0];
    }
};

TEST_F(KillTest, EveryReopenFindsOneCompletedSave) {
    const std::string path = (dir / "save.db").string();
    std::mt19937 rng(20261227);
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int64_t lastSeen = 0;
    int64_t reportedTotal = 0;
    constexpr int kRuns = 30;
    for (int run = 0; run < kRuns; ++run) {
        prefs.reset();
        store.reset();
        PlayerPrefsDoor::Install(nullptr);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl(SAVE_KILL_CHILD, SAVE_KILL_CHILD, path.c_str(), fd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::vector<int64_t> reports;
        ReadReports(fds[0], reports, 20000);  // saving has begun
        ASSERT_FALSE(reports.empty()) << "run " << run << ": the child made no save";
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "run " << run << " status " << status;
        ReadReports(fds[0], reports, 0);
        close(fds[0]);
        reportedTotal += static_cast<int64_t>(reports.size());

        OpenStore();
        std::optional<int64_t> g = StoredGeneration();
        ASSERT_TRUE(g.has_value()) << "run " << run;
        // The last reported save, or the one that committed just before the kill.
        int64_t last = reports.back();
        EXPECT_TRUE(*g == last || *g == last + 1) << "run " << run << ": stored " << *g << ", last reported " << last;
        EXPECT_GT(*g, lastSeen);
        lastSeen = *g;
    }
    EXPECT_GE(reportedTotal, kRuns);
}

}  // namespace
