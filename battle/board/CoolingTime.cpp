/*
 * Looks up the widget's images by path on first use and drives their fill and sprite, then places
 * the widget over its target in each LateUpdate. Placement goes from the target's world position
 * to the screen and from there onto the parent's rectangle, so it needs a parent with a
 * RectTransform and a main camera. If any of these is absent, the bar keeps its last position.
 */
#include "battle/board/CoolingTime.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"

// An empty path means the widget's own object. A failed search leaves the cache empty, so the next
// call searches again and finds an image added later.
engine::Image* CoolingTime::Find(engine::WeakRef<engine::Image>& cache, const std::string& path) {
    if (engine::Image* i = cache.Get()) return i;
    engine::Transform* t = path.empty() ? transform() : transform()->Find(path);
    engine::Image* i = t ? t->gameObject()->GetComponent<engine::Image>() : nullptr;
    cache = i;
    return i;
}

engine::Image* CoolingTime::imgTime() { return Find(m_imgTime, m_imgTimePath); }
engine::Image* CoolingTime::maskImgTimeBG() { return Find(m_maskBG, m_maskBGPath); }
engine::Image* CoolingTime::maskImgTime() { return Find(m_mask, m_maskPath); }

float CoolingTime::FillAmount() {
    engine::Image* bg = maskImgTimeBG();
    return bg ? bg->fillAmount() : 0.0f;
}

// The fill goes to the two masks and the sprite to the time image and its mask, so the two setters
// touch different pairs.
void CoolingTime::SetFillAmount(float value) {
    if (engine::Image* bg = maskImgTimeBG()) bg->SetFillAmount(value);
    if (engine::Image* m = maskImgTime()) m->SetFillAmount(value);
}

std::string CoolingTime::sprite() {
    engine::Image* i = imgTime();
    return i ? i->sprite : std::string();
}

void CoolingTime::SetSprite(const std::string& address) {
    if (engine::Image* i = imgTime()) i->SetSprite(address);
    if (engine::Image* m = maskImgTime()) m->SetSprite(address);
}

void CoolingTime::Show() {
    // Zeroed before activation so that a reused widget does not appear with its previous fill.
    SetFillAmount(0.0f);
    gameObject()->SetActive(true);
}

void CoolingTime::Hide() {
    SetFillAmount(0.0f);
    gameObject()->SetActive(false);
}

void CoolingTime::Follow(engine::Transform* target, float height) {
    // Held weakly: once the target is destroyed, LateUpdate stops moving the bar.
    m_target = target;
    m_height = height;
}

void CoolingTime::LateUpdate() {
    engine::Transform* target = m_target.Get();
    engine::Transform* parent = transform()->parent();
    if (!target || !parent) return;
    auto* rect = parent->gameObject()->GetComponent<engine::RectTransform>();
    engine::Camera* cam = engine::Camera::main();
    if (!rect || !cam) return;
    const engine::Vector3 p = target->position();
    // The height is added in world space before projection, so its size on screen follows the
    // camera's zoom.
    const engine::Vector3 screen = cam->WorldToScreenPoint({p.x, p.y + m_height, p.z});
    engine::Canvas* canvas = rect->gameObject()->GetComponentInParent<engine::Canvas>();
    engine::Vector3 at;
    if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, {screen.x, screen.y},
                                                                         canvas ? canvas->eventCamera() : nullptr, at))
        return;
    // Only x and y come from the projection; world z is forced to 0.
    transform()->SetPosition({at.x, at.y, 0.0f});
}

void CoolingTime::ReadFields(engine::FieldReader& r) {
    r.Read("imgTime", m_imgTimePath);
    r.Read("maskImgTimeBG", m_maskBGPath);
    r.Read("maskImgTime", m_maskPath);
}
