// A scroll view: dragging moves `content` inside `viewport`, with elastic
// or clamped edges and inertia; the normalised position runs 0..1 over the
// scrollable range (0 = left / bottom).
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    WeakRef<RectTransform> content;
    WeakRef<RectTransform> viewport;  // empty: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    UIEvent<Vector2> onValueChanged;
    // Template references: paths below this object, resolved when it wakes.
    std::string contentPath, viewportPath;

    Vector2 velocity() const { return m_velocity; }
    void SetVelocity(Vector2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = {}; }
    bool dragging() const { return m_dragging; }

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v);
    void SetVerticalNormalizedPosition(float v);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void Awake() override;
    void OnCloned(const Component& original) override;
    void LateUpdate() override;
    void ReadFields(FieldReader& reader) override;

    // Content bounds relative to the viewport, in viewport local units.
    Rect ContentBoundsInViewport() const;
    Rect ViewRect() const;

private:
    RectTransform* View() const;
    // How far the content lies outside the viewport (zero when inside).
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    // Shared body of the horizontal and vertical normalised-position setters.
    void SetAxisNormalizedPosition(bool vert, float value);
    float RubberDelta(float overStretching, float viewSize) const;

    Vector2 m_pointerStartLocal;
    Vector2 m_contentStartPosition;
    Vector2 m_prevPosition;
    Vector2 m_velocity;
    bool m_dragging = false;
    bool m_hasPrev = false;
};

}  // namespace engine
