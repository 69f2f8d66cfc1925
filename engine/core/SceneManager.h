// Scenes by name. A scene is a named set of root objects. Loads complete on a
// later frame (at the start of the frame after the request): a single load
// unloads every loaded scene (objects kept across loads survive), an additive
// one adds to them. The scene's contents come from the scene source, which
// engine/assets installs (JSON scene files); without a source, or when the
// source has no scene of that name, the load fails with a logged error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    const std::string& name() const { return m_name; }
    int handle() const { return m_handle; }
    bool isLoaded() const { return m_loaded; }
    int rootCount() const { return static_cast<int>(m_roots.size()); }
    const std::vector<GameObject*>& GetRootGameObjects() const { return m_roots; }
    // The keep-across-scene-loads scene.
    bool isPersistent() const { return m_persistent; }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    std::string m_name;
    int m_handle = 0;
    bool m_loaded = true;
    bool m_persistent = false;
    std::vector<GameObject*> m_roots;
};

struct SceneLoadResult {
    bool ok = false;
    Scene* scene = nullptr;  // valid only when ok
    std::string error;
};

class SceneManager {
public:
    using LoadCallback = std::function<void(const SceneLoadResult&)>;
    // Fills `scene` with the objects of the scene called `name`; returns false
    // with an error text when there is no such scene or it is malformed.
    using SceneSource = std::function<bool(const std::string& name, Scene& scene, std::string& error)>;

    static void SetSceneSource(SceneSource source);
    static bool HasSceneSource();

    // The scene new root objects go to. Created on first use as "Untitled" when none.
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(std::string_view name);  // loaded scenes only
    static int sceneCount();                               // loaded scenes (persistent one excluded)
    static Scene* GetSceneAt(int index);
    // An empty scene created now (additive); becomes active when none is.
    static Scene* CreateScene(const std::string& name);

    // Asks for a load; completes on a later frame. The callback (optional) gets the result.
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single,
                          LoadCallback onLoaded = nullptr);
    // Unloads a loaded scene on a later frame: its objects are destroyed. A name that
    // is not loaded completes harmlessly with ok false. The callback is optional.
    static void UnloadScene(const std::string& name, std::function<void(bool ok)> onUnloaded = nullptr);
    static int pendingOperations();

    // The scene that holds objects kept across loads.
    static Scene* PersistentScene();

    // Frame loop: runs requested loads and unloads.
    static void ProcessPending();
    static void ResetForTests();

    // Engine-internal.
    static void AddRoot(Scene* scene, GameObject* go);
    static void RemoveRoot(GameObject* go);

private:
    static Scene* NewScene(const std::string& name);
};

}  // namespace engine
