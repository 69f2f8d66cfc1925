// Scenes by name, loaded on a later frame.
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Internal.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// A queued request. Loads use mode and onLoaded, unloads use onUnloaded; name serves both.
struct Op {
    bool load = true;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    SceneManager::LoadCallback onLoaded;
    std::function<void(bool)> onUnloaded;
};

struct SceneState {
    std::vector<std::unique_ptr<Scene>> scenes;  // every scene ever made (unloaded ones stay, not loaded)
    // These pointers borrow from scenes, which drops nothing before ResetForTests, so a pointer to
    // an unloaded scene stays valid until then.
    std::vector<Scene*> loaded;                  // in load order, persistent excluded
    Scene* active = nullptr;
    Scene* persistent = nullptr;
    SceneManager::SceneSource source;
    std::vector<Op> pending;
    int nextHandle = 1;
};
SceneState& S() {
    static SceneState s;
    return s;
}

}  // namespace

// Scene's private members are reached through SceneManager (a friend).
Scene* SceneManager::NewScene(const std::string& name) {
    auto& s = S();
    auto scene = std::make_unique<Scene>();
    scene->m_name = name;
    scene->m_handle = s.nextHandle++;
    Scene* raw = scene.get();
    s.scenes.push_back(std::move(scene));
    return raw;
}
void SceneManager::SetSceneSource(SceneSource source) { S().source = std::move(source); }
bool SceneManager::HasSceneSource() { return static_cast<bool>(S().source); }

// Does not return null: without an active scene it picks the first loaded one, and with none
// loaded it makes an empty "Untitled".
Scene* SceneManager::GetActiveScene() {
    auto& s = S();
    if (!s.active) {
        if (!s.loaded.empty()) {
            s.active = s.loaded.front();
        } else {
            Scene* scene = NewScene("Untitled");
            s.loaded.push_back(scene);
            s.active = scene;
        }
    }
    return s.active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    auto& s = S();
    if (!scene || !scene->m_loaded || scene->m_persistent) return false;
    s.active = scene;
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    // Names need not be unique; the scene loaded first wins.
    for (Scene* sc : S().loaded)
        if (sc->m_name == name) return sc;
    return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(S().loaded.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& l = S().loaded;
    if (index < 0 || index >= static_cast<int>(l.size())) return nullptr;
    return l[static_cast<size_t>(index)];
}

Scene* SceneManager::CreateScene(const std::string& name) {
    Scene* scene = NewScene(name);
    S().loaded.push_back(scene);
    if (!S().active) S().active = scene;
    return scene;
}

// Made on first use and kept out of loaded, so single loads, name lookups and sceneCount pass it
// by.
Scene* SceneManager::PersistentScene() {
    auto& s = S();
    if (!s.persistent) {
        s.persistent = NewScene("DontDestroyOnLoad");
        s.persistent->m_persistent = true;
    }
    return s.persistent;
}

// Only queues the request. The work and the callback happen in ProcessPending, so a scene is not
// torn down under its caller.
void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode, LoadCallback onLoaded) {
    Op op;
    op.load = true;
    op.name = name;
    op.mode = mode;
    op.onLoaded = std::move(onLoaded);
    S().pending.push_back(std::move(op));
}

void SceneManager::UnloadScene(const std::string& name, std::function<void(bool)> onUnloaded) {
    Op op;
    op.load = false;
    op.name = name;
    op.onUnloaded = std::move(onUnloaded);
    S().pending.push_back(std::move(op));
}

int SceneManager::pendingOperations() { return static_cast<int>(S().pending.size()); }

namespace {
void DestroySceneObjects(Scene* scene) {
    // Weak references are copied first, because destroying one root changes the scene's root list
    // and may take other roots with it.
    std::vector<WeakRef<GameObject>> roots(scene->GetRootGameObjects().begin(), scene->GetRootGameObjects().end());
    for (auto& g : roots)
        if (GameObject* go = g.Get()) DestroyImmediate(go);
}

void Unload(Scene* scene) {
    auto& s = S();
    // Leave the scene first, so objects made while it goes land in a loaded one.
    s.loaded.erase(std::remove(s.loaded.begin(), s.loaded.end(), scene), s.loaded.end());
    if (s.active == scene) s.active = s.loaded.empty() ? nullptr : s.loaded.front();
    // Destruction may add roots to this scene again, so it is repeated until none are left; 16
    // passes bound it if objects keep coming.
    for (int guard = 0; guard < 16 && scene->rootCount() > 0; ++guard) DestroySceneObjects(scene);
}
}  // namespace

void SceneManager::ProcessPending() {
    auto& s = S();
    if (s.pending.empty()) return;
    // The batch is taken out first. Requests queued by callbacks or by the scene source land in
    // the emptied list and wait for the next call.
    std::vector<Op> ops = std::move(s.pending);
    s.pending.clear();
    for (Op& op : ops) {
        if (!op.load) {
            Scene* scene = GetSceneByName(op.name);
            if (scene) {
                Unload(scene);
                scene->m_loaded = false;
            } else {
                Log::Warning("UnloadScene: no loaded scene \"" + op.name + "\"");
            }
            if (op.onUnloaded) op.onUnloaded(scene != nullptr);
            continue;
        }
        SceneLoadResult result;
        if (!s.source) {
            result.error = "LoadScene: no scene source to load \"" + op.name + "\" from";
        } else {
            Scene* scene = NewScene(op.name);
            scene->m_loaded = true;
            s.loaded.push_back(scene);
            // New roots made while building go into the new scene.
            Scene* previousActive = s.active;
            // The previous active scene is kept aside so that a failed or additive load can give
            // it back.
            s.active = scene;
            std::string error;
            bool ok = false;
            try {
                // A thrown std::exception leaves ok false and counts as a failed load, with its
                // text as the error.
                ok = s.source(op.name, *scene, error);
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (!ok) {
                // Whatever was built before the failure is destroyed with the scene.
                Unload(scene);
                scene->m_loaded = false;
                // If the previous scene was unloaded meanwhile, null lets GetActiveScene choose
                // again.
                s.active = previousActive && previousActive->m_loaded ? previousActive : nullptr;
                result.error = "LoadScene \"" + op.name + "\" failed: " + (error.empty() ? "unknown error" : error);
            } else {
                if (op.mode == LoadSceneMode::Single) {
                    // Old scenes go only after the new one has been built, so a failed single load
                    // leaves them in place. The list is copied because Unload erases from loaded.
                    std::vector<Scene*> others;
                    for (Scene* sc : s.loaded)
                        if (sc != scene) others.push_back(sc);
                    for (Scene* sc : others) {
                        Unload(sc);
                        sc->m_loaded = false;
                    }
                    s.active = scene;
                } else {
                    // An additive load leaves the active scene as it was; the new one takes over
                    // only if there was none or it is no longer loaded.
                    s.active = previousActive && previousActive->m_loaded ? previousActive : scene;
                }
                result.ok = true;
                result.scene = scene;
            }
        }
        if (!result.ok) Log::Error(result.error);
        // Runs on success and failure alike, once the active scene is settled, so it may query
        // scenes or queue further loads.
        if (op.onLoaded) op.onLoaded(result);
    }
}

void SceneManager::ResetForTests() {
    auto& s = S();
    s.pending.clear();
    // The borrowed pointers in loaded, active and persistent must all go along with the scenes
    // they point to.
    s.loaded.clear();
    s.scenes.clear();
    s.active = nullptr;
    s.persistent = nullptr;
    // The scene source is wiring (installed by the asset system), not state: kept.
}

void SceneManager::AddRoot(Scene* scene, GameObject* go) {
    // Without a scene the object joins the active one, which may create "Untitled".
    if (!scene) scene = GetActiveScene();
    go->m_scene = scene;
    scene->m_roots.push_back(go);
}

void SceneManager::RemoveRoot(GameObject* go) {
    Scene* scene = go->m_scene;
    if (!scene) return;
    EraseFromBack(scene->m_roots, go);
    go->m_scene = nullptr;
}

}  // namespace engine
