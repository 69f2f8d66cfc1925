// Floating text tips: a pooled tip template that comes in (first tween
// player), stays for its time, goes out (second tween player) and returns to
// the pool (at most 8 idle tips).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TweenPlayer.h"
#include "foundation/PrefabPool.h"
#include "foundation/SimplePool.h"
#include "framework/core/BaseGameModule.h"

class UITips : public engine::Component, public Quarn::IOnRelease {
public:
    UITips() = default;
    UITips(const UITips& o) : engine::Component(o) {}

    engine::Text* content = nullptr;
    engine::Image* panel = nullptr;
    engine::TweenPlayer* anim1 = nullptr;
    engine::TweenPlayer* anim2 = nullptr;
    float stayTime = 0.0f;
    engine::Color startPanelColor, startContentColor;

    void Awake() override;
    void Init(const std::string& text, float stay);
    void OnAnim1End();
    void PlayAnim2();
    void OnAnim2End();
    void OnRelease() override;
    void OnDestroy() override;
};

class UITipsModule : public BaseGameModule<UITipsModule> {
public:
    UITipsModule() = default;
    UITipsModule(const UITipsModule& o) : BaseGameModule<UITipsModule>(o), m_tipsPath(o.m_tipsPath), m_parentPath(o.m_parentPath) {}

    // Template data: the tip template (a child of the module's object, by
    // name) and the rectangle visible tips go under (a path below the module).
    engine::WeakRef<UITips> tipsTemplate;
    engine::WeakRef<engine::Transform> parent;

    static void ShowTips(const std::string& content, float stayTime);
    // Shows the language text of `key`; the recorder, when one is set, hears
    // the key and the stay time first (whether or not a module shows it).
    static void ShowDictTips(const std::string& key, float stayTime);
    using DictTipsRecorder = std::function<void(const std::string& key, float stayTime)>;
    // Tests: sets (or, empty, removes) the recorder.
    static void SetDictTipsRecorder(DictTipsRecorder recorder) { DictRecorder() = std::move(recorder); }
    // Shows nothing: the text goes to the log as an error.
    static void ShowDebugTips(const std::string& content, float stayTime);

    void AddTips(std::string content, float stayTime);
    void ReleaseTips(UITips* tips);
    int IdleCount() const { return pool ? pool->Count() : 0; }

    void InitGameModule() override;
    void ReleaseGameModule() override;
    void ReadFields(engine::FieldReader& reader) override;

private:
    static DictTipsRecorder& DictRecorder() {
        static DictTipsRecorder recorder;
        return recorder;
    }
    std::unique_ptr<PrefabPool<UITips>> pool;
    std::string m_tipsPath = "Tips", m_parentPath;
};
