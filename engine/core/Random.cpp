// xoshiro128** seeded through splitmix64, and the scripted test backend.
#include "engine/core/Random.h"

#include <cstdio>
#include <stdexcept>

namespace engine {

namespace {
// Turns a 64-bit seed into a repeatable stream of 32-bit numbers, and lets a test put prepared
// answers in its place. The Raw functions hold the arithmetic, and the public calls of Random
// forward to them. ScriptedRandom installs itself as the backend while it lives; its calls
// describe themselves in a Request, ask Take for a queued answer, fall back to the Raw functions
// when there is none, and record the outcome. Draws change shared state without a lock, so order
// decides the results.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must lie between 1 and 31; a k of 0 would shift by 32, which is undefined.
inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

Random& Random::Seeded() {
    static Random instance;
    return instance;
}

Random* Random::s_current = nullptr;

Random* Random::SetBackend(Random* backend) {
    Random* previous = s_current;
    // Null stands for the seeded generator, so the returned previous pointer may be null and can
    // be handed back as it is to restore it.
    s_current = backend == &Seeded() ? nullptr : backend;
    return previous;
}

void Random::Seed(uint64_t seed) {
    m_seed = seed;
    uint64_t x = seed;
    // SplitMix advances x through its reference, so the two calls give different words.
    uint64_t a = SplitMix(x), b = SplitMix(x);
    m_s[0] = static_cast<uint32_t>(a);
    m_s[1] = static_cast<uint32_t>(a >> 32);
    m_s[2] = static_cast<uint32_t>(b);
    m_s[3] = static_cast<uint32_t>(b >> 32);
    // From four zero words NextRaw would produce zeros for ever, so one bit is forced on.
    if ((m_s[0] | m_s[1] | m_s[2] | m_s[3]) == 0) m_s[0] = 1;
}

// Leaves m_seed alone: after a restore it still holds the last value given to Seed().
void Random::SetState(const State& st) {
    for (int i = 0; i < 4; ++i) m_s[i] = st.s[i];
    if ((m_s[0] | m_s[1] | m_s[2] | m_s[3]) == 0) m_s[0] = 1;
}

uint32_t Random::NextRaw() {
    // The result and t both come from the old m_s[1], so they must be taken before the XOR steps,
    // whose order is also part of the sequence.
    uint32_t result = Rotl(m_s[1] * 5, 7) * 9;
    uint32_t t = m_s[1] << 9;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = Rotl(m_s[3], 11);
    return result;
}

// max is excluded. An empty or reversed range returns min without a draw, so the sequence does not
// advance. For Range(1, 7) the span is 6, and a raw 13 gives 1 + 13 % 6 = 2.
int32_t Random::RangeRaw(int32_t min, int32_t max) {
    if (max <= min) return min;
    // Widened first because the distance between two int32_t values can exceed int32_t.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    // Unbiased: reject the top partial bucket.
    uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do {
        r = NextRaw();
    } while (r >= limit);
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float Random::UnitRaw() {
    // 24 random bits over [0, 2^24 - 1] mapped onto [0, 1], both ends included.
    return static_cast<float>(NextRaw() >> 8) * (1.0f / 16777215.0f);
}

float Random::RangeRaw(float min, float max) {
    // Written as a negation so that a NaN bound also ends here, without a draw.
    if (!(max > min)) return min;
    float v = min + (max - min) * UnitRaw();
    // Rounding in the line above can land just past max.
    return v > max ? max : v;
}

uint32_t Random::NextUInt() { return NextRaw(); }
int32_t Random::Range(int32_t min, int32_t max) { return RangeRaw(min, max); }
float Random::value() { return UnitRaw(); }
float Random::Range(float min, float max) { return RangeRaw(min, max); }

// ---------------------------------------------------------------- scripted backend

namespace {
std::string Num(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}
}  // namespace

// Take cuts this text at " ->" for its messages, so the separator must stay the same in both
// places.
std::string ScriptedRandom::Request::ToString() const {
    switch (kind) {
        case Kind::Int:
            return "Range(" + std::to_string(intMin) + ", " + std::to_string(intMax) + ") -> " + std::to_string(intResult);
        case Kind::Float:
            return "Range(" + Num(floatMin) + ", " + Num(floatMax) + ") -> " + Num(floatResult);
        case Kind::Unit:
            return "value() -> " + Num(floatResult);
        case Kind::Raw:
            return "NextUInt() -> " + std::to_string(intResult);
    }
    return "?";
}

// The base is seeded first, so unscripted draws repeat from run to run.
ScriptedRandom::ScriptedRandom(uint64_t seed) : Random(seed) { m_previous = SetBackend(this); }

ScriptedRandom::~ScriptedRandom() {
    // If another backend has been installed since, it stays in place.
    if (&Instance() == this) SetBackend(m_previous);
}

ScriptedRandom& ScriptedRandom::Queue(int32_t v) {
    m_queue.push_back({Kind::Int, v, 0});
    return *this;
}
ScriptedRandom& ScriptedRandom::Queue(float v) {
    m_queue.push_back({Kind::Float, 0, v});
    return *this;
}
ScriptedRandom& ScriptedRandom::Queue(std::initializer_list<int32_t> values) {
    for (int32_t v : values) Queue(v);
    return *this;
}
ScriptedRandom& ScriptedRandom::Queue(std::initializer_list<float> values) {
    for (float v : values) Queue(v);
    return *this;
}
ScriptedRandom& ScriptedRandom::QueueRaw(uint32_t v) {
    m_queue.push_back({Kind::Raw, v, 0});
    return *this;
}

// Returns false on an empty queue unless strict, which throws. The checks run before the answer is
// popped, so a rejected one stays at the front and its request is not recorded.
bool ScriptedRandom::Take(const Request& r, Answer& out) {
    auto call = [&r] {
        std::string text = r.ToString();
        return text.substr(0, text.find(" ->"));
    };
    if (m_queue.empty()) {
        if (!m_strict) return false;
        throw std::logic_error("ScriptedRandom: nothing queued for " + call());
    }
    out = m_queue.front();
    // value() has no queue kind of its own: Queue(0.5f) serves it as well as a float Range.
    const Kind wanted = r.kind == Kind::Unit ? Kind::Float : r.kind;
    const std::string queued = out.kind == Kind::Float ? Num(out.f) : std::to_string(out.i);
    if (out.kind != wanted)
        throw std::logic_error("ScriptedRandom: queued " + std::string(out.kind == Kind::Float ? "float " : "integer ") +
                               queued + " for " + call());
    bool inRange = true;
    switch (r.kind) {
        case Kind::Int:
            // Mirrors RangeRaw: Range(1, 7) accepts 1 to 6, and an empty range accepts just min.
            inRange = r.intMax <= r.intMin ? out.i == r.intMin : out.i >= r.intMin && out.i < r.intMax;
            break;
        case Kind::Float:
            inRange = !(r.floatMax > r.floatMin) ? out.f == r.floatMin : out.f >= r.floatMin && out.f <= r.floatMax;
            break;
        case Kind::Unit:
            inRange = out.f >= 0.0f && out.f <= 1.0f;
            break;
        case Kind::Raw:
            break;
    }
    if (!inRange) throw std::logic_error("ScriptedRandom: queued " + queued + " lies outside " + call());
    m_queue.pop_front();
    return true;
}

int32_t ScriptedRandom::Range(int32_t min, int32_t max) {
    Request r{Kind::Int};
    r.intMin = min;
    r.intMax = max;
    Answer a{};
    r.scripted = Take(r, a);
    // The own generator advances only when no answer was queued.
    r.intResult = r.scripted ? a.i : RangeRaw(min, max);
    m_requests.push_back(r);
    return static_cast<int32_t>(r.intResult);
}

float ScriptedRandom::Range(float min, float max) {
    Request r{Kind::Float};
    r.floatMin = min;
    r.floatMax = max;
    Answer a{};
    r.scripted = Take(r, a);
    r.floatResult = r.scripted ? a.f : RangeRaw(min, max);
    m_requests.push_back(r);
    return r.floatResult;
}

float ScriptedRandom::value() {
    Request r{Kind::Unit};
    r.floatMax = 1.0f;
    Answer a{};
    r.scripted = Take(r, a);
    r.floatResult = r.scripted ? a.f : UnitRaw();
    m_requests.push_back(r);
    return r.floatResult;
}

uint32_t ScriptedRandom::NextUInt() {
    Request r{Kind::Raw};
    Answer a{};
    r.scripted = Take(r, a);
    r.intResult = r.scripted ? a.i : NextRaw();
    m_requests.push_back(r);
    return static_cast<uint32_t>(r.intResult);
}

}  // namespace engine
