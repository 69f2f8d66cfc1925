/*
 * Parses timelines from JSON and plays them on bound objects. FromJson checks the data and builds
 * an asset; the player keeps that asset, a list of track-to-object bindings and a current time.
 * Awake turns authored paths into bindings, Update advances the time while playing, and Evaluate
 * looks up each binding's track by name and writes the sampled result to the object. Bindings can
 * only be made once an asset is set, because the track name is checked against it.
 */
#include "engine/timeline/TimelinePlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Asset.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

[[noreturn]] void Bad(const std::string& context, const std::string& what) {
    throw AssetError(context + ": timeline " + what);
}

double Number(const nlohmann::json& v, const std::string& context, const std::string& what) {
    if (!v.is_number()) Bad(context, what + " must be a number");
    double d = v.get<double>();
    // A NaN would slip through the ordering checks in FromJson, since every less-than comparison
    // with it is false.
    if (!std::isfinite(d)) Bad(context, what + " must be finite");
    return d;
}

Vector3 Vec(const nlohmann::json& v, const std::string& context, const std::string& what) {
    if (!v.is_array() || v.size() != 3) Bad(context, what + " must be [x, y, z]");
    return Vector3{static_cast<float>(Number(v[0], context, what)), static_cast<float>(Number(v[1], context, what)),
                   static_cast<float>(Number(v[2], context, what))};
}

// A binding may hold a game object or one of its components; both lead to the game object.
// Anything else gives null, which Evaluate skips.
GameObject* ObjectOf(Object* o) {
    if (!o) return nullptr;
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return nullptr;
}

}  // namespace

// Keys must be in ascending time order, as the binary search relies on it. FromJson enforces this;
// code that builds tracks by hand has to do so itself.
bool TimelineTrack::Sample(double time, Vector3& out) const {
    if (keys.empty()) return false;
    if (time <= keys.front().time) {
        out = keys.front().value;
        return true;
    }
    if (time >= keys.back().time) {
        out = keys.back().value;
        return true;
    }
    // Finds the first key strictly later than time, so lo is the last key at or before it. Two
    // keys may share a time to make a jump: with keys at 0, 1, 1 and 2, sampling at 1 starts from
    // the second of the pair. The checks above guarantee that both neighbours exist.
    auto hi = std::upper_bound(keys.begin(), keys.end(), time,
                               [](double t, const TimelineKey& k) { return t < k.time; });
    auto lo = hi - 1;
    const double span = hi->time - lo->time;
    // For keys (0,0,0) at 0 and (0,2,0) at 1.5, time 0.75 gives f = 0.5 and the value (0,1,0).
    const float f = span > 0.0 ? static_cast<float>((time - lo->time) / span) : 1.0f;
    out = lo->value + (hi->value - lo->value) * f;
    return true;
}

bool TimelineTrack::ActiveAt(double time) const {
    // Clips include their start and exclude their end. With [0, 0.5] and [1, 1.5] the track is
    // active at 1 but not at 0.5 or 1.5, and a clip of zero length is never active.
    for (const auto& c : clips)
        if (time >= c.start && time < c.end) return true;
    return false;
}

std::shared_ptr<TimelineAsset> TimelineAsset::FromJson(const nlohmann::json& node, const std::string& context) {
    if (!node.is_object()) Bad(context, "must be an object");
    auto asset = std::make_shared<TimelineAsset>();
    // Collects the latest clip end or key time over all tracks. It starts at 0, so the derived
    // duration can't be negative.
    double end = 0.0;
    if (auto it = node.find("tracks"); it != node.end()) {
        if (!it->is_array()) Bad(context, "\"tracks\" must be a list");
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& t = (*it)[i];
            const std::string where = "track " + std::to_string(i);
            if (!t.is_object()) Bad(context, where + " must be an object");
            TimelineTrack track;
            auto name = t.find("name");
            if (name == t.end() || !name->is_string() || name->get<std::string>().empty())
                Bad(context, where + " needs a \"name\"");
            track.name = name->get<std::string>();
            // A missing kind means Activation. The kind does not limit what follows: clips and
            // keys are both read and checked for any track, and both count towards the duration.
            const std::string kind = t.value("kind", std::string("Activation"));
            if (kind == "Activation") track.kind = TimelineTrackKind::Activation;
            else if (kind == "Position") track.kind = TimelineTrackKind::Position;
            else if (kind == "Scale") track.kind = TimelineTrackKind::Scale;
            else Bad(context, where + " has the unknown kind \"" + kind + "\"");
            if (auto clips = t.find("clips"); clips != t.end()) {
                if (!clips->is_array()) Bad(context, where + " \"clips\" must be a list");
                for (const auto& c : *clips) {
                    if (!c.is_array() || c.size() != 2) Bad(context, where + " clips must be [start, end]");
                    TimelineClip clip{Number(c[0], context, where + " clip start"), Number(c[1], context, where + " clip end")};
                    if (clip.end < clip.start) Bad(context, where + " has a clip that ends before it starts");
                    end = std::max(end, clip.end);
                    track.clips.push_back(clip);
                }
            }
            if (auto keys = t.find("keys"); keys != t.end()) {
                if (!keys->is_array()) Bad(context, where + " \"keys\" must be a list");
                for (const auto& k : *keys) {
                    if (!k.is_array() || k.size() != 2) Bad(context, where + " keys must be [time, [x, y, z]]");
                    TimelineKey key{Number(k[0], context, where + " key time"), Vec(k[1], context, where + " key value")};
                    // Equal times pass, which is what allows a jump between two values.
                    if (!track.keys.empty() && key.time < track.keys.back().time)
                        Bad(context, where + " has keys out of time order");
                    end = std::max(end, key.time);
                    track.keys.push_back(key);
                }
            }
            try {
                // AddTrack knows nothing of the context, so its error is caught and thrown again
                // with the context in front.
                asset->AddTrack(std::move(track));
            } catch (const AssetError& e) {
                Bad(context, e.what());
            }
        }
    }
    asset->m_duration = end;
    // An explicit duration replaces the derived one even if it is shorter, in which case playback
    // stops before the later clips and keys.
    if (auto d = node.find("duration"); d != node.end()) {
        asset->m_duration = Number(*d, context, "\"duration\"");
        if (asset->m_duration < 0.0) Bad(context, "\"duration\" must not be negative");
    }
    return asset;
}

std::vector<std::string> TimelineAsset::outputs() const {
    std::vector<std::string> out;
    out.reserve(m_tracks.size());
    for (const auto& t : m_tracks) out.push_back(t.name);
    return out;
}

// The pointer refers into m_tracks, so a later AddTrack may invalidate it.
const TimelineTrack* TimelineAsset::FindTrack(const std::string& name) const {
    for (const auto& t : m_tracks)
        if (t.name == name) return &t;
    return nullptr;
}

// Names must be unique because bindings identify tracks by name alone.
void TimelineAsset::AddTrack(TimelineTrack track) {
    if (FindTrack(track.name)) throw AssetError("a second track named \"" + track.name + "\"");
    m_tracks.push_back(std::move(track));
}

// Old bindings are dropped since they name tracks of the previous asset. The playing flag and the
// authored paths stay as they were; those paths are only applied in Awake.
void TimelinePlayer::SetAsset(std::shared_ptr<const TimelineAsset> asset) {
    m_asset = std::move(asset);
    m_bindings.clear();
    m_time = 0.0;
}

double TimelinePlayer::duration() const { return m_asset ? m_asset->duration() : 0.0; }

void TimelinePlayer::SetTime(double seconds) {
    // Non-finite times are ignored and the old time is kept. Finite ones are not clamped, so a
    // time before 0 or past the end is accepted.
    if (!std::isfinite(seconds)) return;
    m_time = seconds;
}

void TimelinePlayer::Evaluate() {
    if (!m_asset) return;
    // Walks bindings rather than tracks, in the order they were added, so if two tracks drive the
    // same property of one object the later binding wins.
    for (const auto& b : m_bindings) {
        GameObject* go = ObjectOf(b.object.Get());
        if (!go) continue;
        const TimelineTrack* track = m_asset->FindTrack(b.track);
        if (!track) continue;
        Vector3 v;
        switch (track->kind) {
            // An Activation track without clips hides its object, whereas a Position or Scale
            // track without keys leaves the transform untouched.
            case TimelineTrackKind::Activation: go->SetActive(track->ActiveAt(m_time)); break;
            case TimelineTrackKind::Position:
                if (track->Sample(m_time, v)) go->transform()->SetLocalPosition(v);
                break;
            case TimelineTrackKind::Scale:
                if (track->Sample(m_time, v)) go->transform()->SetLocalScale(v);
                break;
        }
    }
}

// Continues from the current time. After a run to the end, call SetTime(0) first, otherwise the
// next Update stops again at once.
void TimelinePlayer::Play() { m_playing = m_asset != nullptr; }
void TimelinePlayer::Stop() { m_playing = false; }

bool TimelinePlayer::SetGenericBinding(const std::string& trackName, Object* bound) {
    if (!m_asset || !m_asset->FindTrack(trackName)) return false;
    for (auto& b : m_bindings) {
        if (b.track == trackName) {
            // Each track has at most one binding. Binding null keeps the entry but makes Evaluate
            // pass over it.
            b.object = bound;
            return true;
        }
    }
    m_bindings.push_back({trackName, WeakRef<Object>(bound)});
    return true;
}

Object* TimelinePlayer::GetGenericBinding(const std::string& trackName) const {
    for (const auto& b : m_bindings)
        if (b.track == trackName) return b.object.Get();
    return nullptr;
}

void TimelinePlayer::Awake() {
    // An empty path means the player's own object, and a path that isn't found leaves its track
    // unbound. The copy constructor carries over the authored paths but not the bindings, so a
    // copied player gets its own here.
    for (const auto& [track, path] : m_authored)
        if (Transform* t = path.empty() ? transform() : transform()->Find(path)) SetGenericBinding(track, t->gameObject());
    if (playOnAwake) Play();
}

void TimelinePlayer::Update() {
    if (!m_playing || !m_asset) return;
    m_time += Time::deltaTime();
    // The time is clamped before Evaluate so the final frame shows exactly the end state: at
    // duration 1.5, a step from 1.49 to 1.506 is evaluated at 1.5. An Activation clip ending at
    // 1.5 is then already off.
    if (m_time >= m_asset->duration()) {
        m_time = m_asset->duration();
        m_playing = false;
    }
    Evaluate();
}

void TimelinePlayer::ReadFields(FieldReader& reader) {
    reader.Read("playOnAwake", playOnAwake);
    nlohmann::json timeline;
    // The timeline has to be read before the bindings, whose track names are checked against
    // m_asset below.
    if (reader.Read("timeline", timeline)) {
        try {
            m_asset = TimelineAsset::FromJson(timeline, reader.context());
        } catch (const AssetError& e) {
            reader.Fail("timeline", e.what());
        }
    }
    nlohmann::json bindings;
    if (reader.Read("bindings", bindings)) {
        if (!bindings.is_object()) reader.Fail("bindings", "must map track names to object paths");
        m_authored.clear();
        for (auto it = bindings.begin(); it != bindings.end(); ++it) {
            if (!it.value().is_string()) reader.Fail("bindings", "must map track names to object paths");
            if (!m_asset || !m_asset->FindTrack(it.key()))
                reader.Fail("bindings", "names the track \"" + it.key() + "\", which the timeline does not have");
            // Only the path is stored; it is resolved to an object in Awake.
            m_authored.emplace_back(it.key(), it.value().get<std::string>());
        }
    }
}

// This string is the "type" that template entries use, so changing it breaks existing data.
void RegisterTimelineComponents() { RegisterComponentType<TimelinePlayer>("TimelinePlayer"); }

}  // namespace engine
