/*
 * Drives the widgets through child objects that Awake looks up and keeps as weak references; these
 * are tested before use, so a template lacking a child just goes without that part. The wave strip
 * is the most connected piece: AddWaveNum::Init clones one marker per wave, NextWave starts the
 * fill of the current marker, and the end of that fill calls NextWavePre, which changes the looks
 * and slides the panel. EffectBall and ParabolaCurve only record a flight when asked; their Update
 * then advances it frame by frame. Tweens carry their component as target, so that OnDestroy can
 * kill them.
 */
#include "battle/flow/BattleWidgets.h"

#include <algorithm>
#include <cmath>

#include "config/tables/Tables.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteCatalog.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "foundation/AudioUtil.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "framework/ui/GameHelpers.h"
#include "framework/ui/PageLookup.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/ViewModels.h"
#include "player/save/SaveDataModule.h"

using namespace engine;

namespace {
using pagelookup::AtPath;
// An empty path gives null rather than being handed to Find, so a field left blank means "no
// object".
GameObject* ChildObject(Transform* root, const std::string& path) {
    Transform* t = path.empty() ? nullptr : root->Find(path);
    return t ? t->gameObject() : nullptr;
}
// Colour is not reached through the base Renderer here, so the two kinds that have one are tried
// in turn. Any other kind, and null, is left alone, which lets callers pass an unresolved weak
// reference.
void SetRendererColor(Renderer* r, Color c) {
    if (auto* s = dynamic_cast<SpriteRenderer*>(r))
        s->color = c;
    else if (auto* sh = dynamic_cast<ShapeRenderer*>(r))
        sh->color = c;
}
}  // namespace

// ---------------------------------------------------------------- eye toggle

void UIEyeBtn::ReadFields(FieldReader& reader) {
    TweenButtonBase::ReadFields(reader);
    reader.Read("hide", hidePath);
    reader.Read("eye", eyePath);
    reader.Read("eyeOpen", eyeOpen);
    reader.Read("eyeClose", eyeClose);
}

// The paths are resolved once, here; changing hidePath or eyePath afterwards has no effect on the
// references.
void UIEyeBtn::Awake() {
    TweenButtonBase::Awake();
    hide = ChildObject(transform(), hidePath);
    eye = AtPath<Image>(transform(), eyePath);
}

void UIEyeBtn::Click() {
    GameObject* h = hide.Get();
    if (!h) return;
    h->SetActive(!h->activeSelf());
    // activeSelf is read again after the toggle, so the sprite matches the new state and not the
    // one before the click.
    if (Image* e = eye.Get()) e->SetSprite(h->activeSelf() ? eyeOpen : eyeClose);
}

void UIEyeBtn::OnDisable() {
    if (GameObject* h = hide.Get()) h->SetActive(true);
    if (Image* e = eye.Get()) e->SetSprite(eyeOpen);
}

void UIBtnEndMainPhase::Click() { EventModule::BroadCast<E_GameEvent::EndMainPhase>(); }

// ---------------------------------------------------------------- buff icon

UIBuffInfo::UIBuffInfo() = default;
// Copies only the component base. The model is a unique_ptr tied to the source's own image, so a
// copy starts without one, finds its own children in Awake and builds its model in Init. The
// special members live in this file because ImageModel is only forward-declared in the header.
UIBuffInfo::UIBuffInfo(const UIBuffInfo& o) : engine::Component(o) {}
UIBuffInfo::~UIBuffInfo() = default;

void UIBuffInfo::Awake() {
    icon = AtPath<Image>(transform(), "Icon");
    stack = AtPath<Text>(transform(), "Stack");
}

// The model is made on first use, since it needs the image that Awake finds. If the image is not
// there yet, only the count is set, and a later call tries again.
void UIBuffInfo::Init(const std::string& iconAddress, int stackCount) {
    if (!model)
        if (Image* i = icon.Get()) model = std::make_unique<ImageModel>(i);
    if (model) model->ResPath(iconAddress);
    if (Text* t = stack.Get()) t->SetText(std::to_string(stackCount));
}

// ---------------------------------------------------------------- card-use arrow

void UIUseCardArrow::Awake() {
    line = AtPath<RectTransform>(transform(), "Line");
    arrow = AtPath<RectTransform>(transform(), "Line/Arrow");
}

void UIUseCardArrow::Start() {
    if (RectTransform* l = line.Get()) l->gameObject()->SetActive(false);
}

void UIUseCardArrow::OnShow(Vector3 worldPos) {
    RectTransform* l = line.Get();
    if (!l) return;
    l->gameObject()->SetActive(true);
    float scale = 1.0f;
    if (UIModule* ui = UIModule::Instance())
        if (Canvas* c = ui->UICanvas()) scale = c->scaleFactor();
    // Written as a negated test so that NaN is replaced too, not only zero and negative scales;
    // the next line divides by it.
    if (!(scale > 0.0f)) scale = 1.0f;
    // Dividing by the canvas scale turns the world offset into the units the rectangle's size is
    // set in: 300 world units at scale 2 make a length of 150.
    const Vector3 d = (worldPos - l->position()) / scale;
    const float length = d.magnitude();
    // With no distance there is no direction, so the former rotation stays. A target straight to
    // the right, d = (1, 0), gives atan2(-1, 0), which is -90 degrees and turns up into right.
    if (length > 0.0f) {
        // The line's up direction points at the target.
        const float degrees = std::atan2(-d.x, d.y) * 57.29578f;
        l->SetRotation(Quaternion::Euler(0, 0, degrees));
    }
    // The head's height is taken off the line, so line and head together span the distance: 150
    // with a head of 30 leaves a line of 120. A target nearer than the head gives length zero,
    // never a negative size.
    const float head = arrow.Get() ? arrow.Get()->rect().height : 0.0f;
    l->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, std::max(0.0f, length - head));
}

void UIUseCardArrow::OnHide() {
    if (RectTransform* l = line.Get()) l->gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- wave strip

void WaveInfoPre::ReadFields(FieldReader& reader) {
    std::vector<std::string> sprites;
    // Read into a local list, so the six empty defaults survive when the field is absent. Six are
    // required because SetSate picks entries 0 to 5.
    if (reader.Read("waveSprites", sprites)) {
        if (sprites.size() != 6) reader.Fail("waveSprites", "must list six sprites");
        waveSprites = std::move(sprites);
    }
}

void WaveInfoPre::Awake() {
    waveIcon = AtPath<Image>(transform(), "WaveIcon");
    wavePress = AtPath<Image>(transform(), "WavePress");
    waveNum = AtPath<Text>(transform(), "WaveNum");
    lastWave = ChildObject(transform(), "LastWave");
}

void WaveInfoPre::OnDestroy() { TweenManager::Instance().Kill(this); }

// Call this before SetSate: it stores isBoss, which SetSate uses to choose the sprite, and does
// not refresh the icon itself.
void WaveInfoPre::Init(int number, bool boss, float continueNum) {
    if (Text* t = waveNum.Get()) t->SetText(std::to_string(number));
    isBoss = boss;
    if (Image* p = wavePress.Get()) p->SetFillAmount(continueNum);
}

// The order of waveSprites is the reverse of the enum's: End is 0, Play 1, None 2, and a boss adds
// 3. A boss wave in play therefore shows entry 4.
void WaveInfoPre::SetSate(E_WaveType type) {
    state = type;
    int index = 2;
    if (type == E_WaveType::Play) index = 1;
    if (type == E_WaveType::End) index = 0;
    if (isBoss) index += 3;
    if (Image* i = waveIcon.Get()) i->SetSprite(waveSprites[static_cast<size_t>(index)]);
}

void WaveInfoPre::LastWave() {
    if (GameObject* g = lastWave.Get()) g->SetActive(false);
}

float WaveInfoPre::Fill() const {
    const Image* p = wavePress.Get();
    return p ? p->fillAmount() : 0.0f;
}

void WaveInfoPre::AnimPLay(std::function<void()> endAction) {
    // The setter holds the image weakly because it runs over later frames, when the image may be
    // gone. The marker is the tween's target, which is what OnDestroy kills by.
    WeakRef<Image> press = wavePress;
    TweenManager::Instance()
        .To(0.0f, 1.0f, 1.0f, [press](float v) {
            if (Image* p = press.Get()) p->SetFillAmount(v);
        })
        .SetTarget(this)
        .OnComplete(std::move(endAction));
}

// wavePos and waveInfoPanel are the same child, once as the parent of the markers and once as the
// rectangle to slide; moving the panel thus moves every marker with it.
void AddWaveNum::Awake() {
    wavePos = transform()->Find("WavePos");
    waveInfoPre = AtPath<WaveInfoPre>(transform(), "WaveInfoPre");
    waveInfoPanel = AtPath<RectTransform>(transform(), "WavePos");
}

void AddWaveNum::Start() {
    // The flag pairs one registration with one removal. Listening lasts until OnDestroy, not just
    // while the object is active.
    if (!m_listening) EventModule::SetListener<E_GameEvent::NextWaveAnim, &AddWaveNum::NextWave>(this, true);
    m_listening = true;
}

void AddWaveNum::OnDestroy() {
    if (m_listening) EventModule::SetListener<E_GameEvent::NextWaveAnim, &AddWaveNum::NextWave>(this, false);
    m_listening = false;
    TweenManager::Instance().Kill(this);
}

// Returns null outside the list and for a destroyed marker, so callers can ask for currentWave + 1
// without checking for the end of the strip.
WaveInfoPre* AddWaveNum::Marker(int k) const {
    if (k < 0 || k >= static_cast<int>(waveObjList.size())) return nullptr;
    return waveObjList[static_cast<size_t>(k)].Get();
}

float AddWaveNum::PanelX() const {
    const RectTransform* p = waveInfoPanel.Get();
    return p ? p->anchoredPosition().x : 0.0f;
}

// Rebuilds the strip from the saved level and can be called again. List and count are emptied
// before the lookups, so a missing level or template leaves an empty strip. Marker 0 is the start
// and marker k stands for wave k. For wave 4, currentWave is 3, markers 0 to 3 are ended and
// marker 4 plays.
void AddWaveNum::Init() {
    const int wave = LevelHelper::Wave();
    currentWave = wave - 1;
    for (auto& m : waveObjList)
        if (WaveInfoPre* w = m.Get()) Destroy(w->gameObject());
    waveObjList.clear();
    m_entries = 0;
    const cfg::Tables* t = DataTableModule::Tables();
    const GameSaveData* g = SaveDataModule::GameSave();
    const cfg::LevelConfig* level = t && g ? t->TblLevel.GetOrDefault(g->playerSelectedLv) : nullptr;
    WaveInfoPre* tpl = waveInfoPre.Get();
    Transform* parent = wavePos.Get();
    if (!level || !tpl || !parent) return;
    m_entries = static_cast<int>(level->WaveList.size());
    for (int k = 0; k <= m_entries; ++k) {
        GameObject* go = GameObject::Instantiate(*tpl->gameObject(), parent);
        go->SetActive(true);
        WaveInfoPre* marker = go->GetComponent<WaveInfoPre>();
        waveObjList.emplace_back(marker);
        if (k == 0) {
            marker->Init(0, false, wave > 1 ? 1.0f : 0.0f);
            marker->SetSate(E_WaveType::End);
            continue;
        }
        const cfg::LevelWaveConfig* row = t->TblLevelWave.GetOrDefault(level->WaveList[static_cast<size_t>(k - 1)]);
        const bool boss = row && row->GachaCardCount > 2;
        if (wave > 1 && k < wave) {
            // The wave just before the current one keeps an empty fill, because currentWave points
            // at it and the next NextWave animates it from 0 to 1. Earlier markers are already
            // full.
            marker->Init(k, boss, k == wave - 1 ? 0.0f : 1.0f);
            marker->SetSate(E_WaveType::End);
        } else {
            marker->Init(k, boss, 0.0f);
            marker->SetSate(E_WaveType::None);
        }
    }
    // Puts the panel where the passed waves would have brought it: wave 6 gives currentWave 5 and
    // x = 360 - 180 * 5 = -540. Only x changes.
    if (wave > 1 && currentWave > 2)
        if (RectTransform* p = waveInfoPanel.Get())
            p->SetAnchoredPosition({360.0f - k_Step * static_cast<float>(currentWave), p->anchoredPosition().y});
    if (WaveInfoPre* last = Marker(m_entries)) last->LastWave();
    if (WaveInfoPre* next = Marker(currentWave + 1)) next->SetSate(E_WaveType::Play);
}

// Does nothing when no marker follows the current one, which also covers an empty strip.
// currentWave goes up at once, while the fill still runs, so NextWavePre finds the new index a
// second later.
void AddWaveNum::NextWave() {
    if (currentWave + 1 >= static_cast<int>(waveObjList.size())) return;
    // The tween belongs to the marker, not to this strip, so the callback must check that the
    // strip still exists.
    WeakRef<AddWaveNum> self(this);
    if (WaveInfoPre* cur = Marker(currentWave))
        cur->AnimPLay([self] {
            if (AddWaveNum* s = self.Get()) s->NextWavePre();
        });
    if (WaveInfoPre* next = Marker(currentWave + 1)) next->SetSate(E_WaveType::Play);
    ++currentWave;
}

// Runs after the fill: the marker that was playing ends and the one after it plays. From
// currentWave 3 with marker 4 playing, NextWave makes it 4, and here marker 4 ends and marker 5
// plays.
void AddWaveNum::NextWavePre() {
    if (WaveInfoPre* cur = Marker(currentWave)) cur->SetSate(E_WaveType::End);
    if (WaveInfoPre* next = Marker(currentWave + 1)) next->SetSate(E_WaveType::Play);
    // The panel rests near both ends of the strip: with 10 waves it slides only for currentWave 3
    // to 7.
    if (currentWave > 2 && currentWave <= m_entries - 3)
        if (RectTransform* p = waveInfoPanel.Get()) {
            WeakRef<RectTransform> panel(p);
            const Vector2 from = p->anchoredPosition();
            TweenManager::Instance()
                .To(from.x, from.x - k_Step, 1.0f, [panel, from](float x) {
                    if (RectTransform* r = panel.Get()) r->SetAnchoredPosition({x, from.y});
                })
                .SetTarget(this);
        }
}

// ---------------------------------------------------------------- damage row

DamegePre::DamegePre() = default;
DamegePre::DamegePre(const DamegePre& o) : engine::Component(o) {}
DamegePre::~DamegePre() = default;

void DamegePre::Awake() {
    charaIcon = AtPath<Image>(transform(), "CharaIcon");
    damagePress = AtPath<Image>(transform(), "DamagePress");
    damegeText = AtPath<Text>(transform(), "DamegeText");
}

// The bar shows the share of the largest damage, so 250 of 1000 fills 0.25, and the text is
// rounded to a whole number. A row without positive damage hides itself; a later call with damage
// shows it again.
void DamegePre::Init(const std::string& icon, float damege, float maxDamege) {
    if (!cardModel)
        if (Image* i = charaIcon.Get()) cardModel = std::make_unique<ImageModel>(i);
    if (cardModel) cardModel->ResPath(PathHelper::GetCardIcon(icon));
    if (Text* t = damegeText.Get()) t->SetText(std::to_string(static_cast<long long>(std::lround(damege))));
    // A largest damage of zero fills nothing.
    if (Image* p = damagePress.Get()) p->SetFillAmount(maxDamege > 0.0f ? damege / maxDamege : 0.0f);
    gameObject()->SetActive(damege > 0.0f);
}

// ---------------------------------------------------------------- effect ball

void EffectBall::ReadFields(FieldReader& reader) {
    reader.Read("paraboalOffset", paraboalOffset);
    reader.Read("startColor", startColor);
    reader.Read("endColor", endColor);
}

void EffectBall::Awake() {
    if (Transform* r = transform()->Find("Renderer")) {
        rendererRoot = r;
        ballRenderer = r->gameObject()->GetComponent<Renderer>();
        trailRenderer = AtPath<Renderer>(r, "Trail");
    }
}

void EffectBall::SetQuality(int quality) {
    // Without a start colour for this quality nothing changes. endColor may be the shorter list;
    // trailEnd then keeps its former value.
    if (quality < 0 || quality >= static_cast<int>(startColor.size())) return;
    const Color c = startColor[static_cast<size_t>(quality)];
    SetRendererColor(ballRenderer.Get(), c);
    trailStart = c;
    if (quality < static_cast<int>(endColor.size())) trailEnd = endColor[static_cast<size_t>(quality)];
    SetRendererColor(trailRenderer.Get(), trailStart);
}

// Only records the flight. Speed and arc are worked out in the next Update from the position held
// then, so a call in mid-flight starts a new flight from the current place.
void EffectBall::MoveTo(Vector3 position, float duration) {
    m_endPos = position;
    m_duration = duration;
    m_moving = true;
    m_started = false;
}

void EffectBall::Update() {
    if (!m_moving) return;
    if (!m_started) {
        m_started = true;
        m_left = m_duration;
        const float half = m_duration / 2.0f;
        // The speed covers 95 percent of the distance in the duration: 10 units in 2 seconds give
        // 4.75 a second. The tests on duration and half avoid dividing by zero.
        m_speed = m_duration > 0.0f ? 0.95f * Vector3::Distance(transform()->position(), m_endPos) / m_duration : 0.0f;
        // From rest at the top, height = acc * half² / 2, so acc = offset * 2 / half², and the
        // starting velocity acc * half is used up exactly at half time. For 2 seconds, acc and
        // velocity are both 2 * offset and the peak is 1 * offset, apart from the error of frame
        // steps.
        m_acc = half > 0.0f ? paraboalOffset * (2.0f / (half * half)) : Vector3{};
        m_vel = m_acc * half;
    }
    if (m_left > 0.0f) {
        const float dt = Time::deltaTime();
        m_left -= dt;
        const Vector3 pos = transform()->position();
        const Vector3 to = m_endPos - pos;
        const float dist = to.magnitude();
        const float step = m_speed * dt;
        // Snaps to the target when the step would reach or pass it, which prevents overshoot and a
        // division by a zero distance.
        transform()->SetPosition(dist <= step || dist <= 0.0f ? m_endPos : pos + to * (step / dist));
        if (Transform* r = rendererRoot.Get()) r->SetLocalPosition(r->localPosition() + m_vel * dt);
        m_vel = m_vel - m_acc * dt;
        return;
    }
    // Cleared before the event, so a listener can call MoveTo for another flight without having it
    // cancelled here.
    m_moving = false;
    onForwardArrived.Invoke();
}

// ---------------------------------------------------------------- parabola

ParabolaCurve::Sequence::Sequence(Vector3 start, Vector3 end, float duration, float rate)
    : m_start(start), m_end(end), m_duration(duration) {
    // Distance is measured in XY only. Without any, the sequence is over before its first point,
    // which also keeps m_s out of the divisions below.
    m_s = Vector2::Distance(start.xy(), end.xy());
    if (m_s <= 0.0f) {
        m_done = true;
        return;
    }
    const float h = m_s * rate;
    // Solves a*d² + b*d to be 0 at both ends and h halfway. For distance 10 and rate 0.15, h is
    // 1.5, a is -0.06 and b is 0.6; at d = 5 that is 3 - 1.5 = 1.5.
    m_a = -4.0f * h / (m_s * m_s);
    m_b = 4.0f * h / m_s;
}

std::optional<Vector3> ParabolaCurve::Sequence::Next(float delta) {
    if (m_done) return std::nullopt;
    // The first call ignores its delta so that the start point itself is given out.
    if (m_first)
        m_first = false;
    else
        m_elapsed += delta;
    const float p = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
    // The exact end point is given once, whatever the last delta was; the call after it returns
    // nothing. A duration of zero or less comes here on the first call.
    if (p >= 1.0f) {
        m_done = true;
        return m_end;
    }
    const Vector3 flat = m_start + (m_end - m_start) * p;
    const float d = p * m_s;
    return Vector3{flat.x, flat.y, m_start.z + m_b * d + m_a * d * d};
}

// Replaces a walk still in progress; the new one begins at its own start point in the next Update.
void ParabolaCurve::Move(Vector3 start, Vector3 end, float duration) { m_seq.emplace(start, end, duration, 0.15f); }

void ParabolaCurve::Update() {
    if (!m_seq) return;
    std::optional<Vector3> p = m_seq->Next(Time::deltaTime());
    // The end point was placed in an earlier Update, so Moving stays true for one more frame after
    // arrival.
    if (!p) {
        m_seq.reset();
        return;
    }
    // The arc's height is shown as a shift in y: a peak of 1.5 lifts the object by 0.75.
    transform()->SetPosition({p->x, p->y + 0.5f * p->z, 0.0f});
}

// ---------------------------------------------------------------- sound, gradient

void PlaySoundOnEnable::ReadFields(FieldReader& reader) { reader.Read("sound", sound); }
void PlaySoundOnEnable::OnEnable() { AudioUtil::PlayOneShot(sound, 0.15f); }

void QuarnImage::ReadFields(FieldReader& reader) {
    Image::ReadFields(reader);
    reader.Read("m_Color1", m_Color1);
}

void QuarnImage::OnPopulateMesh(VertexHelper& vh) {
    // Cleared before the type test, so an image of another type is left with an empty mesh and not
    // an old one.
    vh.Clear();
    if (type != Type::Simple) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // Sprites carry no padding here, so the quad is the whole rectangle.
    const Rect r = rt->rect();
    const bool textured = !sprite.empty();
    const Color top = color();
    auto vert = [&](float x, float y, Color c, float u, float v) {
        UIVertex out;
        out.position = {x, y, 0};
        out.color = c;
        out.uv0 = textured ? Vector4{u, v, 0, 0} : Vector4{};
        return out;
    };
    // The corners run round the rectangle from bottom left through top left, since a quad is cut
    // into two triangles and a crossed order would fold it. The gradient comes from blending the
    // vertex colours between bottom and top.
    const UIVertex quad[4] = {vert(r.xMin(), r.yMin(), m_Color1, 0, 0), vert(r.xMin(), r.yMax(), top, 0, 1),
                              vert(r.xMax(), r.yMax(), top, 1, 1), vert(r.xMax(), r.yMin(), m_Color1, 1, 0)};
    vh.AddUIVertexQuad(quad);
}
