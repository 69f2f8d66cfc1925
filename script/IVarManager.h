// How scripts see the game: named float variables. Every script owner answers
// reads and writes through IVarManager<>; a built-in variable is one small
// class (IFloat<>, IArrayFloat<>) registered under its name. The forms with
// an owner type (IVarManager<T>, IFloat<T>, IArrayFloat<T>) are a module's
// own variables, read for that owner, passed as the last argument.
#pragma once

#include <cstdint>
#include <string>

template <class T = void>
class IVarManager;

template <>
class IVarManager<void> {
public:
    virtual ~IVarManager() = default;
    virtual float GetFloat(const std::string& key) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual float GetArrFloat(const std::string& key, int32_t index) = 0;
    virtual void SetArrFloat(const std::string& key, int32_t index, float value) = 0;
};

template <class T>
class IVarManager {
public:
    virtual ~IVarManager() = default;
    virtual float GetFloat(const std::string& key, T* t) = 0;
    virtual void SetFloat(const std::string& key, float value, T* t) = 0;
    virtual float GetArrFloat(const std::string& key, int32_t index, T* t) = 0;
    virtual void SetArrFloat(const std::string& key, int32_t index, float value, T* t) = 0;
};

template <class T = void>
class IFloat;

// One built-in variable; writes do nothing unless the class supplies them.
template <>
class IFloat<void> {
public:
    virtual ~IFloat() = default;
    virtual float GetFloat() = 0;
    virtual void SetFloat(float) {}
};

template <class T>
class IFloat {
public:
    virtual ~IFloat() = default;
    virtual float GetFloat(T* t) = 0;
    virtual void SetFloat(float, T*) {}
};

template <class T = void>
class IArrayFloat;

// One built-in array variable; writes do nothing unless supplied.
template <>
class IArrayFloat<void> {
public:
    virtual ~IArrayFloat() = default;
    virtual float GetArrFloat(int32_t index) = 0;
    virtual void SetArrFloat(int32_t, float) {}
};

template <class T>
class IArrayFloat {
public:
    virtual ~IArrayFloat() = default;
    virtual float GetArrFloat(int32_t index, T* t) = 0;
    virtual void SetArrFloat(int32_t, float, T*) {}
};
