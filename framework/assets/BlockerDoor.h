// The two full-screen input blockers the asset and loading code hold reasons
// on: the loading blocker (scene switches, blocking preloads) and the top
// blocker (the UI root and page templates). They are the UI kit's
// LoadingBlock and TopBlock: a reason held here switches the blocker's object
// on, so the screen takes no clicks until every reason is removed. Text
// reasons compare by value, object reasons (BlockReason::Of) by identity; a
// reason added twice is held once.
#pragma once

#include "framework/ui/UIClickBlock.h"

class BlockerDoor {
public:
    enum class Kind { Loading, Top };

    static void AddBlock(Kind kind, const BlockReason& reason) {
        if (kind == Kind::Loading) LoadingBlock::AddBlock(reason);
        else TopBlock::AddBlock(reason);
    }
    static void RemoveBlock(Kind kind, const BlockReason& reason) {
        if (kind == Kind::Loading) LoadingBlock::RemoveBlock(reason);
        else TopBlock::RemoveBlock(reason);
    }
    static bool HasReason(Kind kind, const BlockReason& reason) {
        const auto& set = kind == Kind::Loading ? LoadingBlock::BlockReason_() : TopBlock::BlockReason_();
        return set.count(reason) != 0;
    }
    static bool IsBlocking(Kind kind) { return kind == Kind::Loading ? LoadingBlock::IsBlock() : TopBlock::IsBlock(); }

    // Tests: both blockers hold no reason.
    static void Reset() {
        LoadingBlock::ResetReasons();
        TopBlock::ResetReasons();
    }
};
