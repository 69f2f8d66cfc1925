// Layout groups place their active children (those without LayoutElement
// ignoreLayout) each frame: in a row, in a column, or in a grid. Children are
// anchored to the group's top-left and sized from their own size or their
// LayoutElement's preferred size; "control" and "force expand" flags stretch
// them. A ContentSizeFitter sizes a rectangle to its layout's preferred size.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/render/RenderTypes.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    void ReadFields(FieldReader& reader) override;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children now.
    virtual void SetLayout() = 0;
    // Size the children need (padding included).
    virtual Vector2 PreferredSize() = 0;
    std::vector<RectTransform*> LayoutChildren() const;
    RectTransform* rectTransform() const;
    void ReadFields(FieldReader& reader) override;

protected:
    static Vector2 ChildPreferredSize(RectTransform* child);
    static void PlaceChild(RectTransform* child, float x, float yFromTop, Vector2 size);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool reverseArrangement = false;
    void ReadFields(FieldReader& reader) override;

protected:
    void Layout(bool vertical);
    Vector2 Preferred(bool vertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void SetLayout() override { Layout(false); }
    Vector2 PreferredSize() override { return Preferred(false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void SetLayout() override { Layout(true); }
    Vector2 PreferredSize() override { return Preferred(true); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Columns and rows used for `count` children at the current width / height.
    Vector2Int GridSize(int count) const;
    void SetLayout() override;
    Vector2 PreferredSize() override;
    void ReadFields(FieldReader& reader) override;
};

class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void Fit();
    void ReadFields(FieldReader& reader) override;
};

}  // namespace engine
