/*
 * Keeps the one service pointer behind AnalyticsDoor, with a shared do-nothing instance for Get to
 * return while it is null.
 */
#include "framework/core/AnalyticsDoor.h"

namespace Quarn::Analytics {

namespace {
IAnalyticsService& Closed() {
    static IAnalyticsService none;
    return none;
}
IAnalyticsService*& Current() {
    static IAnalyticsService* s = nullptr;
    return s;
}
}  // namespace

IAnalyticsService& AnalyticsDoor::Get() { return Current() ? *Current() : Closed(); }
// An open service must stay alive until another Open replaces it.
void AnalyticsDoor::Open(IAnalyticsService* service) { Current() = service; }
bool AnalyticsDoor::IsOpen() { return Current() != nullptr; }

}  // namespace Quarn::Analytics
