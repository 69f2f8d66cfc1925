// Opens the analytics door on the real facade (Manager, AnalyticsUtils,
// AnalyticsHelper) and chooses where the services' records go: the given
// sink, or by default JSON lines in "analytics.jsonl" of the user's state
// folder. The game calls Install once before start-up.
#pragma once

#include <memory>

#include "services/analytics/AnalyticsSink.h"

namespace AnalyticsStartup {
void Install(std::shared_ptr<Quarn::Analytics::IAnalyticsSink> sink = nullptr);
// Tests: the door closed, the sink dropped and every analytics state back to its start.
void ResetForTests();
}  // namespace AnalyticsStartup
