/*
 * Parameters gather in one shared pending set until an event is sent; sending moves the set into
 * the event, keeps the event in a bounded history and then calls the sink.
 */
#include "player/ledger/AnalyticsStandIn.h"

#include "player/ledger/AccountUtil.h"
#include "player/save/SaveDataModule.h"

namespace {
struct State {
    nlohmann::json pending = nlohmann::json::object();
    std::vector<AnalyticsManager::SentEvent> sent;
    AnalyticsManager::Sink sink;
};
// Built on the first call, so code running during static initialization can use it too.
State& S() {
    static State s;
    return s;
}
constexpr size_t kKeptEvents = 256;
}  // namespace

void AnalyticsManager::AddParam(const std::string& key, const nlohmann::json& value) { S().pending[key] = value; }

void AnalyticsManager::AddCommonParams() {
    const GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr) return;
    AddParam("login_day", game->totalLoginDay);
    AddParam("player_unlock_lv", game->playerUnlockedLv);
    AddParam("player_select_lv", game->playerSelectedLv);
    // Peeking writes no log line, so an item type without an id is simply reported as 0.
    AddParam("diamond_count", AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Diamond));
    AddParam("coin_count", AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Coin));
    AddParam("total_ipu", game->totalIPU);
}

void AnalyticsManager::SendCustomEvent(const std::string& eventName) {
    State& s = S();
    SentEvent e{eventName, std::move(s.pending)};
    // A moved-from JSON value is not an empty object, and the next event may be sent without
    // parameters.
    s.pending = nlohmann::json::object();
    if (s.sent.size() >= kKeptEvents) s.sent.erase(s.sent.begin());
    s.sent.push_back(e);
    if (s.sink) s.sink(s.sent.back());
}

void AnalyticsManager::SetSink(Sink sink) { S().sink = std::move(sink); }
const std::vector<AnalyticsManager::SentEvent>& AnalyticsManager::Sent() { return S().sent; }
void AnalyticsManager::Reset() { S() = State{}; }
