// The shared seeded random source. Everything random in the game draws from
// Random::Instance() so a battle replays from its seed. xoshiro128** underneath,
// seeded through splitmix64; identical on every platform.
//
// The shared source has a replaceable backend: Instance() is the seeded
// generator unless a test installs another Random (ScriptedRandom below), so
// the draws of the shared source cost one indirect call and nothing more.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace engine {

class Random {
public:
    // The shared source: the installed backend, else the seeded generator.
    static Random& Instance() {
        Random* backend = s_current;
        return backend ? *backend : Seeded();
    }
    // The seeded generator behind the shared source, whatever is installed.
    static Random& Seeded();
    // Re-seeds the seeded generator (the default seed is 0).
    static void InitState(uint64_t seed) { Seeded().Seed(seed); }
    static void ResetForTests() { Seeded().Seed(0); }
    // Installs the backend Instance() returns (nullptr: the seeded generator
    // again) and gives back the one installed before. The caller keeps
    // ownership; main thread, outside any draw.
    static Random* SetBackend(Random* backend);

    explicit Random(uint64_t seed = 0) { Seed(seed); }
    virtual ~Random() = default;
    Random(const Random&) = default;
    Random& operator=(const Random&) = default;

    void Seed(uint64_t seed);
    uint64_t seed() const { return m_seed; }

    // Integer in [min, max); min when max <= min.
    virtual int32_t Range(int32_t min, int32_t max);
    // Float in [min, max], both ends reachable; min when max <= min.
    virtual float Range(float min, float max);
    // Float in [0, 1].
    virtual float value();
    // Next raw 32-bit output.
    virtual uint32_t NextUInt();

    struct State {
        uint32_t s[4];
    };
    State state() const { return {{m_s[0], m_s[1], m_s[2], m_s[3]}}; }
    void SetState(const State& st);

protected:
    // The generator's own draws, never dispatched to a backend.
    uint32_t NextRaw();
    int32_t RangeRaw(int32_t min, int32_t max);
    float UnitRaw();
    float RangeRaw(float min, float max);

private:
    static Random* s_current;  // null: the seeded generator
    uint32_t m_s[4];
    uint64_t m_seed = 0;
};

// A backend for tests that scripts what the shared source returns. While it
// lives it is installed as Random::Instance(); it restores the backend it
// replaced when destroyed. Every draw is recorded with its range; each draw
// takes the next queued value, which must be of the draw's kind (an integer
// for an integer range, a float for a float range or unit draw) and lie in the
// range the draw can return, else the draw throws std::logic_error naming
// both. With nothing queued a draw comes from this backend's own seeded
// generator, or throws when the backend is strict.
class ScriptedRandom : public Random {
public:
    enum class Kind { Int, Float, Unit, Raw };
    struct Request {
        Kind kind;
        int32_t intMin = 0, intMax = 0;    // Int: [intMin, intMax)
        float floatMin = 0, floatMax = 0;  // Float: [floatMin, floatMax]; Unit: [0, 1]
        bool scripted = false;             // answered from the queue
        int64_t intResult = 0;             // Int and Raw answers
        float floatResult = 0;             // Float and Unit answers
        // "Range(0, 3) -> 2", "Range(1.5, 2) -> 1.75", "value() -> 0.5", "NextUInt() -> 7".
        std::string ToString() const;
    };

    explicit ScriptedRandom(uint64_t seed = 0);
    ~ScriptedRandom() override;
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    // Queues answers, in order, for the next draws.
    ScriptedRandom& Queue(int32_t value);
    ScriptedRandom& Queue(float value);
    ScriptedRandom& Queue(double value) { return Queue(static_cast<float>(value)); }
    ScriptedRandom& Queue(std::initializer_list<int32_t> values);
    ScriptedRandom& Queue(std::initializer_list<float> values);
    ScriptedRandom& QueueRaw(uint32_t value);
    // A strict backend throws on a draw with nothing queued.
    void SetStrict(bool strict) { m_strict = strict; }

    // Every draw since construction (or the last ClearRequests), in call order.
    const std::vector<Request>& Requests() const { return m_requests; }
    void ClearRequests() { m_requests.clear(); }
    // Answers queued and not yet drawn.
    size_t Pending() const { return m_queue.size(); }
    void ClearQueue() { m_queue.clear(); }

    int32_t Range(int32_t min, int32_t max) override;
    float Range(float min, float max) override;
    float value() override;
    uint32_t NextUInt() override;

private:
    struct Answer {
        Kind kind;  // Int, Float or Raw (a float answers Float and Unit draws)
        int64_t i = 0;
        float f = 0;
    };
    bool Take(const Request& r, Answer& out);

    std::deque<Answer> m_queue;
    std::vector<Request> m_requests;
    bool m_strict = false;
    Random* m_previous = nullptr;
};

}  // namespace engine
