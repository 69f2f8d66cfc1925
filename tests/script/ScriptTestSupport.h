// Small helpers of the script tests: a variable owner over plain maps and a
// readable form of compiled expressions and lines.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "script/IVarManager.h"
#include "script/ParseResult.h"
#include "script/ScriptConfig.h"

namespace scripttest {

class MapVars : public IVarManager<> {
public:
    std::map<std::string, float> floats;
    std::map<std::pair<std::string, int32_t>, float> arrays;
    std::vector<std::string> reads;  // every variable read, in order

    float GetFloat(const std::string& key) override {
        reads.push_back(key);
        auto it = floats.find(key);
        return it == floats.end() ? 0.0f : it->second;
    }
    void SetFloat(const std::string& key, float value) override { floats[key] = value; }
    float GetArrFloat(const std::string& key, int32_t index) override {
        reads.push_back(key + "[" + std::to_string(index) + "]");
        auto it = arrays.find({key, index});
        return it == arrays.end() ? 0.0f : it->second;
    }
    void SetArrFloat(const std::string& key, int32_t index, float value) override { arrays[{key, index}] = value; }
};

// "(a + (b * 2))", names bare, texts quoted, numbers as the shortest text.
inline std::string Describe(const ParseResult& r) {
    std::ostringstream out;
    switch (r.ValueType()) {
        case ParseResult::Type::None: return "<none>";
        case ParseResult::Type::Bool: return r.Bool() ? "true" : "false";
        case ParseResult::Type::Float: out << r.Float(); return out.str();
        case ParseResult::Type::String: return "\"" + r.String() + "\"";
        case ParseResult::Type::FloatVariable: return r.FloatVariable();
        case ParseResult::Type::Expression: {
            const Expression* e = r.GetExpression();
            return "(" + Describe(e->Left()) + " " + e->Operator() + " " + Describe(e->Right()) + ")";
        }
    }
    return "?";
}

// "IfNotGoTo c 3": the keyword and its arguments.
inline std::string Describe(const Instruction& line) {
    std::string s = line.Key();
    for (const ParseResult& p : line.Params()) s += " " + Describe(p);
    return s;
}

inline std::vector<std::string> Describe(const std::vector<Instruction>& lines) {
    std::vector<std::string> out;
    for (const Instruction& l : lines) out.push_back(Describe(l));
    return out;
}

}  // namespace scripttest
