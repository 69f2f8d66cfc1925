// The two full-screen input blockers the asset and loading code hold reasons
// on: the loading blocker (scene switches, blocking preloads) and the top
// blocker (the UI root and page templates).
//
// STAND-IN for the UI kit's click blockers (LoadingBlock and TopBlock): until
// the UI kit binds its blockers here, the reasons are kept in two sets, so a
// blocker is active while its set is not empty and a reason added twice is
// held once. Text reasons compare by value.
#pragma once

#include <functional>
#include <set>
#include <string>

class BlockerDoor {
public:
    enum class Kind { Loading, Top };

    struct Hooks {
        std::function<void(Kind, const std::string&)> add;
        std::function<void(Kind, const std::string&)> remove;
        std::function<bool(Kind, const std::string&)> has;
    };

    static void AddBlock(Kind kind, const std::string& reason) {
        if (H().add) return H().add(kind, reason);
        Set(kind).insert(reason);
    }
    static void RemoveBlock(Kind kind, const std::string& reason) {
        if (H().remove) return H().remove(kind, reason);
        Set(kind).erase(reason);
    }
    static bool HasReason(Kind kind, const std::string& reason) {
        if (H().has) return H().has(kind, reason);
        return Set(kind).count(reason) != 0;
    }
    static bool IsBlocking(Kind kind) { return !Set(kind).empty(); }

    // The UI kit's blockers take over.
    static void Bind(Hooks hooks) { H() = std::move(hooks); }
    static void Reset() {
        H() = Hooks{};
        Set(Kind::Loading).clear();
        Set(Kind::Top).clear();
    }

private:
    static Hooks& H() {
        static Hooks h;
        return h;
    }
    static std::set<std::string>& Set(Kind kind) {
        static std::set<std::string> loading, top;
        return kind == Kind::Loading ? loading : top;
    }
};
