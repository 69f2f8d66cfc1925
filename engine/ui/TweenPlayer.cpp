/*
 * Moves properties of UI objects over time along easing curves, from tweens read out of templates
 * or set in code. Update feeds frame time to Step, which advances one clock shared by all tweens
 * and then has the pose written at once or left owed until a frame is drawn. Writing a pose works
 * out each tween's value from that clock alone, so skipped poses lose nothing. Each value goes
 * through ApplyUIProperty, which merges it into the target's current value. Parsed property names
 * and found targets are cached per tween and refreshed when the text or the hierarchy changes.
 */
#include "engine/ui/TweenPlayer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <map>

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/HierarchyStamp.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Each curve starts at 0 and ends at 1, but the back and elastic ones leave that range on the way:
// InBack at 0.5 gives about -0.088. Callers must not take the result as a fraction within 0 to 1.
float EvaluateUIEase(UIEase e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1, c4 = 2 * kPi / 3;
    // Four parabolas that meet at height 1. In the last one x = 1 becomes 0.125 / 2.75, whose
    // square times 7.5625 is 0.015625, and adding 0.984375 gives exactly 1.
    auto outBounce = [](float x) {
        const float n1 = 7.5625f, d1 = 2.75f;
        if (x < 1 / d1) return n1 * x * x;
        if (x < 2 / d1) { x -= 1.5f / d1; return n1 * x * x + 0.75f; }
        if (x < 2.5f / d1) { x -= 2.25f / d1; return n1 * x * x + 0.9375f; }
        x -= 2.625f / d1;
        return n1 * x * x + 0.984375f;
    };
    switch (e) {
        case UIEase::Linear: return t;
        case UIEase::InSine: return 1 - std::cos(t * kPi / 2);
        case UIEase::OutSine: return std::sin(t * kPi / 2);
        case UIEase::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case UIEase::InQuad: return t * t;
        case UIEase::OutQuad: return 1 - (1 - t) * (1 - t);
        case UIEase::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case UIEase::InCubic: return t * t * t;
        case UIEase::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case UIEase::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case UIEase::InQuart: return t * t * t * t;
        case UIEase::OutQuart: return 1 - std::pow(1 - t, 4.0f);
        case UIEase::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        // The power never reaches zero: at t = 0 it would give 2^-10, about 0.001, so the start is
        // pinned. The other Expo and Elastic cases pin their ends for the same reason.
        case UIEase::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case UIEase::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case UIEase::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case UIEase::InBack: return c3 * t * t * t - c1 * t * t;
        case UIEase::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case UIEase::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case UIEase::InElastic:
            if (t == 0 || t == 1) return t;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        case UIEase::OutElastic:
            if (t == 0 || t == 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        // The In form is the Out form mirrored in time and value; InOutBounce below joins a
        // half-size copy of each at t = 0.5.
        case UIEase::InBounce: return 1 - outBounce(1 - t);
        case UIEase::OutBounce: return outBounce(t);
        case UIEase::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    return t;
}

// Names must match exactly, including case. On failure `out` is left as it was, so a caller's
// default survives.
bool ParseUIEase(std::string_view name, UIEase& out) {
    // std::less<> lets find take the string_view directly, without building a std::string for each
    // lookup.
    static const std::map<std::string, UIEase, std::less<>> names = {
        {"Linear", UIEase::Linear}, {"InSine", UIEase::InSine}, {"OutSine", UIEase::OutSine},
        {"InOutSine", UIEase::InOutSine}, {"InQuad", UIEase::InQuad}, {"OutQuad", UIEase::OutQuad},
        {"InOutQuad", UIEase::InOutQuad}, {"InCubic", UIEase::InCubic}, {"OutCubic", UIEase::OutCubic},
        {"InOutCubic", UIEase::InOutCubic}, {"InQuart", UIEase::InQuart}, {"OutQuart", UIEase::OutQuart},
        {"InOutQuart", UIEase::InOutQuart}, {"InExpo", UIEase::InExpo}, {"OutExpo", UIEase::OutExpo},
        {"InOutExpo", UIEase::InOutExpo}, {"InBack", UIEase::InBack}, {"OutBack", UIEase::OutBack},
        {"InOutBack", UIEase::InOutBack}, {"InElastic", UIEase::InElastic}, {"OutElastic", UIEase::OutElastic},
        {"InBounce", UIEase::InBounce}, {"OutBounce", UIEase::OutBounce}, {"InOutBounce", UIEase::InOutBounce}};
    auto it = names.find(name);
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

namespace {
// Compares bit patterns, not values: a NaN matches an identical NaN, which == would deny, while
// 0.0 and -0.0 count as different, so that such a change is still written.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool SameBits(Vector3 a, Vector3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameBits(Quaternion a, Quaternion b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}
bool SameBits(Color a, Color b) { return SameBits(a.r, b.r) && SameBits(a.g, b.g) && SameBits(a.b, b.b) && SameBits(a.a, b.a); }
}  // namespace

// Splits at the last dot: "color.a" gives base Color and comp 3, "color" gives comp -1. An
// unreadable name or suffix yields base Unknown, which ApplyUIProperty refuses.
UIProperty UIProperty::Parse(std::string_view prop) {
    UIProperty p;
    // "name.x" sets one component of a vector property.
    std::string_view base = prop;
    if (auto dot = prop.rfind('.'); dot != std::string_view::npos) {
        base = prop.substr(0, dot);
        std::string_view c = prop.substr(dot + 1);
        int comp = c == "x" || c == "r" ? 0 : c == "y" || c == "g" ? 1 : c == "z" || c == "b" ? 2 : c == "w" || c == "a" ? 3 : -2;
        // p still holds its defaults here, so a bad suffix makes the whole name Unknown instead of
        // falling back to the full property.
        if (comp == -2) return p;
        p.comp = static_cast<int8_t>(comp);
    }
    static constexpr std::pair<std::string_view, Base> kBases[] = {
        {"localPosition", Base::LocalPosition}, {"localScale", Base::LocalScale},
        {"localEulerAngles", Base::LocalEulerAngles}, {"anchoredPosition", Base::AnchoredPosition},
        {"sizeDelta", Base::SizeDelta}, {"color", Base::Color}, {"alpha", Base::Alpha},
        {"fillAmount", Base::FillAmount}, {"active", Base::Active}};
    for (const auto& [name, b] : kBases)
        if (base == name) {
            p.base = b;
            return p;
        }
    // A valid suffix on an unknown name has already set comp; it is put back so that an Unknown
    // result carries no component.
    p.comp = -1;
    return p;
}

int UIProperty::Components() const {
    switch (base) {
        case Base::Color: return 4;
        case Base::LocalPosition:
        case Base::LocalScale:
        case Base::LocalEulerAngles: return 3;
        case Base::AnchoredPosition:
        case Base::SizeDelta: return 2;
        default: return 1;
    }
}

// Parses the name on every call. Code that applies the same property repeatedly should keep the
// UIProperty and use the other overload, as TweenPlayer::Apply does.
bool ApplyUIProperty(GameObject* go, std::string_view prop, Vector4 v, int n) {
    return ApplyUIProperty(go, UIProperty::Parse(prop), v, n);
}

// With a component suffix the value is taken from v.x, whichever component is named, and n is
// ignored. Otherwise n says how many leading components of v are meant. False means nothing was
// set.
bool ApplyUIProperty(GameObject* go, UIProperty prop, Vector4 v, int n) {
    using Base = UIProperty::Base;
    if (!go || prop.base == Base::Unknown) return false;
    Transform* t = go->transform();
    // Null for a plain Transform, on which anchoredPosition and sizeDelta cannot be set.
    auto* rt = t->isRectTransform() ? static_cast<RectTransform*>(t) : nullptr;
    const int comp = prop.comp;
    // Starts from the current value so that components not given survive: with comp = 1 only y
    // changes, and with n = 2 on a whole position z stays.
    auto merge3 = [&](Vector3 cur) {
        if (comp == 0) cur.x = v.x;
        else if (comp == 1) cur.y = v.x;
        else if (comp == 2) cur.z = v.x;
        else {
            cur.x = v.x;
            if (n > 1) cur.y = v.y;
            if (n > 2) cur.z = v.z;
        }
        return cur;
    };
    auto merge2 = [&](Vector2 cur) {
        if (comp == 0) cur.x = v.x;
        else if (comp == 1) cur.y = v.x;
        else {
            cur.x = v.x;
            if (n > 1) cur.y = v.y;
        }
        return cur;
    };
    // Setting the local placement to what it holds changes nothing unless a
    // rectangle would re-derive its anchored position from it.
    auto unchanged = [&](bool same) { return same && (!rt || rt->FollowsLocalPlacement()); };
    switch (prop.base) {
        case Base::LocalPosition: {
            const Vector3 cur = t->localPosition(), want = merge3(cur);
            if (!unchanged(SameBits(cur, want))) t->SetLocalPosition(want);
            break;
        }
        case Base::LocalScale: {
            const Vector3 cur = t->localScale();
            // A single number for the whole scale means a uniform scale. TweenPlayer passes n = 3
            // for a whole scale, so its tweens do not take this branch.
            const Vector3 want = comp < 0 && n == 1 ? Vector3{v.x, v.x, v.x} : merge3(cur);
            if (!unchanged(SameBits(cur, want))) t->SetLocalScale(want);
            break;
        }
        case Base::LocalEulerAngles: {
            Vector3 e = t->localEulerAngles();
            // A single number for the whole rotation turns about z only, keeping the x and y
            // angles.
            if (comp < 0 && n == 1) e.z = v.x;
            else e = merge3(e);
            const Quaternion want = Quaternion::Euler(e);
            // The check is made on the quaternion because that is what gets stored; different
            // Euler angles can describe the same rotation.
            if (!unchanged(SameBits(t->localRotation(), want))) t->SetLocalRotation(want);
            break;
        }
        case Base::AnchoredPosition:
            if (!rt) return false;
            rt->SetAnchoredPosition(merge2(rt->anchoredPosition()));
            break;
        case Base::SizeDelta:
            if (!rt) return false;
            rt->SetSizeDelta(merge2(rt->sizeDelta()));
            break;
        case Base::Color: {
            Graphic* g = go->GetComponent<Graphic>();
            if (!g) return false;
            const Color cur = g->color();
            Color c = cur;
            float* ch[4] = {&c.r, &c.g, &c.b, &c.a};
            // comp indexes the channels in the order r, g, b, a, so "color.a" writes v.x to alpha
            // alone.
            if (comp >= 0) *ch[comp] = v.x;
            else {
                c.r = v.x;
                if (n > 1) c.g = v.y;
                if (n > 2) c.b = v.z;
                if (n > 3) c.a = v.w;
            }
            if (!SameBits(cur, c)) g->SetColor(c);
            break;
        }
        case Base::Alpha:
            // A CanvasGroup takes precedence, and the object's own graphic then keeps its colour
            // alpha. The graphic is used only when there is no group.
            if (auto* cg = go->GetComponent<CanvasGroup>()) cg->alpha = v.x;
            else if (Graphic* g = go->GetComponent<Graphic>()) {
                Color c = g->color();
                if (!SameBits(c.a, v.x)) {
                    c.a = v.x;
                    g->SetColor(c);
                }
            } else return false;
            break;
        case Base::FillAmount: {
            auto* img = go->GetComponent<Image>();
            if (!img) return false;
            img->SetFillAmount(v.x);
            break;
        }
        // Turns a number into on or off, so an interpolated value switches at 0.5.
        case Base::Active: go->SetActive(v.x >= 0.5f); break;
        case Base::Unknown: return false;
    }
    return true;
}

// ---- TweenPlayer ----

float TweenPlayer::totalDuration() const {
    bool endless = false;
    return Span(endless);
}

// The total is the latest end among the finite tweens: delay 0.5, duration 0.3 and 2 loops end at
// 1.1. Zero loops count as one. With no finite tween the total is 0.
float TweenPlayer::Span(bool& endless) const {
    float total = 0;
    for (const auto& tw : tweens) {
        if (tw.loops < 0) {  // endless tweens do not bound the player
            endless = true;
            continue;
        }
        total = std::max(total, tw.delay + tw.duration * std::max(tw.loops, 1));
    }
    return total;
}

// When the render system takes the pose on, Apply is left for it to call and the owed flag marks
// this. Otherwise the pose is written now.
void TweenPlayer::Pose() {
    if (posesWhenSeen && RenderSystem::OweUntilDrawn(this, m_owed.owed, &TweenPlayer::Apply)) return;
    Apply();
}

void TweenPlayer::Apply() {
    // Any direct Apply, from Goto or from reaching an end, also settles an owed pose, so Step will
    // not take it as still pending.
    m_owed.owed = false;
    // Taken before anything is applied, so that changes made to the hierarchy during the loop can
    // be noticed.
    const uint64_t stamp = HierarchyStamp();
    const bool targetsStand = m_resolved.stamp == stamp;
    // Cache entries match tweens by index. Since tweens is public and may be edited or reordered,
    // each entry also keeps the texts it was made from and is checked against them.
    m_resolved.items.resize(tweens.size());
    for (size_t i = 0; i < tweens.size(); ++i) {
        const PropertyTween& tw = tweens[i];
        Resolved& r = m_resolved.items[i];
        if (r.property != tw.property) {
            r.property = tw.property;
            r.prop = UIProperty::Parse(tw.property);
            r.components = r.prop.comp < 0 ? r.prop.Components() : 1;
        }
        GameObject* target = gameObject();
        if (!tw.path.empty()) {
            // The stamp is read again for each tween because applying an earlier one may have
            // changed the hierarchy and made cached pointers stale.
            if (!targetsStand || r.path != tw.path || HierarchyStamp() != stamp) {
                Transform* t = transform()->Find(tw.path);
                r.path = tw.path;
                r.target = t ? t->gameObject() : nullptr;
            }
            // A path that finds nothing skips this tween only; the null result is kept until the
            // path or the hierarchy changes.
            if (!r.target) continue;
            target = r.target;
        }
        float local = m_time - tw.delay;
        float p;
        // During the delay the `from` value is already written, not left alone. After it, a zero
        // duration jumps straight to the end.
        if (local <= 0) p = 0;
        else if (tw.duration <= 0) p = 1;
        else {
            // Example: 0.5 s into a 0.4 s tween is 1.25 cycles, so k = 1 and p = 0.25; with yoyo
            // the odd cycle runs backward and p becomes 0.75.
            float cycles = local / tw.duration;
            // For endless tweens the huge bound keeps the end case practically out of reach, and
            // passing the check below guarantees that cycles fits an int.
            int loops = tw.loops < 0 ? INT32_MAX : std::max(tw.loops, 1);
            if (cycles >= loops) {
                // An even number of yoyo loops finishes back at `from`, an odd number at `to`.
                p = tw.yoyo && (loops % 2 == 0) ? 0.0f : 1.0f;
            } else {
                int k = static_cast<int>(cycles);
                p = cycles - k;
                if (tw.yoyo && (k % 2 == 1)) p = 1 - p;
            }
        }
        float e = EvaluateUIEase(tw.ease, p);
        // e is not clamped, so overshooting eases go past `to`: from 1 to 0.9 with OutBack at half
        // time gives about 0.891.
        Vector4 v{tw.from.x + (tw.to.x - tw.from.x) * e, tw.from.y + (tw.to.y - tw.from.y) * e,
                  tw.from.z + (tw.to.z - tw.from.z) * e, tw.from.w + (tw.to.w - tw.from.w) * e};
        ApplyUIProperty(target, r.prop, v, r.components);
    }
    // Targets found while something applied changed the hierarchy are looked up again next time.
    m_resolved.stamp = HierarchyStamp() == stamp ? stamp : 0;
}

void TweenPlayer::Restart() {
    m_time = 0;
    m_forward = true;
    m_playing = true;
    // Update puts the component to sleep when it is not playing, so every way of starting has to
    // wake it.
    SetUpdateAwake(true);
    // Its start is a pose like any other: a look-only player writes it for
    // the next drawn frame (by then its steps have moved it on).
    Pose();
}

// Continues from the current time and writes no pose itself; the next Step does. If all tweens are
// finite and already at their end, that Step raises onComplete again.
void TweenPlayer::PlayForward() {
    m_forward = true;
    m_playing = true;
    SetUpdateAwake(true);
}

// Also works from time 0, where the next Step raises onRewound at once.
void TweenPlayer::PlayBackward() {
    m_forward = false;
    m_playing = true;
    SetUpdateAwake(true);
}

// Applies immediately, even with posesWhenSeen, and neither changes the playing state nor raises
// events.
void TweenPlayer::Goto(float time) {
    m_time = std::clamp(time, 0.0f, std::max(totalDuration(), 0.0f));
    Apply();
}

void TweenPlayer::Step(float delta) {
    // Written as a negated comparison so that a NaN delta is refused along with negative ones;
    // either would spoil the clock.
    if (!m_playing || !(delta >= 0)) return;
    bool endless = false;
    const float total = Span(endless);
    if (m_forward) {
        m_time += delta;
        // Overshoot is cut off: 0.28 plus a step of 0.05 with a total of 0.3 stops at 0.3. One
        // endless tween keeps the whole player from completing.
        if (!endless && m_time >= total) {
            m_time = total;
            // The end pose is applied directly, not owed, so that listeners of onComplete see the
            // final values.
            Apply();
            // Cleared before the event so that a listener may call Restart or PlayBackward and
            // have it stick; the return keeps later code from touching the new state.
            m_playing = false;
            onComplete.Invoke();
            return;
        }
    } else {
        m_time -= delta;
        // Unlike the forward end, the start also stops players with endless tweens.
        if (m_time <= 0) {
            m_time = 0;
            Apply();
            m_playing = false;
            onRewound.Invoke();
            return;
        }
    }
    // A pose already owed to the next drawn frame stays owed: nothing to do.
    if (posesWhenSeen && m_owed.owed && !RenderSystem::FrameShown()) return;
    Pose();
}

void TweenPlayer::OnEnable() {
    if (autoPlay) Restart();
}

void TweenPlayer::Update() {
    Step(ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime());
    // Checked after Step, so a listener that started the player again keeps it awake. Pause only
    // clears the flag, and the next Update lets the component sleep.
    if (!m_playing) SetUpdateAwake(false);
}

void TweenPlayer::ReadFields(FieldReader& r) {
    r.Read("autoPlay", autoPlay);
    r.Read("ignoreTimeScale", ignoreTimeScale);
    r.Read("posesWhenSeen", posesWhenSeen);
    nlohmann::json list;
    // Without a "tweens" entry the existing list stays; with one it is replaced, not added to.
    if (!r.Read("tweens", list)) return;
    if (!list.is_array()) r.Fail("tweens", "must be a list");
    tweens.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& j = list[i];
        std::string key = "tweens[" + std::to_string(i) + "]";
        if (!j.is_object()) r.Fail(key, "must be an object");
        PropertyTween tw;
        // A single number fills all four components, so it suits any property. A shorter list is
        // padded with zeros: [1, 2] becomes 1, 2, 0, 0. A missing key keeps the default.
        auto vec = [&](const char* name, Vector4& out) {
            if (!j.contains(name)) return;
            const auto& v = j[name];
            if (v.is_number()) {
                float f = v.get<float>();
                out = {f, f, f, f};
                return;
            }
            if (!v.is_array() || v.empty() || v.size() > 4) r.Fail(key + "." + name, "must be a number or a list of 1 to 4 numbers");
            float c[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < v.size(); ++k) {
                if (!v[k].is_number()) r.Fail(key + "." + name, "must hold numbers only");
                c[k] = v[k].get<float>();
            }
            out = {c[0], c[1], c[2], c[3]};
        };
        if (!j.contains("property") || !j["property"].is_string()) r.Fail(key + ".property", "is required (a text)");
        tw.property = j["property"].get<std::string>();
        // Only whole properties are accepted from templates: "active" and suffixed names such as
        // "color.a", which UIProperty::Parse can read, are reported as unknown here.
        static const char* kKnown[] = {"localPosition", "localScale", "localEulerAngles", "anchoredPosition",
                                       "sizeDelta", "color", "alpha", "fillAmount"};
        bool known = false;
        for (const char* k : kKnown) known = known || tw.property == k;
        if (!known) r.Fail(key + ".property", "names an unknown property \"" + tw.property + "\"");
        if (j.contains("path")) {
            if (!j["path"].is_string()) r.Fail(key + ".path", "must be a text");
            tw.path = j["path"].get<std::string>();
        }
        vec("from", tw.from);
        vec("to", tw.to);
        // A missing key keeps the default from PropertyTween, such as a duration of 0.3.
        auto num = [&](const char* name, float& out) {
            if (!j.contains(name)) return;
            if (!j[name].is_number()) r.Fail(key + "." + name, "must be a number");
            out = j[name].get<float>();
        };
        num("duration", tw.duration);
        num("delay", tw.delay);
        if (j.contains("loops")) {
            if (!j["loops"].is_number_integer()) r.Fail(key + ".loops", "must be an integer");
            // Any negative count means endless to Span and Apply, not just -1.
            tw.loops = j["loops"].get<int>();
        }
        if (j.contains("yoyo")) {
            if (!j["yoyo"].is_boolean()) r.Fail(key + ".yoyo", "must be true or false");
            tw.yoyo = j["yoyo"].get<bool>();
        }
        if (j.contains("ease")) {
            // The type test must come first, since get<std::string> throws on a value that is not
            // a string.
            if (!j["ease"].is_string() || !ParseUIEase(j["ease"].get<std::string>(), tw.ease))
                r.Fail(key + ".ease", "names an unknown ease");
        }
        // Zero is allowed for both; Apply then goes straight to the end value without dividing by
        // the duration.
        if (!(tw.duration >= 0) || !(tw.delay >= 0)) r.Fail(key, "has a negative duration or delay");
        tweens.push_back(tw);
    }
}

}  // namespace engine
