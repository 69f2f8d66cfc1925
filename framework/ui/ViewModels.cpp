/*
 * Carries a view model's request from its path setter to the widget. BaseModel::ResPath stores the
 * path first and then calls LoadRes, which starts a load through ViewModelAssets and returns; the
 * completion brings the address back later. Completions capture a raw `this`, so they test a weak
 * copy of m_alive before they touch the model. Widgets are weak references looked up again at the
 * time of use, because a view can vanish during a load. PrefabModel::Show stands apart: it resets
 * the parts of a visual and then switches it on.
 */
#include "framework/ui/ViewModels.h"

#include "engine/assets/Assets.h"
#include "engine/core/Task.h"
#include "foundation/GameObjUitl.h"

namespace {
// Takes fn by value so that it lives in the coroutine frame; a reference would dangle once the
// caller's temporary is gone and the coroutine resumes.
engine::Task<void> NextFrameThen(std::function<void()> fn) {
    co_await engine::NextFrame();
    fn();
}

void DefaultLoad(ViewAssetKind kind, const std::string& address, ViewModelAssets::Done done) {
    if (kind == ViewAssetKind::Template) {
        engine::Assets::LoadAsync<engine::Template>(address, [done](const engine::AssetResult<engine::Template>& r) {
            if (r.ok) done(r.address, r.asset);
        });
        return;
    }
    // There is nothing to fetch here, but completing a frame later keeps done from running inside
    // the setter that asked, as with a real load.
    NextFrameThen([done, address] { done(address, nullptr); }).Forget();
}
}  // namespace

ViewModelAssets::Loader& ViewModelAssets::Current() {
    static Loader loader = DefaultLoad;
    return loader;
}
void ViewModelAssets::Load(ViewAssetKind kind, const std::string& address, Done done) {
    // An empty loader drops the request: done is then never called.
    if (Loader& l = Current()) l(kind, address, std::move(done));
}
void ViewModelAssets::Reset() { Current() = DefaultLoad; }

void SkeletonBaseModel::Apply(engine::SkeletonState& state) const {
    if (animParam.animationName.empty()) state.SetEmptyAnimation(animParam.trackIndex, 0.0f);
    else state.SetAnimation(animParam.trackIndex, animParam.animationName, animParam.loop);
}

void SkeletonBaseModel::LoadSkeletonData(const std::string& path, std::function<engine::SkeletonState*()> stateOf) {
    if (engine::SkeletonState* state = stateOf()) state->skeletonDataAddress.clear();
    std::weak_ptr<int> alive = m_alive;
    ViewModelAssets::Load(ViewAssetKind::SkeletonData, path,
                          [this, alive, stateOf = std::move(stateOf)](const std::string& address, auto) {
                              // The order matters: resPath belongs to the model and may be read
                              // only once alive is known to hold. If the path goes from "a" to "b"
                              // before "a" completes, "a" no longer equals resPath and is dropped.
                              if (alive.expired() || address != resPath) return;
                              if (engine::SkeletonState* state = stateOf()) state->skeletonDataAddress = address;
                              // Plays after the address is set, from the stored animParam, so an
                              // animation chosen while the data was loading is applied again to
                              // the new data.
                              InternalSetAnimation();
                          });
}

void ImageModel::LoadRes(const std::string& path) {
    engine::Image* img = image.Get();
    // An empty path starts no load. A load still pending for the previous path is dropped later,
    // since resPath has already changed.
    if (path.empty()) {
        if (img) img->SetSprite("");
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    ViewModelAssets::Load(ViewAssetKind::Sprite, path, [this, alive](const std::string& address, auto) {
        if (alive.expired() || address != resPath) return;
        engine::Image* target = image.Get();
        if (!target) return;
        target->SetSprite(address);
        // nativeSize is read on completion, so setting it right after the path still counts;
        // setting it later waits for the next load.
        if (nativeSize) target->SetNativeSize();
    });
}

void SkeletonModel::LoadRes(const std::string& path) {
    LoadSkeletonData(path, [this]() -> engine::SkeletonState* {
        auto* s = skeleton.Get();
        return s ? &s->state : nullptr;
    });
}

void SkeletonModel::InternalSetAnimation() {
    if (auto* s = skeleton.Get()) Apply(s->state);
}

void UISkeletonModel::RefreshGrey() {
    if (auto* s = skeleton.Get()) {
        // The component and its state each hold a material, and both must change together.
        s->material = gray ? engine::SkeletonState::kGreyMaterial : "";
        s->state.material = s->material;
    }
}

void UISkeletonModel::LoadRes(const std::string& path) {
    LoadSkeletonData(path, [this]() -> engine::SkeletonState* {
        auto* s = skeleton.Get();
        return s ? &s->state : nullptr;
    });
}

void UISkeletonModel::InternalSetAnimation() {
    if (auto* s = skeleton.Get()) Apply(s->state);
}

void UISkeletonPrefabModel::RefreshGrey() {
    if (auto* s = skeleton.Get()) {
        s->material = gray ? engine::SkeletonState::kGreyMaterial : "";
        s->state.material = s->material;
    }
}

void UISkeletonPrefabModel::LoadRes(const std::string& path) {
    // The old visual goes at once, not when the new one arrives. The stored animation is reset
    // too, so SetAnimation must follow the path change. All children of the parent are destroyed,
    // so it must hold nothing else worth keeping.
    skeleton = nullptr;
    animParam.Reset();
    if (engine::Transform* p = parent.Get()) Quarn::Engine::GameObjUitl::DestroyAllChildren(p);
    std::weak_ptr<int> alive = m_alive;
    ViewModelAssets::Load(ViewAssetKind::Template, path,
                          [this, alive](const std::string& address, std::shared_ptr<engine::Template> tmpl) {
                              if (alive.expired() || address != resPath || !tmpl) return;
                              engine::Transform* p = parent.Get();
                              if (!p) return;
                              engine::GameObject* clone = tmpl->Instantiate(p);
                              if (!clone) return;
                              skeleton = clone->GetComponentInChildren<engine::SkeletonGraphic>(true);
                              // While the template was loading there was no skeleton, so
                              // SetAnimation and Gray only stored their values; these two calls
                              // put them on the clone.
                              InternalSetAnimation();
                              RefreshGrey();
                          });
}

void UISkeletonPrefabModel::InternalSetAnimation() {
    if (auto* s = skeleton.Get()) Apply(s->state);
}

void PrefabModel::Show() {
    // The search runs once per object, so parts added later are not found. Copies start with
    // inited false and search for their own parts.
    if (!inited) {
        ++searches;
        cmptList.clear();
        // The visual is usually still inactive here (taken from its pool): parts
        // count when their own object is switched on.
        for (ModelCmpt* c : gameObject()->GetComponentsInChildren<ModelCmpt>(true))
            if (c->gameObject() == gameObject() || c->gameObject()->activeSelf()) cmptList.emplace_back(c);
        inited = true;
    }
    // Parts reset before activation, so the visual never becomes active with state from its last
    // use.
    for (auto& w : cmptList)
        if (ModelCmpt* c = w.Get()) c->BeforeShow();
    gameObject()->SetActive(true);
}
