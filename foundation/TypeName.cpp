/*
 * Turns compiler type names into readable ones, falling back to the raw name when demangling
 * fails.
 */
#include "foundation/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Quarn {

std::string DemangleTypeName(const std::type_info& type) {
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && text) ? text : type.name();
    std::free(text);
    return out;
}

std::string SimpleTypeName(const std::string& qualified) {
    // Drop template arguments, then every enclosing scope ("::" or ".").
    std::string base;
    int depth = 0;
    for (char c : qualified) {
        // Counting before the append and uncounting after it drops both brackets: "A<x::y>::B"
        // becomes "A::B", then "B".
        if (c == '<') ++depth;
        if (depth == 0) base += c;
        if (c == '>') --depth;
    }
    size_t cut = base.rfind("::");
    if (cut != std::string::npos) base = base.substr(cut + 2);
    cut = base.rfind('.');
    if (cut != std::string::npos) base = base.substr(cut + 1);
    return base;
}

}  // namespace Quarn
