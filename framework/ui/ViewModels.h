// View models: a widget gives its model an asset address (and a grey flag or
// an animation) and the model loads the asset and puts it on the view.
// Completed loads apply only when their address is still the model's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"

// What a view model asks to load.
enum class ViewAssetKind { Sprite, SkeletonData, Template };

// The loads of the view models, through one replaceable door.
// By default sprites and skeleton data (addresses the renderer resolves,
// with placeholders) complete on the next frame and templates load through
// the engine's asset system, as the asset module (GameModule_Asset, above
// this library) would load them, without its cache. A failed load never
// calls back. Tests replace the loader to order completions.
struct ViewModelAssets {
    using Done = std::function<void(const std::string& address, std::shared_ptr<engine::Template> tmpl)>;
    using Loader = std::function<void(ViewAssetKind kind, const std::string& address, Done done)>;
    static Loader& Current();
    static void Load(ViewAssetKind kind, const std::string& address, Done done);
    static void Reset();
};

class IModel {
public:
    virtual ~IModel() = default;
    virtual const std::string& ResPath() const = 0;
    virtual void ResPath(const std::string& path) = 0;
    virtual bool Gray() const = 0;
    virtual void Gray(bool gray) = 0;
};

class BaseModel : public IModel {
public:
    const std::string& ResPath() const override { return resPath; }
    void ResPath(const std::string& path) override {
        if (path == resPath) return;
        resPath = path;
        LoadRes(resPath);
    }
    bool Gray() const override { return gray; }
    void Gray(bool value) override {
        if (value == gray) return;
        gray = value;
        RefreshGrey();
    }
    virtual void RefreshGrey() = 0;
    virtual void LoadRes(const std::string& path) = 0;

protected:
    bool gray = false;
    std::string resPath;
    // Lets completions find out whether the model is still alive.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

struct SkeletonAnimationParam {
    int trackIndex = 0;
    std::string animationName;
    bool loop = false;
    void Reset() {
        trackIndex = 0;
        animationName.clear();
        loop = false;
    }
};

class ISkeletonModel {
public:
    virtual ~ISkeletonModel() = default;
    virtual void SetAnimation(const SkeletonAnimationParam& param) = 0;
};

class SkeletonBaseModel : public BaseModel, public ISkeletonModel {
public:
    void SetAnimation(const SkeletonAnimationParam& param) override {
        animParam = param;
        InternalSetAnimation();
    }
    virtual void InternalSetAnimation() = 0;
    const SkeletonAnimationParam& AnimParam() const { return animParam; }

protected:
    // Plays animParam on the state, or clears its track for an empty name.
    void Apply(engine::SkeletonState& state) const;
    // Loads the skeleton data at `path` into the state that `stateOf` finds
    // (none when the view is gone) and plays the animation once it arrives.
    void LoadSkeletonData(const std::string& path, std::function<engine::SkeletonState*()> stateOf);
    SkeletonAnimationParam animParam;
};

class ImageModel : public BaseModel {
public:
    explicit ImageModel(engine::Image* image) : image(image) {}
    bool nativeSize = false;
    // The image's look is left as it is (nothing in the game greys image models).
    void RefreshGrey() override {}
    void LoadRes(const std::string& path) override;

private:
    engine::WeakRef<engine::Image> image;
};

class SkeletonModel : public SkeletonBaseModel {
public:
    SkeletonModel(engine::SkeletonAnimation* skeleton, engine::Component* mesh) : skeleton(skeleton), mesh(mesh) {}
    void RefreshGrey() override {}
    void LoadRes(const std::string& path) override;
    void InternalSetAnimation() override;

private:
    engine::WeakRef<engine::SkeletonAnimation> skeleton;
    engine::WeakRef<engine::Component> mesh;  // kept, not used
};

class UISkeletonModel : public SkeletonBaseModel {
public:
    explicit UISkeletonModel(engine::SkeletonGraphic* skeleton) : skeleton(skeleton) {}
    void RefreshGrey() override;
    void LoadRes(const std::string& path) override;
    void InternalSetAnimation() override;

private:
    engine::WeakRef<engine::SkeletonGraphic> skeleton;
};

class UISkeletonPrefabModel : public SkeletonBaseModel {
public:
    explicit UISkeletonPrefabModel(engine::Transform* parent) : parent(parent) {}
    void RefreshGrey() override;
    void LoadRes(const std::string& path) override;
    void InternalSetAnimation() override;
    engine::SkeletonGraphic* Skeleton() const { return skeleton.Get(); }

private:
    engine::WeakRef<engine::Transform> parent;
    engine::WeakRef<engine::SkeletonGraphic> skeleton;
};

// Parts of a pooled visual template that reset themselves before it shows.
class ModelCmpt : public engine::Component {
public:
    virtual void BeforeShow() {}

protected:
    ModelCmpt() = default;
    ModelCmpt(const ModelCmpt& o) : engine::Component(o) {}
};

// Clears its trail before the visual shows again.
// The engine has no trail renderer (a missing renderer feature); the part counts its clears.
class TrailModel : public ModelCmpt {
public:
    TrailModel() = default;
    TrailModel(const TrailModel& o) : ModelCmpt(o) {}
    bool inited = false;
    int clears = 0;
    void BeforeShow() override {
        inited = true;
        ++clears;
    }
};

class PrefabModel : public engine::Component {
public:
    PrefabModel() = default;
    PrefabModel(const PrefabModel& o) : engine::Component(o) {}
    std::vector<engine::WeakRef<ModelCmpt>> cmptList;
    bool inited = false;
    int searches = 0;
    // Resets the parts (found on the first call) and activates the visual.
    void Show();
};

class ModelBase : public engine::Component {
public:
    ModelBase() = default;
    ModelBase(const ModelBase& o) : engine::Component(o) {}
    bool Show() const { return gameObject()->activeSelf(); }
    void Show(bool show) { gameObject()->SetActive(show); }
};
