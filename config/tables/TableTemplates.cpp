/*
 * Renders keys for messages: the integer 7 as bare 7, the string 7 in double quotes.
 */
#include "config/tables/TableTemplates.h"

namespace cfg::tbl {

std::string KeyToText(int32_t v) { return std::to_string(v); }
std::string KeyToText(const std::string& v) { return "\"" + v + "\""; }

}  // namespace cfg::tbl
