// Scenes by name: single and additive loads, unloads, keep-across-loads, failures.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

using namespace engine;
using namespace enginetest;

namespace {

// Gives the tests scenes made in code: a source installed before each test fills a scene by name
// or refuses it. The tests then ask for a load or unload, run one Frame to let it happen, and look
// at the scene list, the objects and the journal. TearDown takes the source out before the base
// class cleans up, the reverse of the order in SetUp.
class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A scene called N holds one object "N.obj" with a recorder; "Broken" fails.
        SceneManager::SetSceneSource([](const std::string& name, Scene&, std::string& error) {
            // These names fail before anything is created, so a refused load leaves no objects of
            // its own behind.
            if (name == "Broken" || name == "Missing") {
                error = "no scene file for " + name;
                return false;
            }
            // The Scene argument is not used: the object lands in the scene being loaded without
            // being told, as the unload tests show when it goes with that scene.
            MakeRecorder(name + ".obj");
            return true;
        });
    }
    void TearDown() override {
        SceneManager::SetSceneSource(nullptr);
        EngineTest::TearDown();
    }
    // Keeps the manager's own order, so the expected lists also check that an additive scene comes
    // after those already loaded.
    std::vector<std::string> LoadedNames() {
        std::vector<std::string> names;
        for (int i = 0; i < SceneManager::sceneCount(); ++i) names.push_back(SceneManager::GetSceneAt(i)->name());
        return names;
    }
};

TEST_F(SceneTest, SingleLoadReplacesAdditiveAddsUnloadRemoves) {
    auto* stray = GameObject::Create("stray");  // in the default scene
    // A weak reference, because the single load destroys stray and the raw pointer must not be
    // used after that.
    WeakRef<GameObject> wstray(stray);
    auto* keeper = GameObject::Create("keeper");
    keeper->DontDestroyOnLoad();
    SceneLoadResult got;
    SceneManager::LoadScene("Loading", LoadSceneMode::Single, [&](const SceneLoadResult& r) { got = r; });
    EXPECT_FALSE(got.ok);  // not before the next frame
    Frame();
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.scene->name(), "Loading");
    EXPECT_FALSE(wstray);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Loading"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Loading");
    EXPECT_NE(GameObject::Find("Loading.obj"), nullptr);

    SceneManager::LoadScene("MainMenu", LoadSceneMode::Additive);
    Frame();
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Loading", "MainMenu"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Loading");
    // Drops what the loads recorded, so the OnDestroy found below belongs to this unload.
    Journal().clear();
    bool unloaded = false;
    SceneManager::UnloadScene("Loading", [&](bool ok) { unloaded = ok; });
    Frame();
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(GameObject::Find("Loading.obj"), nullptr);
    EXPECT_NE(JoinJournal().find("Loading.obj.OnDestroy"), std::string::npos);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"MainMenu"}));
    // The unloaded scene was the active one, so the active role has to pass to the scene that is
    // left.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "MainMenu");

    SceneManager::LoadScene("GamePlay", LoadSceneMode::Single);
    Frame();
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"GamePlay"}));
    EXPECT_EQ(GameObject::Find("keeper"), keeper);  // kept across loads
    EXPECT_TRUE(keeper->scene()->isPersistent());
}

TEST_F(SceneTest, FailedLoadKeepsCurrentScenesAndReportsTheError) {
    SceneManager::LoadScene("Loading");
    Frame();
    LogCapture log;
    SceneLoadResult got;
    // Starts as true so that the false expected below can come only from the callback.
    got.ok = true;
    SceneManager::LoadScene("Broken", LoadSceneMode::Single, [&](const SceneLoadResult& r) { got = r; });
    Frame();
    EXPECT_FALSE(got.ok);
    EXPECT_NE(got.error.find("Broken"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no scene file for Broken"));
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Loading"}));
    EXPECT_NE(GameObject::Find("Loading.obj"), nullptr);

    // Both flags start as the opposite of what is expected, so a callback that does not run cannot
    // pass unnoticed.
    bool called = false, ok = true;
    SceneManager::UnloadScene("NotLoaded", [&](bool r) { called = true; ok = r; });
    Frame();
    EXPECT_TRUE(called);  // harmless, and completes
    EXPECT_FALSE(ok);
}

TEST_F(SceneTest, UnloadSurvivesObjectsDestroyingEachOther) {
    SceneManager::LoadScene("A");
    Frame();
    Recorder* first = MakeRecorder("first");
    Recorder* second = MakeRecorder("second");
    Recorder* third = MakeRecorder("third");
    // Destroys a sibling in the middle of the unload, so the objects being torn down change while
    // the unload works through them.
    first->onDestroy = [second](Recorder&) { DestroyImmediate(second->gameObject()); };
    third->onDestroy = [](Recorder&) { MakeRecorder("late"); };  // made while unloading: goes elsewhere
    Journal().clear();
    SceneManager::UnloadScene("A");
    Frame();
    EXPECT_NE(JoinJournal().find("second.OnDestroy"), std::string::npos);
    EXPECT_EQ(GameObject::Find("first"), nullptr);
    EXPECT_EQ(GameObject::Find("second"), nullptr);
    EXPECT_EQ(GameObject::Find("third"), nullptr);
    GameObject* late = GameObject::Find("late");
    ASSERT_NE(late, nullptr);
    // late was made by third's OnDestroy while A was going away. Had it joined A, it would be gone
    // or sit in a scene no longer loaded.
    EXPECT_TRUE(late->scene()->isLoaded());
}

TEST_F(SceneTest, ChildMovedToRootStaysInItsScene) {
    SceneManager::LoadScene("A");
    Frame();
    SceneManager::LoadScene("B", LoadSceneMode::Additive);
    Frame();
    Scene* a = SceneManager::GetSceneByName("A");
    Scene* b = SceneManager::GetSceneByName("B");
    GameObject* inB = GameObject::Find("B.obj");
    auto* child = GameObject::Create("child", inB->transform());
    EXPECT_EQ(child->scene(), b);
    // A is the active scene at this point, so a detached child that fell back to the active scene
    // would show in its scene pointer and in both root counts.
    child->transform()->SetParent(nullptr);
    EXPECT_EQ(child->scene(), b);
    // B holds B.obj and the detached child as roots, A just A.obj.
    EXPECT_EQ(b->rootCount(), 2);
    EXPECT_EQ(a->rootCount(), 1);
}

}  // namespace
