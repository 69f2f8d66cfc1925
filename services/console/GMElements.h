// The two units of the developer console's panel, drawn with Dear ImGui
// inside the console's window: the frame-time label (FpsLableElement) and
// the command panel (GMElement). Each keeps what it shows and refreshes it
// once a frame from the console's update, so what the panel shows can be
// read without drawing it. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Quarn::GM {

class GMRuntime;

// The frame-time label: the unscaled frame time smoothed by a tenth of the
// difference each frame, shown as "{ms:0.0} ms ({fps:0.} FPS)".
class FpsLableElement {
public:
    float deltaTime = 0.0f;    // smoothed frame time, seconds
    std::string fpsTextLabel;  // the label's text

    // One frame of `unscaledDelta` seconds: smooths it in and rewrites the label.
    void Refresh(float unscaledDelta);
    void Draw() const;
};

// The command panel: the tip label "请运行游戏!" (shown while no game runs,
// the "GM OnOff" toggle then switched off), the "GM OnOff" toggle that shows
// the command rows, the bullet count "子弹数量{n}" and one row per command of
// the table with its fields (their texts kept per command, defaults first)
// and its button.
class GMElement {
public:
    static constexpr float marginPixel = 10.0f;   // around the panel
    static constexpr float paddingPixel = 10.0f;  // inside it
    static constexpr const char* kTipText = "请运行游戏!";

    bool gmOnOff = true;  // the "GM OnOff" toggle
    bool tipShown = false;
    std::string bulletCountLabel;

    // One frame: the tip and the toggle follow whether the game runs; the
    // bullet label shows `bulletCount`.
    void Refresh(bool gameRunning, int bulletCount);
    // The field texts of a command (its defaults the first time).
    std::vector<std::string>& FieldValues(const std::string& command);
    // The panel's controls; a button or a changed "Game Speed" field runs its command on `gm`.
    void Draw(GMRuntime& gm);

private:
    std::map<std::string, std::vector<std::string>> m_fields;
};

}  // namespace Quarn::GM
