// The developer console's command table: each row is a control of the
// command panel (its name), the fields it reads (label, kind, default) and
// the action that acts on the running game through the game's own doors
// (events, the ledger, the save documents, the world, the page manager,
// the battle systems). The panel draws the rows; tests run the actions
// headless with field texts of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Quarn::GM {

class GMRuntime;

enum class GMFieldKind { Int, Float, Text };

struct GMFieldSpec {
    std::string label;
    GMFieldKind kind = GMFieldKind::Int;
    std::string defaultValue;
};

// The field texts of one run of a command, read by kind. Integer fields take
// up to kMaxIntChars characters; a text that is no number in range reads as
// nothing.
class GMArgs {
public:
    static constexpr size_t kMaxIntChars = 1000;
    explicit GMArgs(std::vector<std::string> values) : m_values(std::move(values)) {}
    std::optional<int> Int(size_t i) const;
    std::optional<float> Float(size_t i) const;
    const std::string& Text(size_t i) const;
    size_t size() const { return m_values.size(); }

private:
    std::vector<std::string> m_values;
};

struct GMCommandSpec {
    std::string name;
    std::vector<GMFieldSpec> fields;
    std::function<void(GMRuntime& gm, const GMArgs& args)> action;
    // Runs whenever a field changes instead of from a button ("Game Speed").
    bool onChange = false;
};

// The table in panel order.
const std::vector<GMCommandSpec>& GMCommandTable();
// The row of that name, or null.
const GMCommandSpec* FindGMCommand(const std::string& name);
// Runs the row with the given field texts (missing ones take their
// defaults). False when there is no such row.
bool RunGMCommand(GMRuntime& gm, const std::string& name, std::vector<std::string> values = {});

// Every non-ASCII character the console prints (for its font).
std::string GMGlyphText();

}  // namespace Quarn::GM
