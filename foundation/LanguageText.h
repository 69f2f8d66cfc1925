// Texts by language key for the foundation library's own texts (the day,
// hour, minute and second words of countdowns).
//
// A door: the framework's localisation (LanguageUtil, when its language is
// set) installs the lookup; tests may install their own. Without one a key
// reads as itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Quarn {

class LanguageText {
public:
    using Lookup = std::function<std::string(std::string_view key)>;
    static std::string Get(std::string_view key);
    // Main thread only; an empty lookup restores the default.
    static void SetLookup(Lookup lookup);
};

}  // namespace Quarn
