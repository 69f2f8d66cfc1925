// Small self-contained widgets and effect scripts the battle's templates may
// carry: the eye toggle, the end-of-main-phase button, a buff icon, the
// card-use arrow, the wave strip with its markers, a damage row, a flying
// effect ball, a parabolic mover, a quadratic, a sound played on activation
// and an image with a two-colour vertical gradient.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIEvent.h"
#include "framework/ui/UIButtons.h"

namespace engine {
class GameObject;
class RectTransform;
class Renderer;
class Transform;
}  // namespace engine
class ImageModel;

// Shows or hides an object on every click; the eye shows the open sprite while
// the object shows. Disabled, the object shows and the eye is open.
class UIEyeBtn : public TweenButtonBase {
public:
    UIEyeBtn() = default;
    UIEyeBtn(const UIEyeBtn& o)
        : TweenButtonBase(o), hidePath(o.hidePath), eyePath(o.eyePath), eyeOpen(o.eyeOpen), eyeClose(o.eyeClose) {}
    std::string hidePath = "Hide", eyePath = "Eye";
    std::string eyeOpen, eyeClose;  // sprite addresses
    engine::WeakRef<engine::GameObject> hide;
    engine::WeakRef<engine::Image> eye;

    void Awake() override;
    void Click() override;
    void OnDisable() override;
    // Designer fields: "hide", "eye" (object paths), "eyeOpen", "eyeClose".
    void ReadFields(engine::FieldReader& reader) override;
};

// Ends the turn-based main phase (broadcasts EndMainPhase).
class UIBtnEndMainPhase : public TweenButtonBase {
public:
    UIBtnEndMainPhase() = default;
    UIBtnEndMainPhase(const UIBtnEndMainPhase& o) : TweenButtonBase(o) {}
    void Click() override;
};

// A buff's icon (through an image model) and its stack count; children
// "Icon" and "Stack".
class UIBuffInfo : public engine::Component {
public:
    UIBuffInfo();
    UIBuffInfo(const UIBuffInfo& o);
    ~UIBuffInfo() override;
    engine::WeakRef<engine::Image> icon;
    engine::WeakRef<engine::Text> stack;
    std::unique_ptr<ImageModel> model;
    void Awake() override;
    void Init(const std::string& iconAddress, int stackCount);
};

// A line from its own position to a world point, ending in an arrow head
// (children "Line" and "Line/Arrow"); hidden until shown.
class UIUseCardArrow : public engine::Component {
public:
    UIUseCardArrow() = default;
    UIUseCardArrow(const UIUseCardArrow& o) : engine::Component(o) {}
    engine::WeakRef<engine::RectTransform> line, arrow;
    void Awake() override;
    void Start() override;
    void OnShow(engine::Vector3 worldPos);
    void OnHide();
};

enum class E_WaveType : int32_t { None = 0, Play = 1, End = 2 };

// One marker of the wave strip: its number, the boss look, the fill that
// runs when the wave is passed, and the line to the next marker.
class WaveInfoPre : public engine::Component {
public:
    WaveInfoPre() = default;
    WaveInfoPre(const WaveInfoPre& o) : engine::Component(o), waveSprites(o.waveSprites) {}
    std::vector<std::string> waveSprites = std::vector<std::string>(6);  // end, play, none; boss: end, play, none
    engine::WeakRef<engine::Image> waveIcon, wavePress;
    engine::WeakRef<engine::Text> waveNum;
    engine::WeakRef<engine::GameObject> lastWave;
    bool isBoss = false;
    E_WaveType state = E_WaveType::None;

    void Awake() override;
    void OnDestroy() override;
    void Init(int number, bool boss, float continueNum);
    void SetSate(E_WaveType type);
    void LastWave();
    // Runs the fill from 0 to 1 over a second, then calls `endAction`.
    void AnimPLay(std::function<void()> endAction);
    float Fill() const;
    // Designer field: "waveSprites" (six addresses).
    void ReadFields(engine::FieldReader& reader) override;
};

// The legacy wave strip: one marker per wave of the selected level plus a
// start marker, the current one playing; NextWaveAnim advances it and slides
// the panel along.
class AddWaveNum : public engine::Component {
public:
    AddWaveNum() = default;
    AddWaveNum(const AddWaveNum& o) : engine::Component(o) {}
    static constexpr float k_Step = 180.0f;
    engine::WeakRef<engine::Transform> wavePos;
    engine::WeakRef<WaveInfoPre> waveInfoPre;  // the marker template (child "WaveInfoPre", inactive)
    engine::WeakRef<engine::RectTransform> waveInfoPanel;
    std::vector<engine::WeakRef<WaveInfoPre>> waveObjList;
    int currentWave = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Init();
    void NextWave();
    void NextWavePre();
    float PanelX() const;

private:
    WaveInfoPre* Marker(int k) const;
    int m_entries = 0;
    bool m_listening = false;
};

// One row of the damage statistics: the card's icon, its damage and its
// share of the largest damage.
class DamegePre : public engine::Component {
public:
    DamegePre();
    DamegePre(const DamegePre& o);
    ~DamegePre() override;
    engine::WeakRef<engine::Image> charaIcon, damagePress;
    engine::WeakRef<engine::Text> damegeText;
    std::unique_ptr<ImageModel> cardModel;
    void Awake() override;
    void Init(const std::string& icon, float damege, float maxDamege);
};

// A ball that flies to a point in a given time, its renderer rising on an
// arc to `paraboalOffset` at half time and back, coloured by quality.
class EffectBall : public engine::Component {
public:
    EffectBall() = default;
    EffectBall(const EffectBall& o)
        : engine::Component(o), paraboalOffset(o.paraboalOffset), startColor(o.startColor), endColor(o.endColor) {}
    engine::WeakRef<engine::Transform> rendererRoot;   // child "Renderer"
    engine::WeakRef<engine::Renderer> ballRenderer;    // on the renderer root
    engine::WeakRef<engine::Renderer> trailRenderer;   // child "Renderer/Trail"
    engine::Vector3 paraboalOffset{0, 1, 0};
    std::vector<engine::Color> startColor, endColor;
    engine::Color trailStart, trailEnd;  // the trail's colours from the quality
    engine::Vector3 m_endPos;
    float m_duration = 0.0f;
    engine::UIEvent<> onForwardArrived;

    void Awake() override;
    void Update() override;
    void SetQuality(int quality);
    void MoveTo(engine::Vector3 position, float duration);
    bool Moving() const { return m_moving; }
    // Designer fields: "paraboalOffset", "startColor", "endColor" (lists of colours).
    void ReadFields(engine::FieldReader& reader) override;

private:
    bool m_moving = false, m_started = false;
    float m_left = 0.0f, m_speed = 0.0f;
    engine::Vector3 m_acc, m_vel;
};

// Points of a parabola between two points, one per frame, and a mover that
// walks them.
class ParabolaCurve : public engine::Component {
public:
    ParabolaCurve() = default;
    ParabolaCurve(const ParabolaCurve& o) : engine::Component(o) {}

    // The frame-by-frame sequence: Next(delta) gives the next point, nothing
    // once it has ended. Its height is the XY distance times `rate`.
    class Sequence {
    public:
        Sequence(engine::Vector3 start, engine::Vector3 end, float duration, float rate);
        std::optional<engine::Vector3> Next(float delta);

    private:
        engine::Vector3 m_start, m_end;
        float m_duration, m_s = 0.0f, m_a = 0.0f, m_b = 0.0f, m_elapsed = 0.0f;
        bool m_first = true, m_done = false;
    };
    static Sequence GetParabolaCurve(engine::Vector3 start, engine::Vector3 end, float duration, float rate) {
        return Sequence(start, end, duration, rate);
    }
    // Walks the points at rate 0.15, one a frame, placing the object at
    // (x, y + z / 2, 0).
    void Move(engine::Vector3 start, engine::Vector3 end, float duration);
    bool Moving() const { return m_seq.has_value(); }
    void Update() override;

private:
    std::optional<Sequence> m_seq;
};

struct Quadratic {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    Quadratic(float a_, float b_, float c_) : a(a_), b(b_), c(c_) {}
    float CalcY(float x) const { return a * x * x + b * x + c; }
};

// Plays its sound each time its object becomes active.
class PlaySoundOnEnable : public engine::Component {
public:
    PlaySoundOnEnable() = default;
    PlaySoundOnEnable(const PlaySoundOnEnable& o) : engine::Component(o), sound(o.sound) {}
    std::string sound = "XXXX";
    void OnEnable() override;
    void ReadFields(engine::FieldReader& reader) override;
};

// An image whose bottom edge has `m_Color1` and whose top edge has the
// image's colour. Only simple images draw; other types draw nothing.
class QuarnImage : public engine::Image {
public:
    QuarnImage() = default;
    QuarnImage(const QuarnImage& o) : engine::Image(o), m_Color1(o.m_Color1) {}
    engine::Color m_Color1 = engine::Color::white();
    void OnPopulateMesh(engine::VertexHelper& vh) override;
    void ReadFields(engine::FieldReader& reader) override;
};
