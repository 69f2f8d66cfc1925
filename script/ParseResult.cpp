/*
 * Turns the text of one script expression into a tree of ParseResult values and computes that tree
 * against an IVarManager<>. Reader goes through the text once and collects a flat list of operands
 * and operators, in which brackets survive only as added operator priority; Bind then links the
 * list into Expression nodes and returns the root. Each node points at a shared, stateless
 * ParseFunction from a registry built on first use. Evaluation recurses through GetFinalResult and
 * Expression::Calc and changes nothing in the tree, so one tree can be computed repeatedly.
 */
#include "script/ParseResult.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "script/ScriptMath.h"

// ---- results ------------------------------------------------------------------

ParseResult::ParseResult(std::shared_ptr<Expression> expression) { SetExpression(std::move(expression)); }

const ParseResult& ParseResult::Empty() {
    static const ParseResult empty;
    return empty;
}

// Assigning a whole new value, here and in the next three setters, also drops the text or tree
// held before, so no stale field outlives a change of type.
void ParseResult::SetBool(bool value) {
    *this = ParseResult(value);
}
void ParseResult::SetFloat(float value) {
    *this = ParseResult(value);
}
void ParseResult::SetString(std::string text) {
    *this = ParseResult(std::move(text), false);
}
void ParseResult::SetFloatVariable(std::string name) {
    *this = ParseResult(std::move(name), true);
}
// Sets the fields one by one because the expression constructor calls this method: assigning a
// ParseResult(expression) here would recurse without end.
void ParseResult::SetExpression(std::shared_ptr<Expression> expression) {
    valueType = Type::Expression;
    f = 0.0f;
    s.clear();
    exp = std::move(expression);
}

// An Expression result with a null node comes back unchanged, and GetFinalFloat then reads it as
// 0.
ParseResult ParseResult::GetFinalResult(const ParseResult& result, IVarManager<>& it) {
    if (result.IsExpression() && result.exp) return result.exp->Calc(it);
    return result;
}

float ParseResult::GetFloat(IVarManager<>& it) const {
    if (!IsExpression()) return GetFinalFloat(it);
    return GetFinalResult(*this, it).GetFinalFloat(it);
}

bool ParseResult::GetBool(IVarManager<>& it) const { return GetFloat(it) != 0.0f; }

// f stays 0 for quoted texts, empty results and expressions, so they count as 0 without a test of
// their own.
float ParseResult::GetFinalFloat(IVarManager<>& it) const {
    if (IsFloatVariable()) return it.GetFloat(s);
    return f;
}

// ---- operator nodes -------------------------------------------------------------

Expression::Expression(std::string_view op, int32_t priority)
    : func(&ParseFunction::GetFunction(op)), exPriority(priority) {}

// hasLeft is kept apart from the value because an empty ParseResult could not be told from an
// unfilled slot.
bool Expression::TryAddLeft(const ParseResult& value) {
    if (hasLeft) return false;
    left = value;
    hasLeft = true;
    return true;
}

bool Expression::TryAddRight(const ParseResult& value) {
    if (hasRight) return false;
    right = value;
    hasRight = true;
    return true;
}

// An operator's own priority is at most 10 while each bracket level adds 100, so what is inside
// brackets binds before what is outside: in "(1+2)*3" the + has 104 and the * has 5.
int32_t Expression::Priority() const { return func->Priority() + exPriority; }
const std::string& Expression::Operator() const { return func->Operator(); }
std::string Expression::FuncName() const { return func ? func->Name() : "null"; }

// Both sides are computed before the operator sees them, nested expressions included. For && and
// || this means that only the read of a plain variable on the right can be skipped, not the work
// of a subtree.
ParseResult Expression::Calc(IVarManager<>& it) const {
    ParseResult l = ParseResult::GetFinalResult(left, it);
    ParseResult r = ParseResult::GetFinalResult(right, it);
    return func->Calc(l, r, it);
}

// ---- the operators ----------------------------------------------------------------

namespace ParseFunctions {

// Each derived class gets its own instantiation and so its own static text, which lets Operator
// return a reference that stays valid after the call.
template <class Derived>
class Op : public ParseFunction {
public:
    const std::string& Operator() const override {
        static const std::string text(Derived::kOperator);
        return text;
    }
    int32_t Priority() const override { return Derived::kPriority; }
    const char* Name() const override { return Derived::kName; }
};

// Both operands' final floats, left first.
#define SCRIPT_BINARY_OP(Class, Text, Prio, Result, Expr)                                            \
    class Class : public Op<Class> {                                                                 \
    public:                                                                                          \
        static constexpr const char* kOperator = Text;                                               \
        static constexpr int32_t kPriority = Prio;                                                   \
        static constexpr const char* kName = #Class;                                                 \
        ParseResult Calc(const ParseResult& left, const ParseResult& right, IVarManager<>& it) const \
            override {                                                                               \
            const float a = left.GetFinalFloat(it);                                                  \
            const float b = right.GetFinalFloat(it);                                                 \
            return ParseResult(static_cast<Result>(Expr));                                           \
        }                                                                                            \
    };

// The third argument sets the grouping: "1+2*3>6" multiplies, adds, then compares. All comparisons
// share level 3 and run left to right on 1 or 0, so "3>2>1" becomes 1>1 and gives 0.
SCRIPT_BINARY_OP(Mul, "*", 5, float, a * b)
SCRIPT_BINARY_OP(Divide, "/", 5, float, a / b)
SCRIPT_BINARY_OP(Add, "+", 4, float, a + b)
SCRIPT_BINARY_OP(Sub, "-", 4, float, a - b)
SCRIPT_BINARY_OP(Equal, "==", 3, bool, a == b)
SCRIPT_BINARY_OP(NotEqual, "!=", 3, bool, a != b)
SCRIPT_BINARY_OP(Greater, ">", 3, bool, a > b)
SCRIPT_BINARY_OP(GreaterOrEqual, ">=", 3, bool, a >= b)
SCRIPT_BINARY_OP(Less, "<", 3, bool, a < b)
SCRIPT_BINARY_OP(LessOrEqual, "<=", 3, bool, a <= b)
#undef SCRIPT_BINARY_OP

// The array read: the left operand's name, the right operand as the index.
class GetFloatArray : public Op<GetFloatArray> {
public:
    static constexpr const char* kOperator = "[]";
    // Higher than the other operators at the same bracket depth, so "a[1]*2" reads the element
    // before multiplying.
    static constexpr int32_t kPriority = 10;
    static constexpr const char* kName = "GetFloatArray";
    // Only the name of left goes to the owner, its value is not read. A number or a computed
    // result on the left carries an empty name.
    ParseResult Calc(const ParseResult& left, const ParseResult& right, IVarManager<>& it) const override {
        const int32_t index = ScriptMath::ToInt(right.GetFinalFloat(it));
        return ParseResult(it.GetArrFloat(left.String(), index));
    }
};

// The right operand is read only when the left one does not decide.
class And : public Op<And> {
public:
    static constexpr const char* kOperator = "&&";
    static constexpr int32_t kPriority = 2;
    static constexpr const char* kName = "And";
    ParseResult Calc(const ParseResult& left, const ParseResult& right, IVarManager<>& it) const override {
        return ParseResult(left.GetFinalBool(it) && right.GetFinalBool(it));
    }
};

class Or : public Op<Or> {
public:
    static constexpr const char* kOperator = "||";
    // Equal to the priority of &&, so the two group left to right: "a || b && c" means (a || b) &&
    // c.
    static constexpr int32_t kPriority = 2;
    static constexpr const char* kName = "Or";
    ParseResult Calc(const ParseResult& left, const ParseResult& right, IVarManager<>& it) const override {
        return ParseResult(left.GetFinalBool(it) || right.GetFinalBool(it));
    }
};

}  // namespace ParseFunctions

// Expression keeps a bare pointer to the returned operator, which holds because the registry is a
// function static whose entries stay in place once built. std::less<> lets find take the
// string_view without building a string.
const ParseFunction& ParseFunction::GetFunction(std::string_view op) {
    using namespace ParseFunctions;
    // Built once: one instance of every operator class.
    static const std::map<std::string, std::unique_ptr<ParseFunction>, std::less<>> registry = [] {
        std::map<std::string, std::unique_ptr<ParseFunction>, std::less<>> m;
        // emplace keeps the first entry of a key, so a second class with the same operator text
        // would be dropped silently.
        auto add = [&m](std::unique_ptr<ParseFunction> f) {
            const std::string key = f->Operator();
            m.emplace(key, std::move(f));
        };
        add(std::make_unique<GetFloatArray>());
        add(std::make_unique<Mul>());
        add(std::make_unique<Divide>());
        add(std::make_unique<Add>());
        add(std::make_unique<Sub>());
        add(std::make_unique<Equal>());
        add(std::make_unique<NotEqual>());
        add(std::make_unique<Greater>());
        add(std::make_unique<GreaterOrEqual>());
        add(std::make_unique<Less>());
        add(std::make_unique<LessOrEqual>());
        add(std::make_unique<And>());
        add(std::make_unique<Or>());
        return m;
    }();
    auto it = registry.find(op);
    if (it == registry.end()) throw ScriptParseError("not found operator ::: " + std::string(op));
    return *it->second;
}

// ---- reading ------------------------------------------------------------------------

namespace {

// Longer expressions are refused: evaluation and destruction recurse once per
// operator, and no script line comes near this.
constexpr size_t kMaxOperators = 256;

// '-' is not among them, so a minus outside quotes ends the token before it; Step puts a leading
// sign into the token itself.
bool IsTokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '\\' || c == '^' || c == '`';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: an optional leading sign, digits with at most one '.',
// at least one digit, then optionally 'e' or 'E' and digits.
bool LooksLikeNumber(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    bool digits = false;
    bool dot = false;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (IsDigit(t[i])) digits = true;
        else if (t[i] == '.' && !dot) dot = true;
        else return false;
    }
    // Texts such as "." or "e5" stop here, and EndToken then takes them as variable names.
    if (!digits) return false;
    if (i == t.size()) return true;
    ++i;  // the exponent mark
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!IsDigit(t[i])) return false;
    return true;
}

// The whole (UTF-8) character at i, for messages.
std::string CharAt(std::string_view code, size_t i) {
    const auto b = static_cast<unsigned char>(code[i]);
    size_t len = 1;
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    // Keeps a character cut off by the end of the text from being read past it.
    len = std::min(len, code.size() - i);
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(code[i + k]) & 0xC0) != 0x80) return std::string(code.substr(i, 1));
    return std::string(code.substr(i, len));
}

struct Item {
    // For an operator this holds the same node as op. Bind fills the operands through op, and
    // copies of value see them because the node is shared.
    ParseResult value;
    std::shared_ptr<Expression> op;  // set for an operator
    std::string text;                // for messages
};

class Reader {
public:
    explicit Reader(std::string_view code) : code(code) {}

    ParseResult Read() {
        for (size_t i = 0; i < code.size(); ++i) Step(i);
        // Tested before EndToken, because token then holds the unfinished quoted text and would be
        // taken for a name or number.
        if (inString) throw ScriptParseError("not closed ::: \" (a quoted text has no closing quote)");
        EndToken();
        if (!brackets.empty())
            throw ScriptParseError(std::string("not closed ::: ") + brackets.back() + " (a bracket is never closed)");
        return Bind();
    }

private:
    void Step(size_t& i) {
        const char c = code[i];
        const char next = i + 1 < code.size() ? code[i + 1] : '\0';
        if (inString) {
            if (c == '"') {
                inString = false;
                // Pushed even when the quotes enclose nothing, where EndToken would skip the empty
                // token.
                Push(Item{ParseResult(token, false), nullptr, '"' + token + '"'});
                token.clear();
            } else {
                token += c;
            }
            return;
        }
        if (IsTokenChar(c)) {
            token += c;
            return;
        }
        switch (c) {
            case ' ': EndToken(); return;
            case '"': inString = true; return;
            // Parentheses leave no item behind. They only change the depth that AddOperator reads,
            // so "(5)" gives the same list as "5".
            case '(':
                EndToken();
                brackets.push_back('(');
                return;
            case ')':
                EndToken();
                if (brackets.empty() || brackets.back() != '(') throw ScriptParseError("can not found \"(\"");
                brackets.pop_back();
                return;
            case '[':
                EndToken();
                // Added before the bracket is pushed, so the read keeps the outer depth and the
                // index binds first: in "a[1+2]" the + has 104 and the "[]" has 10. The other way
                // round, "[]" would have 110 and take the 1 alone.
                AddOperator("[]");
                brackets.push_back('[');
                return;
            case ']':
                EndToken();
                if (brackets.empty() || brackets.back() != '[') throw ScriptParseError("can not found \"[\"");
                brackets.pop_back();
                return;
            case '*': EndToken(); AddOperator("*"); return;
            case '/': EndToken(); AddOperator("/"); return;
            case '+': EndToken(); AddOperator("+"); return;
            case '-':
                // Ending the token first makes items.back() the thing to the left: in "a-3" it is
                // a, so this subtracts, while in "a*-3" it is the *, so "-3" becomes one token.
                // "--3" and "- 3" end a lone "-" and are refused. Before a name, the sign stays
                // part of the name the owner is asked for.
                EndToken();
                // After an operator, or first: the sign of the next token.
                if (items.empty() || items.back().op) token = "-";
                else AddOperator("-");
                return;
            case '<':
            case '>':
                EndToken();
                if (next == '=') {
                    AddOperator(c == '<' ? "<=" : ">=");
                    ++i;
                } else {
                    AddOperator(c == '<' ? "<" : ">");
                }
                return;
            case '=':
            case '!':
            case '&':
            case '|': {
                EndToken();
                const char second = (c == '=' || c == '!') ? '=' : c;
                if (next != second) {
                    // A lone "=", "!", "&" or "|" would silently be dropped and
                    // change the meaning ("!a" reading as a).
                    throw ScriptParseError(std::string("not support operator ::: ") + c);
                }
                AddOperator(std::string{c, second});
                ++i;
                return;
            }
            default: throw ScriptParseError("not support char ::: " + CharAt(code, i));
        }
    }

    void EndToken() {
        if (token.empty()) return;
        if (token == "-") throw ScriptParseError("a sign without a number or name ::: -");
        // A moved-from string has an unspecified value, so the clear below is what guarantees an
        // empty token.
        std::string text = std::move(token);
        token.clear();
        if (LooksLikeNumber(text)) Push(Item{ParseResult(ToNumber(text)), nullptr, text});
        else Push(Item{ParseResult(text, true), nullptr, text});
    }

    static float ToNumber(const std::string& text) {
        float value = 0.0f;
        auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        // The end pointer needs no check, as LooksLikeNumber has already accepted the whole text.
        if (r.ec == std::errc()) return value;
        // Out of the float range. A sign can only lead the token, so an
        // exponent is always positive: with one, or with a non-zero digit
        // before the point, the number is too large and refused; otherwise it
        // is too small and reads as 0.
        const size_t point = std::min(text.find('.'), text.size());
        // "1e39" has an exponent mark and is refused, while "0." followed by sixty zeros and a 1
        // has only a 0 before the point and reads as 0. Without a point the whole text is
        // searched.
        const bool large = text.find_first_of("eE") != std::string::npos ||
                           text.substr(0, point).find_first_of("123456789") != std::string::npos;
        if (large) throw ScriptParseError("number out of range ::: " + text);
        return 0.0f;
    }

    void AddOperator(const std::string& op) {
        // Counted before the node is made: the 256th operator passes and the 257th throws. Array
        // reads count too.
        if (++operators > kMaxOperators)
            throw ScriptParseError("expression too long ::: more than " + std::to_string(kMaxOperators) + " operators");
        const int32_t depth = static_cast<int32_t>(brackets.size());
        auto node = std::make_shared<Expression>(op, 100 * depth);
        Push(Item{ParseResult(node), node, op});
    }

    void Push(Item item) { items.push_back(std::move(item)); }

    // Checks that operands and operators alternate, then binds the operators,
    // highest priority first and left to right among equals, each to its
    // current neighbours.
    ParseResult Bind() {
        if (items.empty()) throw ScriptParseError("empty expression ::: nothing to compute");
        // Once these checks pass, the list starts and ends with an operand, so each operator has a
        // neighbour on both sides and the linking below needs no case for a missing one.
        for (size_t k = 0; k < items.size(); ++k) {
            const bool isOp = items[k].op != nullptr;
            if (isOp && k == 0) throw ScriptParseError("operator without a left operand ::: " + items[k].text);
            if (isOp && k + 1 == items.size())
                throw ScriptParseError("operator without a right operand ::: " + items[k].text);
            if (k == 0) continue;
            const bool prevOp = items[k - 1].op != nullptr;
            if (isOp && prevOp)
                throw ScriptParseError("two operators in a row ::: " + items[k - 1].text + " " + items[k].text);
            if (!isOp && !prevOp) throw ScriptParseError("operand left over ::: " + items[k].text);
        }
        const size_t n = items.size();
        // A linked list over the items not yet absorbed. For "1+2*3" (items 0 to 4) the * at 3
        // takes items 2 and 4 and becomes the right neighbour of the + at 1; the + then takes
        // items 0 and 3 and is the root.
        std::vector<size_t> prev(n), next(n);
        for (size_t k = 0; k < n; ++k) {
            prev[k] = k - 1;  // wraps for the first: never read, the first item is an operand
            next[k] = k + 1;
        }
        std::vector<size_t> order;
        for (size_t k = 0; k < n; ++k)
            if (items[k].op) order.push_back(k);
        // Stability keeps equal priorities in text order: "8-3-2" is (8-3)-2 = 3, not 8-(3-2) = 7.
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return items[a].op->Priority() > items[b].op->Priority(); });
        // The leftmost item still in the list, which ends as the root. A single operand has no
        // operators to bind, so it stays 0.
        size_t head = 0;
        for (size_t k : order) {
            const size_t l = prev[k];
            const size_t r = next[k];
            items[k].op->TryAddLeft(items[l].value);
            items[k].op->TryAddRight(items[r].value);
            // The operator now stands for l, itself and r.
            prev[k] = prev[l];
            // The head has no usable prev, and next[prev[l]] would be out of range for it, so the
            // operator becomes the new head instead.
            if (l == head) head = k;
            else next[prev[l]] = k;
            next[k] = next[r];
            if (next[r] < n) prev[next[r]] = k;
        }
        return items[head].value;
    }

    std::string_view code;
    std::vector<Item> items;
    std::string token;
    // Open brackets, innermost last; the size is the current depth.
    std::vector<char> brackets;
    bool inString = false;
    size_t operators = 0;
};

}  // namespace

// The reader only borrows code during this call. Names and texts are copied into the items, so the
// result does not need the source text afterwards.
ParseResult ParseResult::Parse(std::string_view code) { return Reader(code).Read(); }
