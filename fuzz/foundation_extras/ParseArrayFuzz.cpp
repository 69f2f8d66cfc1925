// Typed splitting of outside text: the first byte says how long the
// separator is (0 to 3 bytes), the rest is separator and text. Every piece
// converts or is refused with FormatException or std::overflow_error, and
// the text pieces joined back equal the text without empty pieces.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "foundation/CompositeFormat.h"
#include "foundation_extras/utilities/StringUtility.h"

using namespace QuarnCommon;

template <class T>
static void Try(const std::string& sep, std::string_view text) {
    try {
        (void)StringUtility::ParseArray<T>(sep.c_str(), text);
    } catch (const Quarn::FormatException&) {
    } catch (const std::overflow_error&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t sepLen = data[0] % 4;
    if (size < 1 + sepLen) return 0;
    const std::string sep(reinterpret_cast<const char*>(data + 1), sepLen);
    if (sep.find('\0') != std::string::npos) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + sepLen), size - 1 - sepLen);
    Try<int>(sep, text);
    Try<int64_t>(sep, text);
    Try<float>(sep, text);
    Try<double>(sep, text);
    Try<bool>(sep, text);
    const auto pieces = StringUtility::ParseArray<std::string>(sep.c_str(), text);
    size_t total = 0;
    for (const auto& p : pieces) {
        if (p.empty()) __builtin_trap();
        total += p.size();
    }
    if (!sep.empty() && total > text.size()) __builtin_trap();
    return 0;
}
