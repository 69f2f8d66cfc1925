// Rich-text markup and layout of arbitrary bytes: never crashes, runs stay
// inside the text, lines stay finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/render/RichText.h"

// Byte 0 sets both the font size (4 to 63) and the layout width (0 to 255), and byte 1 gives the
// anchor and two flags: 0x35 is 53, so anchor 8 with wrap and rich text on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    engine::TextStyle st;
    st.fontSize = 4.0f + data[0] % 60;
    st.anchor = static_cast<engine::TextAnchor>(data[1] % 9);
    st.wrap = (data[1] & 0x10) != 0;
    st.richText = (data[1] & 0x20) != 0;
    engine::ApproxTextMeasurer m;
    auto runs = engine::ParseRichText(text, st);
    size_t total = 0;
    for (const auto& r : runs) total += r.text.size();
    // Markup may be dropped, but runs must not hold more bytes than the input.
    if (total > text.size()) std::abort();
    engine::TextLayout l = engine::LayoutText(text, {0, 0, static_cast<float>(data[0]), 100}, st, m);
    if (!std::isfinite(l.size.x) || !std::isfinite(l.size.y)) std::abort();
    (void)engine::StripRichText(text);
    (void)engine::EncodeUtf8(engine::DecodeUtf8(text));
    return 0;
}
