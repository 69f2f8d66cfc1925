// The designer list assets: one per kind of designer asset that the game
// needs by key, each loaded by address once during start-up (the buff
// behaviours, the emitter patterns). SoCfgList<> is the base of every list;
// SoCfgList<T> holds its entries in order. Each concrete list names the
// authoring tool's menu entry that creates it and its default file name.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/Asset.h"

template <class T = void>
class SoCfgList;

template <>
class SoCfgList<void> : public engine::Asset {
public:
    ~SoCfgList() override = default;
    virtual const char* MenuEntry() const = 0;
    virtual const char* FileName() const = 0;
};

template <class T>
class SoCfgList : public SoCfgList<void> {
public:
    std::vector<std::shared_ptr<const T>> list;
};
