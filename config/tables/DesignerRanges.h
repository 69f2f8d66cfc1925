#pragma once
// Ranges of the designer numbers the battle's timing and counts rest on,
// checked when the configuration is built: a wave that waits -1e9 seconds,
// a group of two billion members sent one a frame, a negative delay would
// each load without a word and then play a broken or endless battle. A
// number out of its range stops the load with a ConfigError naming the file,
// the row (counted from 1) and the field. The ranges are wide: any value a
// designer would choose passes.
namespace cfg {

class Tables;

// Longest wait a wave or group timer may hold, in seconds.
inline constexpr float kMaxDesignerSeconds = 3600.0f;
// Most members (or chain bodies) one group may send.
inline constexpr int kMaxGroupMembers = 1000;

// Throws ConfigError on the first number out of its range.
void CheckDesignerRanges(const Tables& tables);

}  // namespace cfg
