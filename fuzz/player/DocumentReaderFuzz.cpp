// The document reader on arbitrary text: never crashes, and whatever it
// accepts writes back to a text that reads to the same text again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "player/save/GameSaveData.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveRecords.h"

namespace {

template <class T>
void RoundTrip(std::string_view text, const char* key) {
    T record;
    try {
        ReadSaveText(text, record, key);
    } catch (const SaveFormatError&) {
        return;  // unreadable: the module keeps it aside
    }
    std::string written = WriteSaveText(record);
    T again;
    try {
        ReadSaveText(written, again, key);
    } catch (const SaveFormatError&) {
        std::abort();  // our own text must always read back
    }
    if (WriteSaveText(again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 14) {
        case 0: RoundTrip<GameSaveData>(text, "GameData"); break;
        case 1: RoundTrip<TempSaveData>(text, "TempData"); break;
        case 2: RoundTrip<ProgressSaveData>(text, "ProgressData"); break;
        case 3: RoundTrip<SettingSaveData>(text, "SettingData"); break;
        case 4: RoundTrip<TeachSaveData>(text, "TeachData"); break;
        case 5: RoundTrip<LevelSaveData>(text, "LevelData"); break;
        case 6: RoundTrip<AccountSaveData>(text, "AccountData"); break;
        case 7: RoundTrip<TowerSaveData>(text, "TowerData"); break;
        case 8: RoundTrip<ShopSaveData>(text, "ShopData"); break;
        case 9: RoundTrip<TaskSaveData>(text, "TaskData"); break;
        case 10: RoundTrip<ChannelSaveData>(text, "ChannelData"); break;
        case 11: RoundTrip<SignInSaveData>(text, "SignInSaveData"); break;
        case 12: RoundTrip<RewardWallSaveData>(text, "RewardWallSaveData"); break;
        default: RoundTrip<TalentData>(text, "TalentSave"); break;
    }
    return 0;
}
