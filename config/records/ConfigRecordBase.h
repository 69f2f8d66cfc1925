#pragma once
// Common base of every configuration record, and the record type id.
#include <cstdint>
#include <string>
#include <string_view>

namespace cfg {

class Tables;

// Type id of a record class: the 32-bit string hash (h = 31 * h + c over the
// UTF-16 units, wrapping) of the class name relative to namespace cfg.
constexpr int32_t TypeIdOf(std::string_view name) {
    uint32_t h = 0;
    for (char c : name) h = 31u * h + static_cast<unsigned char>(c);
    return static_cast<int32_t>(h);
}

class ConfigRecordBase {
public:
    virtual ~ConfigRecordBase() = default;
    virtual std::string ToString() const = 0;
    virtual int32_t GetTypeId() const = 0;
};

}  // namespace cfg
