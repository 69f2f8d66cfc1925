/*
 * Arranges child rectangles in a row, a column or a grid, and sizes an object to its content. Each
 * pass gathers the participating children afresh with LayoutChildren, works out positions measured
 * from the parent's top left corner, and writes them through PlaceChild, which overwrites the
 * child's anchors, size and position. The preferred-size methods do the same sums without moving
 * anything, and ContentSizeFitter uses them, or a Text's own measurements, to resize its object.
 * Nothing is cached between calls, so results follow the current rectangles and fields.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Fraction of the free space placed before the children for an alignment.
float AlignX(TextAnchor a) { return (static_cast<int>(a) % 3) * 0.5f; }
float AlignY(TextAnchor a) { return (static_cast<int>(a) / 3) * 0.5f; }  // 0 top, 1 bottom

// Built once, on first use. The transparent std::less<> lets a lookup use a string view without
// making a std::string.
const std::map<std::string, TextAnchor, std::less<>>& AnchorNames() {
    static const std::map<std::string, TextAnchor, std::less<>> names = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
    return names;
}
}  // namespace

void LayoutElement::ReadFields(FieldReader& r) {
    r.Read("ignoreLayout", ignoreLayout);
    r.Read("minWidth", minWidth);
    r.Read("minHeight", minHeight);
    r.Read("preferredWidth", preferredWidth);
    r.Read("preferredHeight", preferredHeight);
    r.Read("flexibleWidth", flexibleWidth);
    r.Read("flexibleHeight", flexibleHeight);
}

// Null when the object has a plain Transform; the layout methods then do nothing.
RectTransform* LayoutGroup::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

// Returns the children in hierarchy order, which is the order they are laid out in. Inactive
// children take no space, and ignoreLayout counts only while its LayoutElement is enabled.
std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* t : transform()->children()) {
        auto* rt = dynamic_cast<RectTransform*>(t);
        if (!rt || !rt->gameObject()->activeSelf()) continue;
        if (auto* le = rt->gameObject()->GetComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// Starts from the child's current size and lets an enabled LayoutElement replace each axis
// separately; a negative preferred value means not set, while 0 is a real size. Without an
// element, the size written by PlaceChild is what the next pass measures.
Vector2 LayoutGroup::ChildPreferredSize(RectTransform* child) {
    Vector2 size = child->rect().size();
    if (auto* le = child->gameObject()->GetComponent<LayoutElement>(); le && le->enabled()) {
        if (le->preferredWidth >= 0) size.x = le->preferredWidth;
        if (le->preferredHeight >= 0) size.y = le->preferredHeight;
    }
    return size;
}

// Takes the top left corner of the child with y growing downwards and converts it to an anchored
// position, which refers to the pivot with y growing upwards. At x 10 and yFromTop 20, a 100 by 40
// child with its pivot in the middle lands at (60, -40).
void LayoutGroup::PlaceChild(RectTransform* child, float x, float yFromTop, Vector2 size) {
    Vector2 pivot = child->pivot();
    // Both anchors go to the parent's top left corner first: only with the anchors at one point is
    // the size delta equal to the size itself.
    child->SetAnchors({0, 1}, {0, 1});
    child->SetSizeDelta(size);
    child->SetAnchoredPosition({x + size.x * pivot.x, -(yFromTop + size.y * (1 - pivot.y))});
}

void LayoutGroup::ReadFields(FieldReader& r) {
    r.Read("paddingLeft", padding.left);
    r.Read("paddingRight", padding.right);
    r.Read("paddingTop", padding.top);
    r.Read("paddingBottom", padding.bottom);
    r.ReadEnum("childAlignment", childAlignment, AnchorNames());
}

void HorizontalOrVerticalLayoutGroup::ReadFields(FieldReader& r) {
    LayoutGroup::ReadFields(r);
    r.Read("spacing", spacing);
    r.Read("childControlWidth", childControlWidth);
    r.Read("childControlHeight", childControlHeight);
    r.Read("childForceExpandWidth", childForceExpandWidth);
    r.Read("childForceExpandHeight", childForceExpandHeight);
    r.Read("reverseArrangement", reverseArrangement);
}

// Sums the children along the main axis and takes the largest across it. Three children 50 wide
// with spacing 10 and horizontal padding of 10 in total make a row of 150 + 20 + 10 = 180.
Vector2 HorizontalOrVerticalLayoutGroup::Preferred(bool vertical) {
    auto kids = LayoutChildren();
    float main = 0, cross = 0;
    for (auto* c : kids) {
        Vector2 s = ChildPreferredSize(c);
        main += vertical ? s.y : s.x;
        cross = std::max(cross, vertical ? s.x : s.y);
    }
    // The size is unsigned, so subtracting 1 from an empty list would wrap to a huge number.
    if (kids.size() > 1) main += spacing * (kids.size() - 1);
    return vertical ? Vector2{cross + padding.horizontal(), main + padding.vertical()}
                    : Vector2{main + padding.horizontal(), cross + padding.vertical()};
}

// One routine serves rows and columns: `vertical` picks which of width and height is the main
// axis, and the settings below are swapped to match.
void HorizontalOrVerticalLayoutGroup::Layout(bool vertical) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    auto kids = LayoutChildren();
    // Reverses only the local list, before measuring, so that sizes[i] still belongs to kids[i];
    // the hierarchy keeps its order.
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    if (kids.empty()) return;
    Rect r = rt->rect();
    float availMain = (vertical ? r.height - padding.vertical() : r.width - padding.horizontal());
    float availCross = (vertical ? r.width - padding.horizontal() : r.height - padding.vertical());
    bool controlMain = vertical ? childControlHeight : childControlWidth;
    bool controlCross = vertical ? childControlWidth : childControlHeight;
    bool expandMain = vertical ? childForceExpandHeight : childForceExpandWidth;
    bool expandCross = vertical ? childForceExpandWidth : childForceExpandHeight;

    // Every child is measured before the first is placed, because the free space depends on the
    // total.
    std::vector<Vector2> sizes;
    float total = 0;
    for (auto* c : kids) {
        Vector2 s = ChildPreferredSize(c);
        sizes.push_back(s);
        total += vertical ? s.y : s.x;
    }
    total += spacing * (kids.size() - 1);
    // Never negative: children that do not fit start at the padding and run past the far edge
    // instead of being shrunk.
    float extra = std::max(0.0f, availMain - total);
    // With 300 available, children of 50 and 100 and spacing 10, the total is 160 and 140 is left
    // over. Expanding adds 70 to each slot, giving slots of 120 and 170 that fill the 300 with the
    // gap.
    float slotExtra = expandMain ? extra / kids.size() : 0.0f;
    float alignMain = vertical ? AlignY(childAlignment) : AlignX(childAlignment);
    float alignCross = vertical ? AlignX(childAlignment) : AlignY(childAlignment);
    // Free space is used once: either shared among the slots, or placed before the first child
    // according to the alignment. In the example above, centred children without expansion start
    // at 70.
    float pos = expandMain ? 0.0f : extra * alignMain;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vector2 s = sizes[i];
        float mainSize = vertical ? s.y : s.x;
        float crossSize = vertical ? s.x : s.y;
        float slot = mainSize + slotExtra;
        float offsetInSlot = 0;
        // A controlled child fills its slot; otherwise it keeps its size and is aligned inside the
        // slot. Without expansion the slot equals the child's size, so both cases give the same
        // result.
        if (controlMain) mainSize = slot;
        else offsetInSlot = (slot - mainSize) * alignMain;
        // Across the main axis a controlled child is stretched to the full space or, without
        // expansion, only limited to it. An uncontrolled one may be larger, and the overhang is
        // then split by the alignment: 120 in a space of 100, centred, starts at -10.
        if (controlCross && expandCross) crossSize = availCross;
        else if (controlCross) crossSize = std::min(crossSize, availCross);
        float crossPos = (availCross - crossSize) * alignCross;
        if (vertical) PlaceChild(kids[i], padding.left + crossPos, padding.top + pos + offsetInSlot, {crossSize, mainSize});
        else PlaceChild(kids[i], padding.left + pos + offsetInSlot, padding.top + crossPos, {mainSize, crossSize});
        pos += slot + spacing;
    }
}

// Returns columns and rows for `count` cells. With at least one child both are 1 or more, which
// SetLayout relies on when it divides by them.
Vector2Int GridLayoutGroup::GridSize(int count) const {
    if (count <= 0) return {0, 0};
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    int cols = 1, rows = 1;
    // Guards the divisions below against a constraint of zero or less.
    int n = std::max(constraintCount, 1);
    if (constraint == Constraint::FixedColumnCount) {
        cols = n;
        // Integer division rounded up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
        rows = (count + cols - 1) / cols;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = n;
        cols = (count + rows - 1) / rows;
    } else {
        float cw = cellSize.x + spacing.x, ch = cellSize.y + spacing.y;
        // n cells have only n - 1 gaps, so one spacing is added to the width before dividing by
        // cell plus gap. With 320 available, cells of 100 and spacing 10, 330 / 110 gives 3
        // columns. The 0.001 keeps rounding error from losing a column that fits exactly, and a
        // step of zero or less falls back to 1.
        int fitCols = cw > 0 ? static_cast<int>(std::floor((r.width - padding.horizontal() + spacing.x + 0.001f) / cw)) : 1;
        int fitRows = ch > 0 ? static_cast<int>(std::floor((r.height - padding.vertical() + spacing.y + 0.001f) / ch)) : 1;
        fitCols = std::max(fitCols, 1);
        fitRows = std::max(fitRows, 1);
        if (startAxis == Axis::Horizontal) {
            // No more columns than children, so that the alignment in SetLayout works with the
            // width really used.
            cols = std::min(fitCols, count);
            rows = (count + cols - 1) / cols;
        } else {
            rows = std::min(fitRows, count);
            cols = (count + rows - 1) / rows;
        }
    }
    return {cols, rows};
}

// With the Flexible constraint the cell counts come from the current rectangle, so the preferred
// size changes with it.
Vector2 GridLayoutGroup::PreferredSize() {
    Vector2Int g = GridSize(static_cast<int>(LayoutChildren().size()));
    return {padding.horizontal() + g.x * cellSize.x + std::max(0, g.x - 1) * spacing.x,
            padding.vertical() + g.y * cellSize.y + std::max(0, g.y - 1) * spacing.y};
}

void GridLayoutGroup::SetLayout() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    auto kids = LayoutChildren();
    int count = static_cast<int>(kids.size());
    if (count == 0) return;
    Vector2Int g = GridSize(count);
    Rect r = rt->rect();
    // Size of the whole block of cells; the space left around it is divided by childAlignment.
    float blockW = g.x * cellSize.x + std::max(0, g.x - 1) * spacing.x;
    float blockH = g.y * cellSize.y + std::max(0, g.y - 1) * spacing.y;
    float startX = padding.left + (r.width - padding.horizontal() - blockW) * AlignX(childAlignment);
    float startY = padding.top + (r.height - padding.vertical() - blockH) * AlignY(childAlignment);
    bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
    bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
    for (int i = 0; i < count; ++i) {
        int col, row;
        // The start axis decides which index runs fastest: Horizontal fills a row before moving
        // on, Vertical a column.
        if (startAxis == Axis::Horizontal) {
            col = i % g.x;
            row = i / g.x;
        } else {
            row = i % g.y;
            col = i / g.y;
        }
        // Starting from another corner mirrors the indices. In a grid of 3 columns and 2 rows
        // filled by rows, child 4 is at column 1, row 1; from LowerRight it moves to column 1, row
        // 0.
        if (fromRight) col = g.x - 1 - col;
        if (fromBottom) row = g.y - 1 - row;
        // Every child gets cellSize, whatever its own preferred size.
        PlaceChild(kids[i], startX + col * (cellSize.x + spacing.x), startY + row * (cellSize.y + spacing.y), cellSize);
    }
}

void GridLayoutGroup::ReadFields(FieldReader& r) {
    LayoutGroup::ReadFields(r);
    r.Read("cellSize", cellSize);
    r.Read("spacing", spacing);
    r.ReadEnum("startCorner", startCorner,
               {{"UpperLeft", Corner::UpperLeft}, {"UpperRight", Corner::UpperRight},
                {"LowerLeft", Corner::LowerLeft}, {"LowerRight", Corner::LowerRight}});
    r.ReadEnum("startAxis", startAxis, {{"Horizontal", Axis::Horizontal}, {"Vertical", Axis::Vertical}});
    r.ReadEnum("constraint", constraint,
               {{"Flexible", Constraint::Flexible}, {"FixedColumnCount", Constraint::FixedColumnCount},
                {"FixedRowCount", Constraint::FixedRowCount}});
    r.Read("constraintCount", constraintCount);
}

// An enabled layout group takes precedence over a Text on the same object, and a disabled one is
// passed over. With neither, the size is left as it is. Both axes are measured before either is
// changed.
void ContentSizeFitter::Fit() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    Vector2 pref;
    bool have = false;
    if (auto* g = gameObject()->GetComponent<LayoutGroup>(); g && g->enabled()) {
        pref = g->PreferredSize();
        have = true;
    } else if (auto* t = gameObject()->GetComponent<Text>(); t && t->enabled()) {
        pref = {t->preferredWidth(), t->preferredHeight()};
        have = true;
    }
    if (!have) return;
    // An Unconstrained axis is not written, so it keeps the size it was given elsewhere.
    if (horizontalFit != FitMode::Unconstrained)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, horizontalFit == FitMode::MinSize ? 0.0f : pref.x);
    if (verticalFit != FitMode::Unconstrained)
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, verticalFit == FitMode::MinSize ? 0.0f : pref.y);
}

void ContentSizeFitter::ReadFields(FieldReader& r) {
    const std::map<std::string, FitMode, std::less<>> names = {
        {"Unconstrained", FitMode::Unconstrained}, {"MinSize", FitMode::MinSize}, {"PreferredSize", FitMode::PreferredSize}};
    r.ReadEnum("horizontalFit", horizontalFit, names);
    r.ReadEnum("verticalFit", verticalFit, names);
}

}  // namespace engine
