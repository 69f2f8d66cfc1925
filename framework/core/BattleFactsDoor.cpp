/*
 * Keeps the one battle pointer in a function-local static and falls back to a shared object
 * answering "no battle" while that is null.
 */
#include "framework/core/BattleFactsDoor.h"

namespace Quarn {

namespace {
IBattleFacts& Closed() {
    static IBattleFacts none;
    return none;
}
IBattleFacts*& Current() {
    static IBattleFacts* s = nullptr;
    return s;
}
}  // namespace

IBattleFacts& BattleFactsDoor::Get() { return Current() ? *Current() : Closed(); }
void BattleFactsDoor::Open(IBattleFacts* facts) { Current() = facts; }
bool BattleFactsDoor::IsOpen() { return Current() != nullptr; }

}  // namespace Quarn
