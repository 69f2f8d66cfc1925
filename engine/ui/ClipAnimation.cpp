/*
 * Loads keyframe clips from JSON and plays them on a game object and the children named by curve
 * paths. Parsing turns the JSON into checked clips, and AddClip stores them in a list that several
 * players may share. Play picks a clip by index, Update moves the clock through Step and Advance,
 * and Pose either applies the curves at once or records them as owed. An owed pose is a clip index
 * and a time that SettleOwed writes later, so code that changes the clip list or writes values
 * directly has to settle it first. Event listeners run in the middle of a step and may change the
 * player's state.
 */
#include "engine/ui/ClipAnimation.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/HierarchyStamp.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/TweenPlayer.h"

namespace engine {

// Holds the first value before the first key and the last value after the last one. With keys (0,
// 0) and (1, 10), t = 0.25 gives 2.5 for Linear, 0 for Step and about 1.56 for Smooth, whose u
// becomes 0.15625.
float ClipCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The two returns above leave t strictly between the first
    // and last times, so both this key and the one before it exist. Where inner keys share a time,
    // the last of them becomes the left key.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimationKey& k) { return v < k.time; });
    const AnimationKey& b = *it;
    const AnimationKey& a = *(it - 1);
    float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    switch (interpolation) {
        case Interpolation::Step: return a.value;
        case Interpolation::Smooth: u = u * u * (3 - 2 * u); break;
        case Interpolation::Linear: break;
    }
    return a.value + (b.value - a.value) * u;
}

// The match is exact and case-sensitive. FromJson refuses any name not listed here, and Apply
// later hands the same text to UIProperty::Parse, so a new property has to be added to this list
// before a clip file can use it.
bool AnimationClip::IsKnownProperty(std::string_view p) {
    static const char* kKnown[] = {
        "localPosition.x", "localPosition.y", "localPosition.z", "localScale", "localScale.x", "localScale.y",
        "localScale.z", "localEulerAngles.z", "anchoredPosition.x", "anchoredPosition.y", "sizeDelta.x",
        "sizeDelta.y", "color.r", "color.g", "color.b", "color.a", "alpha", "fillAmount", "active"};
    for (const char* k : kKnown)
        if (p == k) return true;
    return false;
}

// Either returns a fully checked clip or throws std::runtime_error; no half-read clip gets out.
// The other methods rely on what is checked here: each curve has at least one key, and key times
// never decrease.
AnimationClip AnimationClip::FromJson(const nlohmann::json& j, const std::string& source) {
    AnimationClip clip;
    // Always throws, so the code after a failed check is not reached. It holds the clip by
    // reference and puts its name in the message, which is why the name is read before the other
    // fields.
    auto fail = [&](const std::string& where, const std::string& problem) -> void {
        throw std::runtime_error(source + ": clip \"" + clip.name + "\", " + where + " " + problem);
    };
    if (!j.is_object()) throw std::runtime_error(source + ": a clip must be an object");
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw std::runtime_error(source + ": a clip needs a \"name\" text");
    clip.name = j["name"].get<std::string>();
    if (j.contains("length")) {
        // Written as !(x >= 0) so that NaN is refused along with negative numbers.
        if (!j["length"].is_number() || !(j["length"].get<float>() >= 0)) fail("field \"length\"", "must be a number >= 0");
        clip.length = j["length"].get<float>();
    }
    if (j.contains("wrapMode")) {
        // A value that is not text becomes an empty string, which matches no mode and ends in the
        // same error as a misspelt one.
        std::string w = j["wrapMode"].is_string() ? j["wrapMode"].get<std::string>() : "";
        if (w == "Once" || w == "Default") clip.wrapMode = WrapMode::Once;
        else if (w == "Loop") clip.wrapMode = WrapMode::Loop;
        else if (w == "PingPong") clip.wrapMode = WrapMode::PingPong;
        else if (w == "ClampForever") clip.wrapMode = WrapMode::ClampForever;
        else fail("field \"wrapMode\"", "must be Once, Loop, PingPong or ClampForever");
    }
    if (j.contains("curves")) {
        if (!j["curves"].is_array()) fail("field \"curves\"", "must be a list");
        for (size_t i = 0; i < j["curves"].size(); ++i) {
            const auto& c = j["curves"][i];
            std::string where = "curves[" + std::to_string(i) + "]";
            if (!c.is_object()) fail(where, "must be an object");
            ClipCurve curve;
            if (c.contains("path")) {
                if (!c["path"].is_string()) fail(where + ".path", "must be a text");
                curve.path = c["path"].get<std::string>();
            }
            if (!c.contains("property") || !c["property"].is_string()) fail(where + ".property", "is required (a text)");
            curve.property = c["property"].get<std::string>();
            if (!IsKnownProperty(curve.property)) fail(where + ".property", "names an unknown property \"" + curve.property + "\"");
            if (c.contains("interpolation")) {
                std::string m = c["interpolation"].is_string() ? c["interpolation"].get<std::string>() : "";
                if (m == "linear") curve.interpolation = ClipCurve::Interpolation::Linear;
                else if (m == "step") curve.interpolation = ClipCurve::Interpolation::Step;
                else if (m == "smooth") curve.interpolation = ClipCurve::Interpolation::Smooth;
                else fail(where + ".interpolation", "must be linear, step or smooth");
            }
            if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty()) fail(where + ".keys", "must be a non-empty list");
            for (size_t k = 0; k < c["keys"].size(); ++k) {
                const auto& key = c["keys"][k];
                std::string kw = where + ".keys[" + std::to_string(k) + "]";
                if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number())
                    fail(kw, "must be [time, value]");
                float t = key[0].get<float>(), v = key[1].get<float>();
                if (!std::isfinite(t) || !std::isfinite(v) || t < 0) fail(kw, "must hold finite numbers, time >= 0");
                // Equal times are allowed and make the value jump at that moment.
                if (!curve.keys.empty() && t < curve.keys.back().time) fail(kw, "is earlier than the key before it");
                curve.keys.push_back({t, v});
            }
            clip.curves.push_back(std::move(curve));
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) fail("field \"events\"", "must be a list");
        for (size_t i = 0; i < j["events"].size(); ++i) {
            const auto& e = j["events"][i];
            std::string where = "events[" + std::to_string(i) + "]";
            if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("name") ||
                !e["name"].is_string())
                fail(where, "must be {\"time\": number, \"name\": text}");
            clip.events.push_back({e["time"].get<float>(), e["name"].get<std::string>()});
        }
        // Advance fires events in list order, so they must be sorted by time. The stable sort
        // keeps events with the same time in the order the file gives them.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimationEventKey& a, const AnimationEventKey& b) { return a.time < b.time; });
    }
    // A length that is left out or 0 becomes the latest key time of any curve: curves ending at
    // 0.3 and 0.5 give 0.5. Events do not lengthen the clip.
    if (clip.length == 0)
        for (const auto& c : clip.curves) clip.length = std::max(clip.length, c.keys.back().time);
    return clip;
}

// Accepts a bare list or an object with a "clips" list. One bad clip throws away the whole result,
// and the message carries its index.
std::vector<AnimationClip> AnimationClip::ListFromJson(const nlohmann::json& j, const std::string& source) {
    const nlohmann::json* list = &j;
    if (j.is_object()) {
        if (!j.contains("clips")) throw std::runtime_error(source + ": expected a list of clips or {\"clips\": [...]}");
        list = &j["clips"];
    }
    if (!list->is_array()) throw std::runtime_error(source + ": \"clips\" must be a list");
    std::vector<AnimationClip> out;
    for (size_t i = 0; i < list->size(); ++i)
        out.push_back(FromJson((*list)[i], source + " clips[" + std::to_string(i) + "]"));
    return out;
}

// ---- ClipAnimation ----

void ClipAnimation::AddClip(AnimationClip clip) {
    // The owed pose refers to its clip by index, so it is written while that index still means the
    // old clip.
    SettleOwed();
    // Apply recognises a clip by its address. Replacing a clip in place keeps the address but
    // changes the curves, so the cached targets must be dropped here.
    m_targets.stamp = 0;
    m_targets.clip = nullptr;
    // Copy on write: a list shared with another player is duplicated before the change, so the
    // other player keeps its clips. A sole owner edits in place.
    if (!m_clips) m_clips = std::make_shared<std::vector<AnimationClip>>();
    else if (m_clips.use_count() > 1) m_clips = std::make_shared<std::vector<AnimationClip>>(*m_clips);
    for (auto& c : *m_clips)
        if (c.name == clip.name) {
            c = std::move(clip);
            return;
        }
    m_clips->push_back(std::move(clip));
}

const AnimationClip* ClipAnimation::GetClip(std::string_view name) const {
    for (const auto& c : clips())
        if (c.name == name) return &c;
    return nullptr;
}

// An unknown name still ends the current clip, because m_playing is cleared before the search, and
// returns false.
bool ClipAnimation::Play(std::string_view name) {
    m_playing = -1;
    const std::vector<AnimationClip>& list = clips();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) m_playing = static_cast<int>(i);
    if (m_playing < 0) return false;
    // Update puts itself to sleep when nothing plays, so each start has to wake it.
    SetUpdateAwake(true);
    m_time = 0;
    const AnimationClip& clip = list[m_playing];
    // A pose still owed is written first, unless the new clip's pose writes
    // over all of it (a pop-up played again with a clip like its last).
    if (m_owed.owed && !(m_owed.clip < list.size() && Overwrites(clip, list[m_owed.clip]))) SettleOwed();
    Pose(static_cast<size_t>(m_playing), 0);
    // Events at time 0 fire at the start.
    std::string clipName = clip.name;
    // Advance only fires events later than the time it starts from, so those at 0 would be missed
    // without this loop. It runs over a copy because a listener may change the clips.
    for (const auto& e : std::vector<AnimationEventKey>(clip.events))
        if (e.time <= 0) onClipEvent.Invoke(clipName, e.name);
    return true;
}

bool ClipAnimation::IsPlaying(std::string_view name) const {
    return m_playing >= 0 && static_cast<size_t>(m_playing) < clips().size() && clips()[m_playing].name == name;
}

// Leaves the object in the last pose reached, writing it now if it was still owed. onClipEnd is
// not invoked; that happens only when a Once clip runs out.
void ClipAnimation::Stop() {
    SettleOwed();
    m_playing = -1;
}

void ClipAnimation::Stop(std::string_view name) {
    if (!IsPlaying(name)) return;
    SettleOwed();
    m_playing = -1;
}

// Writes the pose at once, even with posesWhenSeen, and leaves the playing clip and its clock
// alone. The owed pose goes first, as it would otherwise land on top of the sample later.
void ClipAnimation::Sample(std::string_view name, float time) {
    SettleOwed();
    if (const AnimationClip* c = GetClip(name)) Apply(*c, time);
}

// Tells whether an owed pose can be dropped because the next clip has a curve for the same
// property and path as each owed curve. Names are compared as text, so an owed "localScale.x" is
// not covered by "localScale" and gets written.
bool ClipAnimation::Overwrites(const AnimationClip& next, const AnimationClip& owed) {
    if (&next == &owed) return true;
    for (const ClipCurve& c : owed.curves) {
        // Switching an object on or off has effects of its own: such a pose is always written.
        if (c.property == "active") return false;
        bool found = false;
        for (const ClipCurve& n : next.curves)
            if (n.property == c.property && n.path == c.path) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// Records the pose before asking whether it can wait. While one is owed, each new call replaces
// the clip and time, so several steps between drawn frames cost a single Apply of the latest pose.
void ClipAnimation::Pose(size_t clip, float time) {
    m_owed.clip = clip;
    m_owed.time = time;
    if (posesWhenSeen && RenderSystem::OweUntilDrawn(this, m_owed.owed, &ClipAnimation::SettleOwed)) return;
    m_owed.owed = false;
    Apply(clips()[clip], time);
}

void ClipAnimation::SettleOwed() {
    if (!m_owed.owed) return;
    // Cleared before Apply, so a call that comes back here while values are being written finds
    // nothing owed.
    m_owed.owed = false;
    if (m_owed.clip < clips().size()) Apply(clips()[m_owed.clip], m_owed.time);
}

GameObject* ClipAnimation::CurveTarget(const ClipCurve& curve) {
    if (curve.path.empty()) return gameObject();
    Transform* t = transform()->Find(curve.path);
    return t ? t->gameObject() : nullptr;
}

// Keeps two caches: parsed properties, valid for one clip address and curve count, and target
// objects, valid for one hierarchy stamp. A change of clip also zeroes the stored stamp so that
// the objects are looked up again.
void ClipAnimation::Apply(const AnimationClip& clip, float time) {
    uint64_t stamp = HierarchyStamp();
    const size_t n = clip.curves.size();
    if (m_targets.clip != &clip || m_targets.properties.size() != n) {
        m_targets.properties.clear();
        for (const auto& curve : clip.curves) m_targets.properties.push_back(UIProperty::Parse(curve.property));
        m_targets.clip = &clip;
        m_targets.stamp = 0;
    }
    if (m_targets.stamp != stamp || m_targets.objects.size() != n) {
        // Curves on one path (most name one child) share one lookup.
        m_targets.objects.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const std::string& path = clip.curves[i].path;
            size_t same = 0;
            while (same < i && clip.curves[same].path != path) ++same;
            // For the paths "A", "B", "A", the third curve stops at same = 0 and reuses the first
            // object; a new path runs up to same == i and is looked up.
            m_targets.objects[i] = same < i ? m_targets.objects[same] : CurveTarget(clip.curves[i]);
        }
        m_targets.stamp = stamp;
    }
    for (size_t i = 0; i < n; ++i) {
        const ClipCurve& curve = clip.curves[i];
        // A value applied may have changed the hierarchy: the rest are looked up again.
        GameObject* target = HierarchyStamp() == stamp ? m_targets.objects[i] : CurveTarget(curve);
        // A curve whose path finds no object is skipped, and the others still apply.
        if (!target) continue;
        ApplyUIProperty(target, m_targets.properties[i], {curve.Evaluate(time), 0, 0, 0}, 1);
    }
}

void ClipAnimation::Step(float delta) {
    // The negated test also turns away a NaN delta, which would otherwise spoil the clock for
    // good.
    if (m_playing < 0 || !(delta >= 0)) return;
    // A clip without events whose pose already waits for the next drawn
    // frame, short of its end: only the clock and the owed time move. (A
    // clip is playing, so the player holds its list.)
    if (posesWhenSeen && m_owed.owed) {
        const AnimationClip& clip = (*m_clips)[static_cast<size_t>(m_playing)];
        if (clip.events.empty() && clip.wrapMode == AnimationClip::WrapMode::Once && !RenderSystem::FrameShown()) {
            const float t = m_time + delta * speed;
            // Reaching the end is left to Advance, which poses the exact final time and invokes
            // onClipEnd.
            if (t < clip.length) {
                m_time = t;
                m_owed.clip = static_cast<size_t>(m_playing);
                m_owed.time = t;
                return;
            }
        }
    }
    Advance(delta);
}

// Needs a valid m_playing. The clock moves first, then events fire, then the pose is set, so
// listeners run before this step's pose. m_time is never wrapped; the looping modes fold it only
// when they pose.
void ClipAnimation::Advance(float delta) {
    const AnimationClip* clip = &clips()[m_playing];
    float before = m_time;
    m_time += delta * speed;
    const float len = clip->length;
    const bool loop = len > 0 && clip->wrapMode == AnimationClip::WrapMode::Loop;
    // Whether an event lies in the time passed this step.
    auto due = [&](const AnimationEventKey& e) {
        if (loop) {
            // Compares the event both in this round and one length later. With len 2 and a step
            // from 1.9 to 2.1, an event at 0.05 counts as 2.05 and fires.
            float a = std::fmod(before, len), b = a + (m_time - before);
            float et = e.time;
            return (et > a && et <= b) || (et + len > a && et + len <= b);
        }
        // The start is excluded and the end included, so an event on the border of two steps fires
        // once: one at 0.5 fires in the step from 0.4 to 0.5, not in the next.
        return e.time > before && e.time <= m_time;
    };
    if (std::any_of(clip->events.begin(), clip->events.end(), due)) {
        // Listeners may stop the clip or change the clips: they get a copy of the list.
        const std::string name = clip->name;
        const std::vector<AnimationEventKey> events = clip->events;
        for (const auto& e : events) {
            if (due(e)) onClipEvent.Invoke(name, e.name);
            if (!IsPlaying(name)) return;  // a listener stopped or replaced it
        }
        // A listener may have added clips and so moved or replaced the list, leaving the earlier
        // pointer stale.
        clip = &clips()[m_playing];
    }
    switch (clip->wrapMode) {
        case AnimationClip::WrapMode::Once:
            if (m_time >= len) {
                const std::string name = clip->name;
                // Poses at len, not at the overshot clock: with len 0.5 and m_time 0.52 the curves
                // are read at 0.5.
                Pose(static_cast<size_t>(m_playing), len);
                // Cleared before onClipEnd so that a listener can start the next clip. The return
                // then keeps this step from touching that clip's state.
                m_playing = -1;
                onClipEnd.Invoke(name);
                return;
            }
            Pose(static_cast<size_t>(m_playing), m_time);
            break;
        // Holds the final pose and goes on playing, so onClipEnd does not come.
        case AnimationClip::WrapMode::ClampForever: Pose(static_cast<size_t>(m_playing), std::min(m_time, len)); break;
        case AnimationClip::WrapMode::Loop: Pose(static_cast<size_t>(m_playing), len > 0 ? std::fmod(m_time, len) : 0); break;
        case AnimationClip::WrapMode::PingPong: {
            // One round trip takes 2 * len. With len 2, m_time 5 gives t = 1 on the way out, and
            // m_time 7 gives t = 3, mirrored to 1 on the way back.
            float t = len > 0 ? std::fmod(m_time, 2 * len) : 0;
            Pose(static_cast<size_t>(m_playing), t > len ? 2 * len - t : t);
            break;
        }
    }
}

void ClipAnimation::Start() {
    // A clip already started by other code before Start is not replaced by the default one.
    if (playAutomatically && !defaultClip.empty() && m_playing < 0) Play(defaultClip);
}

void ClipAnimation::Update() {
    Step(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    // Tested after the step, so a clip started by an onClipEnd listener keeps the updates coming.
    if (m_playing < 0) SetUpdateAwake(false);
}

void ClipAnimation::ReadFields(FieldReader& r) {
    r.Read("playAutomatically", playAutomatically);
    r.Read("defaultClip", defaultClip);
    r.Read("useUnscaledTime", useUnscaledTime);
    r.Read("speed", speed);
    // Clips shared by several templates live in a JSON file by address.
    std::string library;
    // The library is read before the inline "clips", and AddClip replaces by name, so an inline
    // clip overrides a library clip of the same name.
    if (r.Read("clipLibrary", library) && !library.empty()) {
        std::string error;
        auto asset = Assets::LoadNow<JsonAsset>(library, &error);
        if (!asset) r.Fail("clipLibrary", "cannot load \"" + library + "\": " + error);
        try {
            for (auto& c : AnimationClip::ListFromJson(asset->data(), library)) AddClip(std::move(c));
        } catch (const std::runtime_error& e) {
            r.Fail("clipLibrary", e.what());
        }
    }
    nlohmann::json clips;
    if (r.Read("clips", clips)) {
        try {
            for (auto& c : AnimationClip::ListFromJson(clips, r.context())) AddClip(std::move(c));
        } catch (const std::runtime_error& e) {
            r.Fail("clips", e.what());
        }
    }
}

}  // namespace engine
