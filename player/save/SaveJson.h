// The text form of the save documents, written and read by hand so the
// stored text is exactly the documented one:
//  - an object per record, compact, members in declaration order (fields,
//    then properties), every member written, null written as null;
//  - int and long as integers, float as the shortest text that reads back to
//    the same value with ".0" on whole numbers, bool as true/false;
//  - enumerations as their number, enumeration keys of maps by member name;
//  - dates as yyyy-MM-ddTHH:mm:ss[.fffffff][Z|+hh:mm];
//  - lists as arrays, sorted maps in key order, dictionaries in insertion order.
//
// A record describes its members once, in a static template
//     template <class S, class V> static void Members(S& self, V& v)
// calling v.Field(name, member), v.ReadOnly(name, value) (a property without
// setter: written, ignored on reading) and v.Property(name, value, self,
// &Record::Setter) (written; read back through the setter).
//
// Reading starts from the constructed record and sets each member found in
// the text: a missing member keeps its constructor value, an unknown member
// is ignored, a member stored as null keeps the record's default, lists are
// appended to and dictionaries set into. Text that is not JSON, a top level
// that is not an object, or a value of the wrong kind throws SaveFormatError
// naming the document and the member path.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/DateTime.h"

// A text member that may be null (C# string semantics).
using NullableString = std::optional<std::string>;

// A dictionary that enumerates in insertion order, as the stored text keeps
// it. Lookups are hashed; removal keeps the order of the others.
template <class K, class V>
class SaveDict {
public:
    using value_type = std::pair<K, V>;

    V* Find(const K& key) {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_items[it->second].second;
    }
    const V* Find(const K& key) const {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_items[it->second].second;
    }
    bool ContainsKey(const K& key) const { return m_index.count(key) != 0; }
    // Adds a new key at the end or replaces the value of an existing one.
    V& Set(const K& key, V value) {
        if (V* v = Find(key)) return *v = std::move(value);
        m_index.emplace(key, m_items.size());
        m_items.emplace_back(key, std::move(value));
        return m_items.back().second;
    }
    // Adds only when absent; false when the key is already there.
    bool TryAdd(const K& key, V value) {
        if (ContainsKey(key)) return false;
        Set(key, std::move(value));
        return true;
    }
    V& operator[](const K& key) {
        if (V* v = Find(key)) return *v;
        return Set(key, V{});
    }
    bool Remove(const K& key) {
        auto it = m_index.find(key);
        if (it == m_index.end()) return false;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(it->second));
        m_index.clear();
        for (size_t i = 0; i < m_items.size(); ++i) m_index.emplace(m_items[i].first, i);
        return true;
    }
    void Clear() {
        m_items.clear();
        m_index.clear();
    }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    bool operator==(const SaveDict& o) const { return m_items == o.m_items; }

private:
    std::vector<value_type> m_items;
    std::unordered_map<K, size_t> m_index;
};

// An enumeration used as a dictionary key stored by member name.
template <class E>
struct SaveEnumNames;  // specialise: static constexpr std::pair<E, const char*> kNames[]

// A stored text that cannot be read as its record.
class SaveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace savejson {

// The text a writer builds: grown by doubling and written through a plain
// pointer, so each of a document's thousands of small pieces costs a store or
// a short copy rather than a call into std::string.
class TextBuffer {
public:
    explicit TextBuffer(size_t capacity) { m_text.resize(capacity < 64 ? 64 : capacity); }
    // Goes on after the text already in `start`.
    TextBuffer(std::string&& start, size_t more) : m_len(start.size()) {
        m_text = std::move(start);
        m_text.resize(m_len + (more < 64 ? 64 : more));
    }
    TextBuffer& operator+=(char c) {
        if (m_len == m_text.size()) Grow(1);
        m_text[m_len++] = c;
        return *this;
    }
    TextBuffer& operator+=(std::string_view piece) {
        if (piece.size() > m_text.size() - m_len) Grow(piece.size());
        std::memcpy(m_text.data() + m_len, piece.data(), piece.size());
        m_len += piece.size();
        return *this;
    }
    // Room for `n` more bytes, written from the pointer returned; Commit then
    // takes the text up to where the writing stopped.
    char* Reserve(size_t n) {
        if (n > m_text.size() - m_len) Grow(n);
        return m_text.data() + m_len;
    }
    void Commit(const char* end) { m_len = static_cast<size_t>(end - m_text.data()); }
    size_t size() const { return m_len; }
    // The text; the buffer is empty afterwards.
    std::string Take() {
        m_text.resize(m_len);
        m_len = 0;
        return std::move(m_text);
    }

private:
    void Grow(size_t n) { m_text.resize(std::max(m_text.size() * 2, m_len + n)); }
    std::string m_text;
    size_t m_len = 0;
};

// Appends the shortest round-trip text of a float (".0" on whole numbers;
// non-finite values as the strings "NaN", "Infinity", "-Infinity").
void AppendFloat(std::string& out, float v);
void AppendFloat(TextBuffer& out, float v);
// Appends a JSON string; invalid UTF-8 becomes U+FFFD so the text stays JSON.
void AppendString(std::string& out, std::string_view s);
void AppendString(TextBuffer& out, std::string_view s);
void AppendDate(std::string& out, const Quarn::DateTime& d);
void AppendDate(TextBuffer& out, const Quarn::DateTime& d);
// Parses the stored date forms; throws SaveFormatError (message without path).
Quarn::DateTime ParseDate(std::string_view s);

}  // namespace savejson

// ---------------------------------------------------------------- writing

class SaveJsonWriter {
public:
    savejson::TextBuffer& out;
    explicit SaveJsonWriter(savejson::TextBuffer& o) : out(o) {}

    void Value(int32_t v) { AppendInt(v); }
    void Value(int64_t v) { AppendInt(v); }
    void Value(float v) { savejson::AppendFloat(out, v); }
    void Value(bool v) { out += v ? "true" : "false"; }
    void Value(const std::string& s) { savejson::AppendString(out, s); }
    void Value(const NullableString& s) {
        if (s) savejson::AppendString(out, *s);
        else out += "null";
    }
    void Value(const Quarn::DateTime& d) { savejson::AppendDate(out, d); }
    template <class E>
        requires std::is_enum_v<E>
    void Value(E e) {
        AppendInt(static_cast<int64_t>(e));
    }
    template <class T>
    void Value(const std::optional<T>& v) {
        if (v) Value(*v);
        else out += "null";
    }
    template <class T>
    void Value(const std::vector<T>& list) {
        out += '[';
        bool first = true;
        for (const T& e : list) {
            if (!first) out += ',';
            first = false;
            Value(e);
        }
        out += ']';
    }
    template <class K, class V>
    void Value(const std::map<K, V>& m) {
        WriteMap(m);
    }
    template <class K, class V>
    void Value(const SaveDict<K, V>& m) {
        WriteMap(m);
    }
    template <class R>
        requires requires(const R& r, SaveJsonWriter& w) { R::Members(r, w); }
    void Value(const R& record) {
        out += '{';
        bool saved = m_first;
        m_first = true;
        R::Members(record, *this);
        m_first = saved;
        out += '}';
    }

    // Member callbacks; the names are the records' literals (their length
    // known here, no scan).
    template <size_t N, class T>
    void Field(const char (&name)[N], const T& v) {
        Name(name);
        Value(v);
    }
    template <size_t N, class T>
    void ReadOnly(const char (&name)[N], const T& v) {
        Field(name, v);
    }
    template <size_t N, class T, class Obj, class Setter>
    void Property(const char (&name)[N], const T& v, Obj&, Setter) {
        Field(name, v);
    }

private:
    template <class I>
    void AppendInt(I v) {
        constexpr size_t kMaxDigits = 24;
        char* at = out.Reserve(kMaxDigits);
        out.Commit(std::to_chars(at, at + kMaxDigits, v).ptr);
    }
    // Member names are the records' own identifiers, plain ASCII that needs
    // no escaping: written as they are.
    template <size_t N>
    void Name(const char (&name)[N]) {
        char* at = out.Reserve(N + 3);
        if (!m_first) *at++ = ',';
        m_first = false;
        *at++ = '"';
        std::memcpy(at, name, N - 1);
        at += N - 1;
        *at++ = '"';
        *at++ = ':';
        out.Commit(at);
    }
    template <class K>
    void Key(const K& k) {
        if constexpr (std::is_same_v<K, std::string>) {
            savejson::AppendString(out, k);
        } else if constexpr (std::is_enum_v<K>) {
            for (const auto& [value, text] : SaveEnumNames<K>::kNames)
                if (value == k) {
                    savejson::AppendString(out, text);
                    return;
                }
            out += '"';
            AppendInt(static_cast<int64_t>(k));
            out += '"';
        } else {
            out += '"';
            AppendInt(static_cast<int64_t>(k));
            out += '"';
        }
    }
    template <class M>
    void WriteMap(const M& m) {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : m) {
            if (!first) out += ',';
            first = false;
            Key(k);
            out += ':';
            Value(v);
        }
        out += '}';
    }

    bool m_first = true;
};

// ---------------------------------------------------------------- reading

class SaveJsonReader {
public:
    using Json = nlohmann::ordered_json;

    explicit SaveJsonReader(std::string document) : m_document(std::move(document)) {}

    void Read(const Json& j, int32_t& v) { v = static_cast<int32_t>(ReadInteger(j, INT32_MIN, INT32_MAX)); }
    void Read(const Json& j, int64_t& v) { v = ReadInteger(j, INT64_MIN, INT64_MAX); }
    void Read(const Json& j, float& v);
    void Read(const Json& j, bool& v) {
        if (!j.is_boolean()) Fail("expected true or false", j);
        v = j.get<bool>();
    }
    void Read(const Json& j, std::string& v) {
        if (!j.is_string()) Fail("expected a string", j);
        v = j.get_ref<const std::string&>();
    }
    void Read(const Json& j, NullableString& v) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        std::string s;
        Read(j, s);
        v = std::move(s);
    }
    void Read(const Json& j, Quarn::DateTime& v);
    template <class E>
        requires std::is_enum_v<E>
    void Read(const Json& j, E& e) {
        e = static_cast<E>(ReadInteger(j, INT32_MIN, INT32_MAX));
    }
    template <class T>
    void Read(const Json& j, std::optional<T>& v) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        T t{};
        Read(j, t);
        v = std::move(t);
    }
    template <class T>
    void Read(const Json& j, std::vector<T>& list) {
        const Json* arr = &j;
        // A list written with a type marker: {"$type": ..., "$values": [...]}.
        if (j.is_object()) {
            auto it = j.find("$values");
            if (it != j.end()) arr = &*it;
        }
        if (!arr->is_array()) Fail("expected an array", j);
        size_t i = 0;
        for (const Json& e : *arr) {
            PathPush("[" + std::to_string(i++) + "]");
            T item{};
            if (!e.is_null()) Read(e, item);
            list.push_back(std::move(item));
            PathPop();
        }
    }
    template <class K, class V>
    void Read(const Json& j, std::map<K, V>& m) {
        ReadMap<K, V>(j, [&](K k, V v) { m[std::move(k)] = std::move(v); });
    }
    template <class K, class V>
    void Read(const Json& j, SaveDict<K, V>& m) {
        ReadMap<K, V>(j, [&](K k, V v) { m.Set(k, std::move(v)); });
    }
    template <class R>
        requires requires(R& r, SaveJsonReader& rd) { R::Members(r, rd); }
    void Read(const Json& j, R& record) {
        if (!j.is_object()) Fail("expected an object", j);
        const Json* saved = m_object;
        m_object = &j;
        R::Members(record, *this);
        m_object = saved;
    }

    // Member callbacks.
    template <class T>
    void Field(const char* name, T& member) {
        const Json* j = Member(name);
        if (j == nullptr || j->is_null()) return;  // missing or null: the record's default
        PathPush(name);
        Read(*j, member);
        PathPop();
    }
    template <class T>
    void ReadOnly(const char*, const T&) {}
    template <class T, class Obj, class Setter>
    void Property(const char* name, const T& current, Obj& obj, Setter setter) {
        const Json* j = Member(name);
        if (j == nullptr || j->is_null()) return;
        PathPush(name);
        T value = current;
        Read(*j, value);
        (obj.*setter)(value);
        PathPop();
    }

    [[noreturn]] void Fail(const std::string& what, const Json& found) const;
    [[noreturn]] void Fail(const std::string& what) const;

private:
    const Json* Member(const char* name) const {
        auto it = m_object->find(name);
        return it == m_object->end() ? nullptr : &*it;
    }
    int64_t ReadInteger(const Json& j, int64_t min, int64_t max);
    template <class K>
    K ReadKey(const std::string& text) {
        if constexpr (std::is_same_v<K, std::string>) {
            return text;
        } else if constexpr (std::is_enum_v<K>) {
            for (const auto& [value, name] : SaveEnumNames<K>::kNames)
                if (text == name) return value;
            return static_cast<K>(ParseIntegerKey(text, INT32_MIN, INT32_MAX));
        } else {
            return static_cast<K>(ParseIntegerKey(text, std::numeric_limits<K>::min(), std::numeric_limits<K>::max()));
        }
    }
    int64_t ParseIntegerKey(const std::string& text, int64_t min, int64_t max);
    template <class K, class V, class Put>
    void ReadMap(const Json& j, Put put) {
        if (!j.is_object()) Fail("expected an object", j);
        for (auto it = j.begin(); it != j.end(); ++it) {
            PathPush("[" + it.key() + "]");
            K k = ReadKey<K>(it.key());
            V v{};
            if (!it.value().is_null()) Read(it.value(), v);
            put(std::move(k), std::move(v));
            PathPop();
        }
    }
    void PathPush(const std::string& part) { m_path.push_back(part); }
    void PathPop() { m_path.pop_back(); }
    std::string PathText() const;

    std::string m_document;
    const Json* m_object = nullptr;
    std::vector<std::string> m_path;
};

namespace savejson {
// Parses `text` as JSON (strictly, no comments); throws SaveFormatError.
nlohmann::ordered_json Parse(std::string_view text, const std::string& document);
}  // namespace savejson

// The stored text of a record.
template <class R>
std::string WriteSaveText(const R& record) {
    // Room for the size this document had last time (and a little more), so a
    // text of tens of kilobytes is not regrown and copied several times.
    thread_local size_t sizeHint = 256;
    savejson::TextBuffer out(sizeHint);
    SaveJsonWriter w(out);
    w.Value(record);
    sizeHint = std::max<size_t>(256, out.size() + out.size() / 8);
    return out.Take();
}

// Reads a stored text into `record` (normally just constructed). Throws
// SaveFormatError naming `document` and the member.
template <class R>
void ReadSaveText(std::string_view text, R& record, const std::string& document) {
    nlohmann::ordered_json j = savejson::Parse(text, document);
    SaveJsonReader r(document);
    if (!j.is_object()) r.Fail("the document is not a JSON object", j);
    r.Read(j, record);
}
