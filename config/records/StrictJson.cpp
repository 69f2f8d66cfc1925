/*
 * Turns JSON text into a node through the library's SAX interface, so that each member name can be
 * checked before its value is stored. ParseStrict drives a StrictBuilder, whose events grow one
 * tree under root while m_stack holds the containers still open. A scalar is simply inserted; a
 * container is inserted empty, then pushed so that later events fill it in place. A failing event
 * records a message and a location and returns false, which stops the parser, and ParseStrict
 * turns that record into the matching exception.
 */
#include "config/records/StrictJson.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/records/ConfigErrors.h"

namespace cfg {
namespace {

using json = nlohmann::json;

// Builds the document like the ordinary parser, but sees every member name
// before it is stored and knows where in the document it is.
class StrictBuilder : public nlohmann::json_sax<json> {
public:
    json root;
    bool failed = false;
    bool duplicate = false;
    std::string message;
    int row = -1;
    std::string field;

    bool null() override { return Put(json(nullptr)); }
    bool boolean(bool v) override { return Put(json(v)); }
    bool number_integer(number_integer_t v) override { return Put(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Put(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Put(json(v)); }
    bool string(string_t& v) override { return Put(json(std::move(v))); }
    bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }

    bool start_object(std::size_t) override { return Open(json::object()); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& k) override {
        Frame& top = m_stack.back();
        // This check has to precede the assignment in Insert, where operator[] would quietly reuse
        // the existing member.
        if (top.node->contains(k)) {
            duplicate = true;
            Locate(&k);
            message = "member \"" + k + "\" appears twice in one object";
            failed = true;
            return false;
        }
        top.key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        Locate(nullptr);
        return Fail(ex.what());
    }

private:
    struct Frame {
        json* node;
        std::string key;  // member being read, for objects
    };
    std::vector<Frame> m_stack;

    bool Fail(std::string text) {
        if (!failed) message = std::move(text);
        failed = true;
        return false;
    }

    // The row is the element index inside a top-level array; the field is the
    // path below the row (with `last` appended when given).
    void Locate(const std::string* last) {
        row = -1;
        field.clear();
        // Traced on [{"a":1},{"b":{"c":1,"c":2}}] at the second c: the outer array holds 2
        // elements and the last is open, so row is 2 - 1 = 1; the row object adds b, and last adds
        // c, giving b.c.
        for (std::size_t i = 0; i < m_stack.size(); ++i) {
            const Frame& f = m_stack[i];
            if (f.node->is_array()) {
                // index of the element being read = current size
                const std::size_t idx = f.node->size();
                const bool elementOpen = i + 1 < m_stack.size();
                // An open child was already inserted by Open and counts in the size; a scalar or a
                // refused container is not there yet, so its index is the size itself.
                const std::size_t at = elementOpen ? idx - 1 : idx;
                if (i == 0)
                    row = static_cast<int>(at);
                else
                    field += "[" + std::to_string(at) + "]";
            } else if (i + 1 < m_stack.size() || (last == nullptr && !f.key.empty())) {
                // The innermost object adds its own key only when last is null: for a repeated
                // name that key is still the previous member.
                if (!field.empty()) field += ".";
                field += f.key;
            }
        }
        if (last) {
            if (!field.empty()) field += ".";
            field += *last;
        }
    }

    json* Insert(json&& value) {
        if (m_stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Frame& top = m_stack.back();
        if (top.node->is_array()) {
            top.node->push_back(std::move(value));
            // Growing the array may move its earlier elements, but those are closed by now, so no
            // Frame points at them.
            return &top.node->back();
        }
        json& slot = (*top.node)[top.key];
        slot = std::move(value);
        return &slot;
    }

    bool Put(json&& value) {
        Insert(std::move(value));
        return true;
    }

    bool Open(json&& container) {
        // With 64 containers open the 65th is refused before insertion, so Locate names the place
        // it would have filled.
        if (static_cast<int>(m_stack.size()) >= kMaxJsonDepth) {
            Locate(nullptr);
            return Fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        json* node = Insert(std::move(container));
        m_stack.push_back(Frame{node, {}});
        return true;
    }

    bool Close() {
        m_stack.pop_back();
        return true;
    }
};

}  // namespace

nlohmann::json ParseStrict(std::string_view text, std::string_view file) {
    StrictBuilder builder;
    // The final true demands that nothing but whitespace follows the value.
    const bool ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
    // root is a member, so without std::move the return would copy the whole tree.
    if (ok && !builder.failed) return std::move(builder.root);

    if (builder.duplicate) {
        DuplicateKeyException e(builder.message);
        if (!builder.field.empty()) e.PrependField(builder.field);
        e.SetRow(builder.row);
        e.SetFile(std::string(file));
        throw e;
    }
    JsonParseException e(builder.message.empty() ? "malformed JSON" : builder.message);
    if (!builder.field.empty()) e.PrependField(builder.field);
    e.SetRow(builder.row);
    e.SetFile(std::string(file));
    throw e;
}

}  // namespace cfg
