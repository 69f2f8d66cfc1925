/*
 * Turns the designers' JSON into EmitterConfig objects and keeps them in one process-wide map by
 * name. Prewarm passes a loaded document to LoadList, which runs ReadList, where FromJson parses
 * each entry, and then OnLoaded, which registers the results. The small readers share one
 * convention: a missing key gives the default, while a key with a wrong value throws through Bad.
 * ReadList catches per entry, so a failing pattern is dropped whole and never registered half
 * read. EmitterGroup later fetches patterns with GetConfigSO.
 */
#include "battle/combat/EmitterConfig.h"

#include <cmath>
#include <stdexcept>

#include "engine/assets/Assets.h"
#include "foundation/LogSystem.h"
#include "framework/loading/DesignerListLoad.h"

namespace {

using nlohmann::json;

// Must stay noreturn: Enum ends in a call to it and has no value to return after that.
[[noreturn]] void Bad(const std::string& field, const std::string& problem) {
    throw std::runtime_error("field \"" + field + "\" " + problem);
}

// The path is only a prefix for the error text; the lookup uses the key alone. A key that is
// present with null does not count as missing and is refused.
float Num(const json& o, const std::string& key, float def, const std::string& path) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    if (!it->is_number()) Bad(path + key, "must be a number");
    float v = it->get<float>();
    // 1e39 is valid JSON but too large for a float and becomes infinity, which would then stay in
    // every sum made with it.
    if (!std::isfinite(v)) Bad(path + key, "must be finite");
    return v;
}

int32_t Int(const json& o, const std::string& key, int32_t def, const std::string& path) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    // 2.0 is refused too, since the JSON library holds it as a floating-point number.
    if (!it->is_number_integer()) Bad(path + key, "must be a whole number");
    // Read as 64 bits first, so 3000000000 reaches the range check instead of wrapping to a
    // negative int32_t.
    int64_t v = it->get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        Bad(path + key, "is out of range");
    return static_cast<int32_t>(v);
}

// A name's position in the list is its enumerator value, so the list must follow the enum's order
// from 0 without gaps. For trackType, "Ellipse" stands third and gives 2, which is
// E_BulletTrackType::Ellipse. Reordering one side alone would silently change what the data means.
template <class E>
E Enum(const json& o, const std::string& key, E def, std::initializer_list<const char*> names, const std::string& path) {
    auto it = o.find(key);
    if (it == o.end()) return def;
    if (it->is_string()) {
        int i = 0;
        for (const char* n : names) {
            if (it->get<std::string>() == n) return static_cast<E>(i);
            ++i;
        }
        Bad(path + key, "has unknown value \"" + it->get<std::string>() + "\"");
    }
    if (it->is_number_integer()) {
        int64_t v = it->get<int64_t>();
        // With four names the numbers 0 to 3 pass and 4 fails, so the cast cannot yield a value
        // without a name.
        if (v < 0 || v >= static_cast<int64_t>(names.size())) Bad(path + key, "is out of range");
        return static_cast<E>(v);
    }
    Bad(path + key, "must be a name or a number");
}

// Reads both the start values and the steps. A missing field is 0, which in a step means that the
// running parameter stays as it is. The path comes without a dot, so errors read like
// "paramList[2].interval".
EmitterParam Param(const json& o, const std::string& path) {
    if (!o.is_object()) Bad(path, "must be an object");
    EmitterParam p;
    p.bulletAmount = Int(o, "bulletAmount", 0, path + ".");
    if (auto it = o.find("offset"); it != o.end()) {
        if (!it->is_array() || it->size() < 2 || it->size() > 3) Bad(path + ".offset", "must be [x, y] or [x, y, z]");
        for (const auto& c : *it)
            if (!c.is_number()) Bad(path + ".offset", "must hold numbers");
        p.offset = {(*it)[0].get<float>(), (*it)[1].get<float>(), it->size() == 3 ? (*it)[2].get<float>() : 0.0f};
    }
    p.interval = Num(o, "interval", 0.0f, path + ".");
    p.linearVelocity = Num(o, "linearVelocity", 0.0f, path + ".");
    p.angularVelocity = Num(o, "angularVelocity", 0.0f, path + ".");
    p.angular = Num(o, "angular", 0.0f, path + ".");
    return p;
}

// An absent key means no motions and is no error. A bad entry fails the whole pattern, with its
// index in the message, as in "scales[1].duration".
std::vector<Quarn::SimpleMotionSettings<float>> Motions(const json& o, const std::string& key) {
    std::vector<Quarn::SimpleMotionSettings<float>> out;
    auto it = o.find(key);
    if (it == o.end()) return out;
    if (!it->is_array()) Bad(key, "must be a list");
    for (size_t i = 0; i < it->size(); ++i) {
        const json& m = (*it)[i];
        std::string path = key + "[" + std::to_string(i) + "].";
        if (!m.is_object()) Bad(key + "[" + std::to_string(i) + "]", "must be an object");
        Quarn::SimpleMotionSettings<float> s;
        s.startValue = Num(m, "startValue", 0.0f, path);
        s.endValue = Num(m, "endValue", 0.0f, path);
        s.duration = Num(m, "duration", 0.0f, path);
        if (s.duration < 0.0f) Bad(path + "duration", "must not be negative");
        s.delay = Num(m, "delay", 0.0f, path);
        s.loops = Int(m, "loops", 1, path);
        s.ease = Enum<Quarn::MotionEase>(m, "ease", Quarn::MotionEase::Linear,
                                         {"Linear", "InQuad", "OutQuad", "InOutQuad", "InCubic", "OutCubic", "InOutCubic"},
                                         path);
        out.push_back(s);
    }
    return out;
}

}  // namespace

EmitterConfig EmitterConfig::FromJson(const json& o) {
    if (!o.is_object()) Bad("(pattern)", "must be an object");
    EmitterConfig c;
    auto n = o.find("name");
    // The name is mandatory because it is the key in the registry; without it no emitter group
    // could refer to the pattern.
    if (n == o.end() || !n->is_string() || n->get<std::string>().empty()) Bad("name", "must be a non-empty text");
    c.name = n->get<std::string>();
    c.lifeCycle = Num(o, "lifeCycle", 0.0f, "");
    c.linearAcceleration = Motions(o, "linearAcceleration");
    c.angularAcceleration = Motions(o, "angularAcceleration");
    c.scales = Motions(o, "scales");
    c.bulletType = Enum<E_BulletColliderType>(o, "bulletType", E_BulletColliderType::Circle, {"Circle", "Laser"}, "");
    c.targetType = Enum<E_BulletTargetType>(o, "targetType", E_BulletTargetType::NoTarget,
                                            {"DirectionTarget", "PointTarget", "UnitTarget", "NoTarget"}, "");
    c.trackType =
        Enum<E_BulletTrackType>(o, "trackType", E_BulletTrackType::Hold, {"Line", "Parabola", "Ellipse", "Hold"}, "");
    c.loop = Int(o, "loop", 1, "");
    c.loopInterval = Num(o, "loopInterval", 0.0f, "");
    // The player adds this wait to the current time to place the next cycle, so a value below 0
    // would put that start in the past.
    if (c.loopInterval < 0.0f) Bad("loopInterval", "must not be negative");
    if (auto it = o.find("startParam"); it != o.end()) c.startParam = Param(*it, "startParam");
    if (auto it = o.find("paramList"); it != o.end()) {
        if (!it->is_array()) Bad("paramList", "must be a list");
        // A step is a delta on the running parameters, so it may be negative;
        // the player holds a running interval that falls below 0 at 0.
        for (size_t i = 0; i < it->size(); ++i)
            c.paramList.push_back(Param((*it)[i], "paramList[" + std::to_string(i) + "]"));
    }
    c.parabolicRadian = Num(o, "parabolicRadian", 0.15f, "");
    c.ellipseShortHalf = Num(o, "ellipseShortHalf", 0.0f, "");
    return c;
}

// Built on first use, so registration works whatever the order in which other statics are set up.
// Callers get the map itself and change it in place.
EmitterUtil::Map& EmitterUtil::allEmitters() {
    static Map m;
    return m;
}

// Null entries are skipped. Replacing a name gives up the registry's share of the earlier pattern,
// so a raw pointer to it lasts only as long as another shared_ptr holds it.
void EmitterUtil::OnLoaded(const std::vector<std::shared_ptr<const EmitterConfig>>& configSO) {
    for (const auto& c : configSO)
        if (c) allEmitters()[c->name] = c;
}

EmitterSoList EmitterUtil::ReadList(const json& document, const std::string& source, int& errors) {
    EmitterSoList out;
    errors = 0;
    // find is called on objects only; for any other document the is_object test below decides
    // before the iterator is looked at.
    auto list = document.is_object() ? document.find("emitters") : document.end();
    if (!document.is_object() || list == document.end() || !list->is_array()) {
        LogUtil::Error("emitter list " + source + ": field \"emitters\" must be a list");
        // A document without a list counts as one error, however many patterns it was meant to
        // hold.
        errors = 1;
        return out;
    }
    std::vector<std::shared_ptr<const EmitterConfig>>& configs = out.list;
    for (size_t i = 0; i < list->size(); ++i) {
        try {
            configs.push_back(std::make_shared<const EmitterConfig>(EmitterConfig::FromJson((*list)[i])));
        } catch (const std::exception& e) {
            ++errors;
            // The name itself may be what is wrong, so it is read again with checks; without a
            // usable one the entry is called by its index, "#3" for the fourth.
            std::string name = (*list)[i].is_object() && (*list)[i].contains("name") && (*list)[i]["name"].is_string()
                                   ? (*list)[i]["name"].get<std::string>()
                                   : "#" + std::to_string(i);
            LogUtil::Error("emitter list " + source + ", pattern " + name + ": " + e.what());
        }
    }
    return out;
}

int EmitterUtil::LoadList(const json& document, const std::string& source) {
    int errors = 0;
    OnLoaded(ReadList(document, source, errors).list);
    return errors;
}

// Returns null for an unregistered name. The pointer is borrowed from the registry, so the caller
// must not delete it or keep it past the entry's life.
const EmitterConfig* EmitterUtil::GetConfigSO(const std::string& resPath) {
    auto it = allEmitters().find(resPath);
    return it == allEmitters().end() ? nullptr : it->second.get();
}

// The lambda drops the error count from LoadList, so bad patterns by themselves do not lead to
// onFailed.
void EmitterUtil::Prewarm(std::function<void()> onComplete, std::function<void(const std::string&)> onFailed) {
    // Bad patterns are logged one by one and left out; the others load.
    PrewarmDesignerList(
        kListAddress, "emitter list", "emitters",
        [](const nlohmann::json& doc, const std::string& address) { LoadList(doc, address); }, std::move(onComplete),
        std::move(onFailed));
}
