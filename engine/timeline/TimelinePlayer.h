// Timelines: named tracks over a span of seconds, and the component that plays
// one on scene objects bound to its tracks by name.
//
// A timeline is designer data, written inline in the player's template entry:
//
//   { "type": "TimelinePlayer", "playOnAwake": false,
//     "timeline": { "duration": 1.5, "tracks": [
//       { "name": "Glow", "kind": "Activation", "clips": [[0.0, 0.5], [1.0, 1.5]] },
//       { "name": "Ring", "kind": "Position", "keys": [[0, [0, 0, 0]], [1.5, [0, 2, 0]]] },
//       { "name": "Ring", ... }   <- a second track of one name is an error
//     ] } }
//
// Kinds: "Activation" shows its bound object inside its clips and hides it
// outside; "Position" and "Scale" set the bound object's local position or
// scale, linearly between keys (held before the first and after the last).
// "duration" defaults to the end of the last clip or key.
//
// "bindings": {"Glow": "Effects/Glow"} binds tracks to objects under the
// player's own object (by path) when it wakes; SetGenericBinding rebinds.
//
// Seeking (SetTime) moves the time only; Evaluate applies every bound track at
// that time. A track bound to nothing is skipped. A playing player advances by
// the scaled frame time each frame, evaluates, and stops at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

enum class TimelineTrackKind { Activation, Position, Scale };

struct TimelineClip {
    double start = 0.0;
    double end = 0.0;
};

struct TimelineKey {
    double time = 0.0;
    Vector3 value;
};

struct TimelineTrack {
    std::string name;
    TimelineTrackKind kind = TimelineTrackKind::Activation;
    std::vector<TimelineClip> clips;  // activation
    std::vector<TimelineKey> keys;    // position and scale, by ascending time

    // The value of a position or scale track at `time`; false without keys.
    bool Sample(double time, Vector3& out) const;
    bool ActiveAt(double time) const;
};

class TimelineAsset {
public:
    // Throws AssetError naming `context` and the bad field (unknown kind, bad
    // clip, keys out of order, a second track of one name).
    static std::shared_ptr<TimelineAsset> FromJson(const nlohmann::json& node, const std::string& context);

    double duration() const { return m_duration; }
    const std::vector<TimelineTrack>& tracks() const { return m_tracks; }
    // The names of the tracks, in order: the outputs a binding can name.
    std::vector<std::string> outputs() const;
    const TimelineTrack* FindTrack(const std::string& name) const;

    void AddTrack(TimelineTrack track);  // throws AssetError on a repeated name
    void SetDuration(double seconds) { m_duration = seconds; }

private:
    double m_duration = 0.0;
    std::vector<TimelineTrack> m_tracks;
};

class TimelinePlayer : public Component {
public:
    TimelinePlayer() = default;
    TimelinePlayer(const TimelinePlayer& o)
        : Component(o), playOnAwake(o.playOnAwake), m_asset(o.m_asset), m_authored(o.m_authored) {}

    bool playOnAwake = false;

    const TimelineAsset* asset() const { return m_asset.get(); }
    void SetAsset(std::shared_ptr<const TimelineAsset> asset);

    double time() const { return m_time; }
    // The asset's duration, 0 without one.
    double duration() const;
    void SetTime(double seconds);
    void Evaluate();

    void Play();
    void Stop();
    bool playing() const { return m_playing; }

    // Binds the track of that name to an object (a scene object, or a
    // component whose object is used); null clears it. False when the asset
    // has no such track.
    bool SetGenericBinding(const std::string& trackName, Object* bound);
    Object* GetGenericBinding(const std::string& trackName) const;

    void Awake() override;
    void Update() override;
    void ReadFields(FieldReader& reader) override;

private:
    struct Binding {
        std::string track;
        WeakRef<Object> object;
    };
    std::shared_ptr<const TimelineAsset> m_asset;
    std::vector<Binding> m_bindings;
    std::vector<std::pair<std::string, std::string>> m_authored;  // track -> path under this object
    double m_time = 0.0;
    bool m_playing = false;
};

void RegisterTimelineComponents();

}  // namespace engine
