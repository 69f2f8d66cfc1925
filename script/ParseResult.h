// The expression language of the instruction scripts: every condition and
// every instruction argument is one expression over 32-bit floats: numbers,
// quoted strings, variable names, array reads ("TeachState[3]"), arithmetic,
// comparisons and the connectives "&&" and "||" (comparisons and logic give
// 1 or 0). A text is read once, when its script is compiled, into a tree of
// ParseResult values; the tree is evaluated against an owner that answers the
// variable reads (IVarManager<>), as often as needed, without re-reading text.
//
// Reading fails with a ScriptParseError whose text says what is wrong: an
// unsupported character, an unmatched or unclosed bracket, an unclosed quote,
// an empty text, an operator without an operand on one side, two operators in
// a row or an operand left over without an operator. Evaluation raises
// nothing: unknown names read 0 through the owner, a division by zero gives
// an infinite or not-a-number float.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "script/IVarManager.h"

class ScriptParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Expression;
class ParseFunction;

class ParseResult {
public:
    enum class Type : int32_t { None = 0, Bool = 10, Float = 20, String = 30, FloatVariable = 40, Expression = 50 };

    ParseResult() = default;
    explicit ParseResult(float value) : valueType(Type::Float), f(value) {}
    explicit ParseResult(bool value) : valueType(Type::Bool), f(value ? 1.0f : 0.0f) {}
    // A variable name when isVariable, else a quoted text.
    ParseResult(std::string text, bool isVariable)
        : valueType(isVariable ? Type::FloatVariable : Type::String), s(std::move(text)) {}
    explicit ParseResult(std::shared_ptr<Expression> expression);

    static const ParseResult& Empty();

    Type ValueType() const { return valueType; }
    bool IsBool() const { return valueType == Type::Bool; }
    bool IsFloat() const { return valueType == Type::Float; }
    bool IsString() const { return valueType == Type::String; }
    bool IsFloatVariable() const { return valueType == Type::FloatVariable; }
    bool IsExpression() const { return valueType == Type::Expression; }

    bool Bool() const { return f != 0.0f; }
    float Float() const { return f; }
    const std::string& String() const { return s; }
    const std::string& FloatVariable() const { return s; }
    const Expression* GetExpression() const { return exp.get(); }
    const std::string& ExpressionText() const { return s; }

    void SetBool(bool value);
    void SetFloat(float value);
    void SetString(std::string text);
    void SetFloatVariable(std::string name);
    void SetExpression(std::shared_ptr<Expression> expression);

    // Reads one expression text into a result tree; throws ScriptParseError.
    static ParseResult Parse(std::string_view code);

    // An expression is computed (operands first, then its operator); any
    // other result is returned as it is.
    static ParseResult GetFinalResult(const ParseResult& result, IVarManager<>& it);
    // The final float / bool of the computed result.
    float GetFloat(IVarManager<>& it) const;
    bool GetBool(IVarManager<>& it) const;
    // The final float / bool of this result as it stands: a variable is read
    // through the owner, a number is its value, anything else counts as 0.
    float GetFinalFloat(IVarManager<>& it) const;
    bool GetFinalBool(IVarManager<>& it) const { return GetFinalFloat(it) != 0.0f; }

private:
    Type valueType = Type::None;
    float f = 0.0f;
    std::string s;
    std::shared_ptr<const Expression> exp;
};

// An operator node: its two operands and its operator.
class Expression {
public:
    // The operator is looked up by its text (ParseFunction::GetFunction).
    Expression(std::string_view op, int32_t exPriority);

    // Each slot is filled once: a result goes only into an empty slot.
    bool TryAddLeft(const ParseResult& value);
    bool TryAddRight(const ParseResult& value);
    bool RightIsEmpty() const { return !hasRight; }

    const ParseResult& Left() const { return left; }
    const ParseResult& Right() const { return right; }
    const ParseFunction& Func() const { return *func; }
    int32_t ExPriority() const { return exPriority; }
    int32_t Priority() const;
    const std::string& Operator() const;
    std::string FuncName() const;

    // Both operands computed, then the operator applied.
    ParseResult Calc(IVarManager<>& it) const;

private:
    ParseResult left;
    ParseResult right;
    bool hasLeft = false;
    bool hasRight = false;
    const ParseFunction* func = nullptr;
    int32_t exPriority = 0;
};

// The base of the operators; one shared instance per operator text.
class ParseFunction {
public:
    virtual ~ParseFunction() = default;
    virtual const std::string& Operator() const = 0;
    virtual int32_t Priority() const = 0;
    virtual ParseResult Calc(const ParseResult& left, const ParseResult& right, IVarManager<>& it) const = 0;
    // The operator class's name ("Add", "GetFloatArray", ...).
    virtual const char* Name() const = 0;

    // The operator of that text; throws "not found operator ::: " + op.
    static const ParseFunction& GetFunction(std::string_view op);
};
