// Tagged values holding one of a boolean, a 32-bit integer, a 32-bit float
// or a text: object unions behind kind interfaces whose defaults answer
// false, 0, 0.0 or "" for the other kinds (no conversion between kinds), two
// compact value unions, and a keyed bag of attributes.
//
// C++ keeps a text apart from numeric bytes, so the value unions differ from
// a shared memory slot only where that would read a reference as a number:
// BaseValueUnionT's numeric bytes read 0 after a text was written, and its
// text is dropped by a numeric write. A "no text" is the empty text.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/CompositeFormat.h"
#include "foundation/SimplePool.h"
#include "foundation_extras/collections/CollectionErrors.h"

namespace Quarn {

enum class TypeCode : int32_t { Empty = 0, Boolean = 3, Int32 = 9, Single = 13, String = 18 };

class IUnionBase {
public:
    virtual ~IUnionBase() = default;
    virtual TypeCode ValueType() const = 0;
};
class IUnionBool : public virtual IUnionBase {
public:
    virtual bool IsBool() const { return ValueType() == TypeCode::Boolean; }
    virtual bool BoolValue() const { return false; }
    virtual void BoolValue(bool) {}
};
class IUnionInt : public virtual IUnionBase {
public:
    virtual bool IsInt() const { return ValueType() == TypeCode::Int32; }
    virtual int32_t IntValue() const { return 0; }
    virtual void IntValue(int32_t) {}
};
class IUnionFloat : public virtual IUnionBase {
public:
    virtual bool IsFloat() const { return ValueType() == TypeCode::Single; }
    virtual float FloatValue() const { return 0.0f; }
    virtual void FloatValue(float) {}
};
class IUnionString : public virtual IUnionBase {
public:
    virtual bool IsString() const { return ValueType() == TypeCode::String; }
    virtual std::string StringValue() const { return ""; }
    virtual void StringValue(std::string) {}
};
class IUnion : public IUnionBool, public IUnionInt, public IUnionFloat, public IUnionString {};

template <class T>
class Union : public IUnion, public IOnRelease {
public:
    T value{};
    explicit Union(T v = T{}) : value(std::move(v)) {}
    virtual std::string ToString() const { return Quarn::ToText(value); }
    // A pooled union starts clean.
    void OnRelease() override { value = T{}; }
};

class BoolUnion : public Union<bool> {
public:
    using Union::Union;
    TypeCode ValueType() const override { return TypeCode::Boolean; }
    using IUnionBool::BoolValue;
    bool BoolValue() const override { return value; }
    void BoolValue(bool v) override { value = v; }
};
class IntUnion : public Union<int32_t> {
public:
    using Union::Union;
    TypeCode ValueType() const override { return TypeCode::Int32; }
    int32_t IntValue() const override { return value; }
    void IntValue(int32_t v) override { value = v; }
};
class FloatUnion : public Union<float> {
public:
    using Union::Union;
    TypeCode ValueType() const override { return TypeCode::Single; }
    float FloatValue() const override { return value; }
    void FloatValue(float v) override { value = v; }
};
class StringUnion : public Union<std::string> {
public:
    using Union::Union;
    TypeCode ValueType() const override { return TypeCode::String; }
    std::string StringValue() const override { return value; }
    void StringValue(std::string v) override { value = std::move(v); }
};

namespace detail {
// Four bytes read as a bool (lowest byte), an int or a float.
struct NumericSlot {
    unsigned char bytes[4] = {0, 0, 0, 0};
    bool Bool() const { return bytes[0] != 0; }
    void Bool(bool v) { bytes[0] = v ? 1 : 0; }
    int32_t Int() const {
        int32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    void Int(int32_t v) { std::memcpy(bytes, &v, 4); }
    float Float() const {
        float v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    void Float(float v) { std::memcpy(bytes, &v, 4); }
};
}  // namespace detail

// All four kinds share one slot: reading another kind than the one written
// last reinterprets the numeric bytes; the text reads only while it is the kind.
struct BaseValueUnionT {
    TypeCode ValueType() const { return valueType; }
    void ValueType(TypeCode code) {
        if (code != valueType) valueType = code;
    }
    bool IsBool() const { return valueType == TypeCode::Boolean; }
    bool IsInt() const { return valueType == TypeCode::Int32; }
    bool IsFloat() const { return valueType == TypeCode::Single; }
    bool IsString() const { return valueType == TypeCode::String; }
    bool BoolValue() const { return slot.Bool(); }
    void BoolValue(bool v) {
        valueType = TypeCode::Boolean;
        s.clear();
        slot.Bool(v);
    }
    int32_t IntValue() const { return slot.Int(); }
    void IntValue(int32_t v) {
        valueType = TypeCode::Int32;
        s.clear();
        slot.Int(v);
    }
    float FloatValue() const { return slot.Float(); }
    void FloatValue(float v) {
        valueType = TypeCode::Single;
        s.clear();
        slot.Float(v);
    }
    std::string StringValue() const { return valueType == TypeCode::String ? s : std::string(); }
    void StringValue(std::string v) {
        valueType = TypeCode::String;
        slot = {};
        s = std::move(v);
    }

private:
    detail::NumericSlot slot;
    std::string s;
    TypeCode valueType = TypeCode::Empty;
};

// The numeric kinds share one slot; the text has its own.
struct OffestUnion {
    TypeCode ValueType() const { return valueType; }
    void ValueType(TypeCode code) {
        if (code == valueType) return;
        valueType = code;
        if (code == TypeCode::String) s.clear();
    }
    bool IsBool() const { return valueType == TypeCode::Boolean; }
    bool IsInt() const { return valueType == TypeCode::Int32; }
    bool IsFloat() const { return valueType == TypeCode::Single; }
    bool IsString() const { return valueType == TypeCode::String; }
    bool BoolValue() const { return slot.Bool(); }
    void BoolValue(bool v) {
        valueType = TypeCode::Boolean;
        slot.Bool(v);
    }
    int32_t IntValue() const { return slot.Int(); }
    void IntValue(int32_t v) {
        valueType = TypeCode::Int32;
        slot.Int(v);
    }
    float FloatValue() const { return slot.Float(); }
    void FloatValue(float v) {
        valueType = TypeCode::Single;
        slot.Float(v);
    }
    std::string StringValue() const { return valueType == TypeCode::String ? s : std::string(); }
    void StringValue(std::string v) {
        valueType = TypeCode::String;
        s = std::move(v);
    }

private:
    TypeCode valueType = TypeCode::Empty;
    detail::NumericSlot slot;
    std::string s;
};

template <class T, class Hash = std::hash<T>>
class UnionAttributeManager {
public:
    using Ptr = std::shared_ptr<IUnion>;

    int32_t GetInt(const T& key) const {
        const IUnion* u = Find(key);
        return u ? u->IntValue() : 0;
    }
    float GetFloat(const T& key) const {
        const IUnion* u = Find(key);
        return u ? u->FloatValue() : 0.0f;
    }
    std::string GetString(const T& key) const {
        const IUnion* u = Find(key);
        return u ? u->StringValue() : std::string();
    }
    Ptr GetAttribute(const T& key) const {
        auto it = attributes.find(key);
        return it == attributes.end() ? nullptr : it->second;
    }
    // The existing attribute whatever its kind, else a new one of this kind.
    Ptr GetOrCreateInt(const T& key) { return GetOrCreate<IntUnion>(key); }
    Ptr GetOrCreateFloat(const T& key) { return GetOrCreate<FloatUnion>(key); }
    Ptr GetOrCreateString(const T& key) { return GetOrCreate<StringUnion>(key); }

    // A key already present throws ArgumentException.
    void AddAttribute(const T& key, Ptr union_) {
        if (attributes.count(key)) {
            throw QuarnCommon::ArgumentException(
                "An item with the same key has already been added. Key: " + QuarnCommon::KeyToText(key), "key");
        }
        attributes.emplace(key, std::move(union_));
    }
    // Typed forms: only an absent key takes the value; a present one keeps its kind.
    void AddAttribute(const T& key, int32_t value) { attributes.try_emplace(key, std::make_shared<IntUnion>(value)); }
    void AddAttribute(const T& key, float value) { attributes.try_emplace(key, std::make_shared<FloatUnion>(value)); }
    void AddAttribute(const T& key, std::string value) {
        attributes.try_emplace(key, std::make_shared<StringUnion>(std::move(value)));
    }
    void AddAttribute(const T& key, const char* value) { AddAttribute(key, std::string(value ? value : "")); }
    void RemoveAttribute(const T& key) { attributes.erase(key); }
    void Clear() { attributes.clear(); }

private:
    const IUnion* Find(const T& key) const {
        auto it = attributes.find(key);
        return it == attributes.end() ? nullptr : it->second.get();
    }
    template <class U>
    Ptr GetOrCreate(const T& key) {
        auto [it, added] = attributes.try_emplace(key, nullptr);
        if (added) it->second = std::make_shared<U>();
        return it->second;
    }
    std::unordered_map<T, Ptr, Hash> attributes;
};

}  // namespace Quarn
