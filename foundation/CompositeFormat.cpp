/*
 * Expands templates with numbered placeholders such as {0} or {1,5:D2} from a list of string
 * arguments. FormatComposite starts an empty string and AppendComposite fills it in one pass,
 * copying plain text and resolving each placeholder. The chosen argument first gets its number
 * format, then is padded to its width. Malformed templates and indexes outside the list throw
 * FormatException.
 */
#include "foundation/CompositeFormat.h"

#include <cstdlib>

namespace Quarn {

std::string PadInt(long long value, int digits) {
    bool neg = value < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude does
    // not fit the signed type.
    unsigned long long mag = neg ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string s = std::to_string(mag);
    // The sign is not counted in digits: -5 with 3 digits gives -005. Longer numbers are never
    // cut.
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return neg ? "-" + s : s;
}

namespace {

// Applies a number format ("D2", "00") to an argument that reads as an integer;
// other formats and non-integers leave the text as it is.
std::string ApplyFormat(const std::string& arg, std::string_view fmt) {
    if (fmt.empty()) return arg;
    long long v = 0;
    auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), v);
    // The whole text must be a number; "12a" stops before the end and is returned unchanged.
    if (ec != std::errc() || p != arg.data() + arg.size()) return arg;
    if ((fmt[0] == 'D' || fmt[0] == 'd') && fmt.size() > 1) {
        return PadInt(v, std::atoi(std::string(fmt.substr(1)).c_str()));
    }
    // The number of zeros is the minimum digit count, so 7 with "000" gives 007.
    if (fmt.find_first_not_of('0') == std::string_view::npos) return PadInt(v, static_cast<int>(fmt.size()));
    return arg;
}

}  // namespace

// Appends to out as it goes, so if a later placeholder throws, the text produced before it is
// still in out.
void AppendComposite(std::string& out, std::string_view format, const std::vector<std::string>& args) {
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '{') {
            if (i + 1 < n && format[i + 1] == '{') {
                out += '{';
                i += 2;
                continue;
            }
            size_t close = format.find('}', i);
            if (close == std::string_view::npos) throw FormatException("Input string was not in a correct format.");
            std::string_view field = format.substr(i + 1, close - i - 1);
            std::string_view fmt;
            // The format is split off before the comma is searched for, so a comma inside the
            // format is not read as an alignment.
            size_t colon = field.find(':');
            if (colon != std::string_view::npos) {
                fmt = field.substr(colon + 1);
                field = field.substr(0, colon);
            }
            int align = 0;
            size_t comma = field.find(',');
            if (comma != std::string_view::npos) {
                std::string_view a = field.substr(comma + 1);
                while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
                auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), align);
                if (ec != std::errc() || p != a.data() + a.size()) throw FormatException("Input string was not in a correct format.");
                field = field.substr(0, comma);
            }
            while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
            int index = -1;
            auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), index);
            // An empty field, as in {}, is an error, and so are trailing characters after the
            // index.
            if (field.empty() || ec != std::errc() || p != field.data() + field.size()) {
                throw FormatException("Input string was not in a correct format.");
            }
            if (index < 0 || static_cast<size_t>(index) >= args.size()) {
                throw FormatException(
                    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
            }
            std::string text = ApplyFormat(args[static_cast<size_t>(index)], fmt);
            int width = std::abs(align);
            // Width is counted in bytes, so a multi-byte UTF-8 character takes up more than one.
            // Text that is already wide enough is not cut.
            if (static_cast<int>(text.size()) < width) {
                std::string pad(static_cast<size_t>(width) - text.size(), ' ');
                // A positive width aligns right and a negative one left: 42 gets three spaces
                // before it for 5 and after it for -5.
                text = align > 0 ? pad + text : text + pad;
            }
            out += text;
            i = close + 1;
        } else if (c == '}') {
            // A literal closing brace must be doubled; a single one outside a placeholder throws.
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            throw FormatException("Input string was not in a correct format.");
        } else {
            out += c;
            ++i;
        }
    }
}

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    AppendComposite(out, format, args);
    return out;
}

}  // namespace Quarn
