// A process-wide store of values filed by scope and key. A scope is a
// numbered bag of typed values, created the first time something is stored
// in it and removed as a whole: every running buff has its own scope, where a
// hit files its positions for the buff's effects to read back. Each kind of
// value has its own table, so one object id may hold a float and an int at
// once. A missing scope and a missing key give the same answer.
// Main thread only (the singleton's creation alone is lock-guarded).
#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "foundation/Singleton.h"


class GlobalBlackBoard : public QuarnCommon::SingletonPlain<GlobalBlackBoard> {
public:
    class Scope {
    public:
        int ScopeId = 0;  // never set by the blackboard: the table's key is the identity

        void RegisitObject(int objectId, engine::Object* value) { ScopeData[objectId] = value; }
        void RegisitFloat(int objectId, float value) { ScopeDataFloat[objectId] = value; }
        void RegisitInt(int objectId, int value) { ScopeDataInt[objectId] = value; }
        void RegisitString(int objectId, std::string value) { ScopeDataString[objectId] = std::move(value); }
        void RegisitVector3(int objectId, engine::Vector3 value) { ScopeDataVector3[objectId] = value; }

        // The object, or null (also once it was destroyed).
        engine::Object* AccessObject(int objectId) const;
        float AccessFloat(int objectId) const;            // -1 when missing
        int AccessInt(int objectId) const;                // -1 when missing
        std::string AccessString(int objectId) const;     // empty when missing
        engine::Vector3 AccessVector3(int objectId) const;  // zero when missing

        void UnRegisitObject(int objectId) { ScopeData.erase(objectId); }
        void UnRegisitFloat(int objectId) { ScopeDataFloat.erase(objectId); }
        void UnRegisitInt(int objectId) { ScopeDataInt.erase(objectId); }
        void UnRegisitString(int objectId) { ScopeDataString.erase(objectId); }

        std::unordered_map<int, engine::WeakRef<engine::Object>> ScopeData;
        std::unordered_map<int, float> ScopeDataFloat;
        std::unordered_map<int, std::string> ScopeDataString;
        std::unordered_map<int, int> ScopeDataInt;
        std::unordered_map<int, engine::Vector3> ScopeDataVector3;
    };

    static constexpr int k_GlobalScope = 1;
    static constexpr int k_ActionScope = 2;

    void RegisitObject(int scopeId, int objectId, engine::Object* value) { Get(scopeId).RegisitObject(objectId, value); }
    void RegisitFloat(int scopeId, int objectId, float value) { Get(scopeId).RegisitFloat(objectId, value); }
    void RegisitInt(int scopeId, int objectId, int value) { Get(scopeId).RegisitInt(objectId, value); }
    void RegisitString(int scopeId, int objectId, std::string value) {
        Get(scopeId).RegisitString(objectId, std::move(value));
    }
    void RegisitVector3(int scopeId, int objectId, engine::Vector3 value) {
        Get(scopeId).RegisitVector3(objectId, value);
    }

    engine::Object* AccessObject(int scopeId, int objectId) const;
    float AccessFloat(int scopeId, int objectId) const;
    int AccessInt(int scopeId, int objectId) const;
    std::string AccessString(int scopeId, int objectId) const;
    engine::Vector3 AccessVector3(int scopeId, int objectId) const;

    void UnRegisitObject(int scopeId, int objectId);
    void UnRegisitFloat(int scopeId, int objectId);
    void UnRegisitInt(int scopeId, int objectId);
    void UnRegisitString(int scopeId, int objectId);

    void RemoveScope(int scopeId) { m_scopes.erase(scopeId); }
    bool HasScope(int scopeId) const { return m_scopes.count(scopeId) != 0; }
    const Scope* FindScope(int scopeId) const;

private:
    Scope& Get(int scopeId) { return m_scopes[scopeId]; }
    std::unordered_map<int, Scope> m_scopes;
};
