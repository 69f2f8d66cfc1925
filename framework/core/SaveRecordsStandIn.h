// STAND-IN for the save records of the player-data subsystem: only the fields
// the framework reads or writes. The player-data issue replaces this file with
// the real records (same class names, so the event catalogue's payload
// declarations stay valid).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GameSaveData {
public:
    int playerUnlockedLv = 1;
    int playerSelectedLv = 1;
    int64_t LastRefreshDay_TimeStap = 0;  // UTC day number of the last daily reset
    int ByteRwardRecord = 0;
    int LoginRecord = 0;
    std::vector<std::string> ByteDailyOnceCdkeyRecord;  // gift codes redeemed today
};

class ChannelSaveData {
public:
    int userGroup = 0;
    bool alreadyGetCommonUseReward = false;
    std::string guid;
};

class SettingSaveData {
public:
    int selectedLanguage = 40;  // the engine's system-language number (ChineseSimplified)
    bool enableSound = true;
    bool enableVibrate = true;
};
