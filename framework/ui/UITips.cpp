/*
 * Shows short text tips, each running on its own from Init to its return to the pool. The module
 * takes a tip from the pool and calls Init; the end of the first tween starts a delayed call,
 * which starts the second tween, whose end hands the tip back through ReleaseTips. A missing tween
 * player is skipped by calling its end step directly, so the chain still completes. InitGameModule
 * must run before tips can appear, since AddTips does nothing without a pool.
 */
#include "framework/ui/UITips.h"

#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"
#include "foundation/GameObjUitl.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"

void UITips::Awake() {
    panel = GetComponent<engine::Image>();
    if (!content) content = gameObject()->GetComponentInChildren<engine::Text>(true);
    auto players = gameObject()->GetComponents<engine::TweenPlayer>();
    // Component order decides the roles: the first tween player brings the tip in, the second
    // takes it out.
    if (players.size() > 0) anim1 = players[0];
    if (players.size() > 1) anim2 = players[1];
    // The starting colours are kept so OnRelease can undo whatever the tweens did to them before
    // the tip is used again.
    if (panel) startPanelColor = panel->color();
    if (content) startContentColor = content->color();
    // The template's bindings: the end of each tween.
    if (anim1) anim1->onComplete.AddListener([this] { OnAnim1End(); });
    if (anim2) anim2->onComplete.AddListener([this] { OnAnim2End(); });
}

void UITips::Init(const std::string& text, float stay) {
    gameObject()->SetActive(true);
    if (content) content->SetText(text);
    // Must be set before the branch below: without a first tween, OnAnim1End runs at once and
    // reads it.
    stayTime = stay;
    if (anim1) {
        anim1->SetEnabled(true);
        anim1->Restart();
    } else {
        OnAnim1End();
    }
}

void UITips::OnAnim1End() {
    // Drops an earlier delayed call of this tip, so at most one stay timer is pending. SetTarget
    // below is what lets Kill find it by the tip's address.
    engine::TweenManager::Instance().Kill(this);
    engine::WeakRef<UITips> self = this;
    engine::TweenManager::Instance()
        .DelayedCall(stayTime, [self] {
            if (UITips* t = self.Get()) t->PlayAnim2();
        })
        .SetTarget(this);
}

void UITips::PlayAnim2() {
    if (anim2) {
        anim2->SetEnabled(true);
        anim2->Restart();
    } else {
        OnAnim2End();
    }
}

void UITips::OnAnim2End() {
    if (UITipsModule* m = UITipsModule::Instance()) m->ReleaseTips(this);
}

void UITips::OnRelease() {
    // A stay timer left running would start the out tween on an idle tip, or cut short the next
    // text shown with it.
    engine::TweenManager::Instance().Kill(this);
    if (anim1) anim1->SetEnabled(false);
    if (anim2) anim2->SetEnabled(false);
    if (panel) panel->SetColor(startPanelColor);
    if (content) content->SetColor(startContentColor);
}

void UITips::OnDestroy() { engine::TweenManager::Instance().Kill(this); }

void UITipsModule::ReadFields(engine::FieldReader& reader) {
    BaseGameModule<UITipsModule>::ReadFields(reader);
    reader.Read("tips", m_tipsPath);
    reader.Read("parent", m_parentPath);
}

void UITipsModule::InitGameModule() {
    if (!tipsTemplate)
        if (engine::GameObject* t = Quarn::Engine::GameObjUitl::FindObj(m_tipsPath, transform()))
            tipsTemplate = t->GetComponent<UITips>();
    if (!parent) {
        // An empty path, the default, puts visible tips directly under the module.
        engine::GameObject* p = m_parentPath.empty() ? nullptr : Quarn::Engine::GameObjUitl::FindObj(m_parentPath, transform());
        parent = p ? p->transform() : transform();
    }
    pool = std::make_unique<PrefabPool<UITips>>(tipsTemplate.Get(), transform(), 8);
    // Subscribed last, so the pool already exists when the first event arrives.
    EventModule::AddListener<E_GameEvent::ShowTips, &UITipsModule::AddTips>(this);
}

void UITipsModule::ReleaseGameModule() {
    EventModule::RemoveListener<E_GameEvent::ShowTips, &UITipsModule::AddTips>(this);
}

void UITipsModule::ShowTips(const std::string& content, float stayTime) {
    if (UITipsModule* m = Instance()) m->AddTips(content, stayTime);
}
void UITipsModule::ShowDictTips(const std::string& key, float stayTime) {
    if (const DictTipsRecorder& record = DictRecorder()) record(key, stayTime);
    ShowTips(LanguageUtil::GetText(key), stayTime);
}
void UITipsModule::ShowDebugTips(const std::string& content, float) { LogUtil::Error(content); }

void UITipsModule::AddTips(std::string content, float stayTime) {
    if (!pool) return;
    UITips* tip = pool->Get();
    if (!tip) return;
    tip->Init(content, stayTime);
    tip->transform()->SetParent(parent.Get() ? parent.Get() : transform(), false);
}

void UITipsModule::ReleaseTips(UITips* tips) {
    if (pool) pool->Release(tips);
}
