// Emitter patterns: the designer assets that say how an emitter shoots (its
// steps of shot parameters, cycles, bullet lifetime, motion curves, target and
// track kind), and the registry that holds them by name for the whole process.
//
// The designer list "Emitters" is the JSON asset "Emitters/Emitters" (see
// data/Emitters/FORMAT.md): { "emitters": [ { "name": ..., fields ... } ] }.
// A pattern with a bad value is left out with an error naming the file, the
// pattern and the field; the others load.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "foundation/MotionUtil.h"
#include "framework/loading/SoCfgList.h"

// The running parameters of a shot. Adding two adds every field.
struct EmitterParam {
    int32_t bulletAmount = 0;
    engine::Vector3 offset;
    float interval = 0.0f;
    float linearVelocity = 0.0f;
    float angularVelocity = 0.0f;
    float angular = 0.0f;

    EmitterParam operator+(const EmitterParam& o) const {
        return {bulletAmount + o.bulletAmount, offset + o.offset,        interval + o.interval,
                linearVelocity + o.linearVelocity, angularVelocity + o.angularVelocity, angular + o.angular};
    }
    bool operator==(const EmitterParam&) const = default;
};

enum class E_BulletColliderType : int32_t { Circle = 0, Laser = 1 };
enum class E_BulletTargetType : int32_t { DirectionTarget = 0, PointTarget = 1, UnitTarget = 2, NoTarget = 3 };
enum class E_BulletTrackType : int32_t { Line = 0, Parabola = 1, Ellipse = 2, Hold = 3 };

class EmitterConfig {
public:
    std::string name;  // the asset name, its id
    float lifeCycle = 0.0f;
    std::vector<Quarn::SimpleMotionSettings<float>> linearAcceleration;
    std::vector<Quarn::SimpleMotionSettings<float>> angularAcceleration;
    std::vector<Quarn::SimpleMotionSettings<float>> scales;
    E_BulletColliderType bulletType = E_BulletColliderType::Circle;
    E_BulletTargetType targetType = E_BulletTargetType::NoTarget;
    E_BulletTrackType trackType = E_BulletTrackType::Hold;
    int32_t loop = 1;
    float loopInterval = 0.0f;
    EmitterParam startParam;
    std::vector<EmitterParam> paramList;
    float parabolicRadian = 0.15f;
    float ellipseShortHalf = 0.0f;

    // Reads one pattern; throws std::runtime_error naming the field.
    static EmitterConfig FromJson(const nlohmann::json& node);
};

// The designer list of the emitter patterns.
class EmitterSoList final : public SoCfgList<EmitterConfig> {
public:
    static constexpr const char* kMenuEntry = "QuarnGame/AssetList/EmitterSoList";
    static constexpr const char* kFileName = "EmitterSoList";
    const char* MenuEntry() const override { return kMenuEntry; }
    const char* FileName() const override { return kFileName; }
};

class EmitterUtil {
public:
    using Map = std::unordered_map<std::string, std::shared_ptr<const EmitterConfig>>;
    static constexpr const char* kListAddress = "Emitters/Emitters";

    // Loads the list "Emitters", registers it, then calls onComplete. A list
    // that does not load, or is no pattern list, calls onFailed with what
    // failed instead (the loading page shows it with its retry).
    static void Prewarm(std::function<void()> onComplete,
                        std::function<void(const std::string& what)> onFailed = nullptr);
    // Registers every entry; a later entry of a name replaces an earlier one.
    static void OnLoaded(const std::vector<std::shared_ptr<const EmitterConfig>>& configSO);
    // Reads a list document: every good pattern in order; `errors` counts
    // the bad ones, each logged naming `source`.
    static EmitterSoList ReadList(const nlohmann::json& document, const std::string& source, int& errors);
    // ReadList, then OnLoaded with its patterns. Returns the number of errors.
    static int LoadList(const nlohmann::json& document, const std::string& source);
    static const EmitterConfig* GetConfigSO(const std::string& resPath);
    static std::string GetResPath(const std::string& id) { return "Emitters/" + id + ".asset"; }
    static const Map& All() { return allEmitters(); }
    // Tests: forget every pattern.
    static void ClearForTests() { allEmitters().clear(); }

private:
    static Map& allEmitters();
};
