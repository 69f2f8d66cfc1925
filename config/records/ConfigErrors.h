#pragma once
// Errors of the configuration loader. Every error that comes from a file
// names where it happened: the file, the row (counted from 1 in the text) and
// the field (JSON key path inside the row), as far as they are known.
#include <stdexcept>
#include <string>

namespace cfg {

class ConfigError : public std::runtime_error {
public:
    // `message` is the error's own text, without the location.
    explicit ConfigError(std::string message, std::string field = {});

    const std::string& Message() const noexcept { return m_message; }
    const std::string& File() const noexcept { return m_file; }
    // The row's index in the file's array (-1: not inside a row); the text
    // counts rows from 1, as a reader counts lines.
    int Row() const noexcept { return m_row; }
    const std::string& Field() const noexcept { return m_field; }
    const std::string& Detail() const noexcept { return m_detail; }

    // Full text: "<file>: row <n>, field <path>: <what went wrong>".
    const char* what() const noexcept override { return m_what.c_str(); }

    // Locations are added while the error travels outwards.
    void PrependField(const std::string& outer);  // "rewards" + "[2].id"
    void SetRow(int row);
    void SetFile(const std::string& file);
    void SetDetail(std::string detail);

private:
    void Rebuild();
    std::string m_message;
    std::string m_detail;
    std::string m_file;
    int m_row = -1;
    std::string m_field;
    std::string m_what;
};

// A value that does not match its schema: a row that is no object, a missing
// key, a value of the wrong JSON kind, a number that does not fit its field,
// a one-row table without exactly one row. `Message()` is empty except for
// the one-row check ("table mode=one, but size != 1"); `Detail()` says what
// was found.
class SerializationException : public ConfigError {
public:
    SerializationException() : ConfigError({}) {}
    explicit SerializationException(std::string message) : ConfigError(std::move(message)) {}
    static SerializationException WithDetail(std::string detail) {
        SerializationException e;
        e.SetDetail(std::move(detail));
        return e;
    }
};

// A key repeated where keys must be unique: a table key or index, a
// dictionary key, or a member name repeated inside one JSON object.
class DuplicateKeyException : public ConfigError {
public:
    explicit DuplicateKeyException(std::string message, std::string field = {})
        : ConfigError(std::move(message), std::move(field)) {}
};

// Text that is not JSON at all. `Message()` holds the parser's text.
class JsonParseException : public ConfigError {
public:
    explicit JsonParseException(std::string message) : ConfigError(std::move(message)) {}
};

// `Get` or the indexer of a map table asked for a key the table lacks.
class KeyNotFoundException : public std::out_of_range {
public:
    explicit KeyNotFoundException(const std::string& what) : std::out_of_range(what) {}
};

}  // namespace cfg
