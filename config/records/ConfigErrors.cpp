/*
 * Collects an error's message, detail and location piece by piece and keeps the finished text in
 * m_what. what() only hands out that stored string, so each member function that changes a part
 * ends with Rebuild; a change without it would leave the text stale.
 */
#include "config/records/ConfigErrors.h"

namespace cfg {

ConfigError::ConfigError(std::string message, std::string field)
    : std::runtime_error(std::string()), m_message(std::move(message)), m_field(std::move(field)) {
    Rebuild();
}

// Builds the path from the inside out: "id" with "[2]" gives "[2].id", since a name needs a dot,
// and "rewards" then gives "rewards[2].id", since an index needs none.
void ConfigError::PrependField(const std::string& outer) {
    if (m_field.empty() || m_field.front() == '[')
        m_field = outer + m_field;
    else
        m_field = outer + "." + m_field;
    Rebuild();
}

void ConfigError::SetRow(int row) {
    m_row = row;
    Rebuild();
}

void ConfigError::SetFile(const std::string& file) {
    m_file = file;
    Rebuild();
}

void ConfigError::SetDetail(std::string detail) {
    m_detail = std::move(detail);
    Rebuild();
}

// Parts not yet known are left out. File "a.json", row index 4, field "id" and detail "missing
// key" with no message give: a.json: row 5, field "id": missing key. A detail goes in parentheses
// only when it follows a message.
void ConfigError::Rebuild() {
    std::string where;
    if (!m_file.empty()) where += m_file;
    if (m_row >= 0) {
        if (!where.empty()) where += ": ";
        where += "row " + std::to_string(m_row + 1);  // counted from 1, as lines are
    }
    if (!m_field.empty()) {
        if (!where.empty()) where += ", ";
        where += "field \"" + m_field + "\"";
    }
    std::string text = m_message;
    if (!m_detail.empty()) text += text.empty() ? m_detail : " (" + m_detail + ")";
    if (text.empty()) text = "schema mismatch";
    m_what = where.empty() ? text : where + ": " + text;
}

}  // namespace cfg
