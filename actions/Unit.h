// The action owner: what the action player plays for. Its actor is the key of
// every per-unit state kept in the shared action records, and what event data
// acts on. The battle's unit component supplies a concrete owner carrying the
// battle unit; the player disposes it.
#pragma once

#include <string>

#include "actions/ActionFramework.h"
#include "actions/ActionTypes.h"

class Actor;

namespace Tessary::ActionEngine {

class Unit : public XObject {
public:
    EUnitType UnitType = EUnitType::EUT_None;
    std::string ModelName;
    bool IsDead = false;
    bool IsDeleted = false;

    virtual void InitProperty(int resID) {}
    // The actor that plays (null once the owner has let it go).
    virtual ::Actor* GetActor() const = 0;

protected:
    // Marks the owner dead and deleted; subclasses drop their references in
    // OnOwnerDispose.
    void OnDispose() final {
        IsDead = true;
        IsDeleted = true;
        OnOwnerDispose();
    }
    virtual void OnOwnerDispose() {}
};

}  // namespace Tessary::ActionEngine
