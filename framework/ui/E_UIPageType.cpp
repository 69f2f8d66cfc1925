/*
 * Converts page ids to names and back by scanning one table generated from E_UIPAGETYPE_LIST, so a
 * page added to that list gets its enum value and its text together.
 */
#include "framework/ui/E_UIPageType.h"

namespace {
struct Named {
    E_UIPageType type;
    const char* name;
};
constexpr Named kNamed[] = {
#define E_UIPAGETYPE_ROW(name, value) {E_UIPageType::name, #name},
    E_UIPAGETYPE_LIST(E_UIPAGETYPE_ROW)
#undef E_UIPAGETYPE_ROW
};
}  // namespace

std::string UIPageTypes::Name(E_UIPageType type) {
    for (const Named& n : kNamed)
        if (n.type == type) return n.name;
    return std::to_string(static_cast<int32_t>(type));
}

std::string UIPageTypes::CloseTag(E_UIPageType type) { return "Close_" + Name(type); }

// The match is exact, including case. The number that Name prints for an unnamed value is not
// parsed back.
std::optional<E_UIPageType> UIPageTypes::Parse(std::string_view name) {
    for (const Named& n : kNamed)
        if (name == n.name) return n.type;
    return std::nullopt;
}

const std::vector<E_UIPageType>& UIPageTypes::All() {
    static const std::vector<E_UIPageType> all = [] {
        std::vector<E_UIPageType> v;
        for (const Named& n : kNamed) v.push_back(n.type);
        return v;
    }();
    return all;
}
