// The run-time description of an enumeration that C++ lacks: its members by
// name in declaration order, each with optional annotations. A type
// registers its members once (usually beside its declaration); an
// unregistered value has no member and reads as its number.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace QuarnCommon {

// Base of annotations attached to enumeration members.
class EnumMemberAttribute {
public:
    virtual ~EnumMemberAttribute() = default;
};

// The editor label of a member (a null label is an absent text).
class LabelTextAttribute : public EnumMemberAttribute {
public:
    explicit LabelTextAttribute(const char* text) : hasText(text != nullptr), Text(text ? text : "") {}
    bool hasText;
    std::string Text;
};

template <class E>
    requires std::is_enum_v<E>
class EnumInfo {
public:
    struct Member {
        E value;
        std::string name;
        std::vector<std::shared_ptr<const EnumMemberAttribute>> attributes;
    };

    static void Register(std::vector<Member> members) {
        std::lock_guard lock(Mutex());
        Members() = std::move(members);
        Registered() = true;
    }
    static bool IsRegistered() {
        std::lock_guard lock(Mutex());
        return Registered();
    }
    static std::vector<Member> GetMembers() {
        std::lock_guard lock(Mutex());
        return Members();
    }
    // The member of that value (the first, when several share it), or null.
    static const Member* Find(E value) {
        std::lock_guard lock(Mutex());
        for (const Member& m : Members())
            if (m.value == value) return &m;
        return nullptr;
    }
    static const Member* FindByName(const std::string& name) {
        std::lock_guard lock(Mutex());
        for (const Member& m : Members())
            if (m.name == name) return &m;
        return nullptr;
    }
    // The member's name, or the value's number when it has none.
    static std::string NameOf(E value) {
        if (const Member* m = Find(value)) return m->name;
        return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
    }

private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<Member>& Members() {
        static std::vector<Member> m;
        return m;
    }
    static bool& Registered() {
        static bool r = false;
        return r;
    }
};

}  // namespace QuarnCommon
