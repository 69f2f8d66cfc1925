// Scene-object pools: holders and instances, reuse, limits, foreign and
// destroyed objects, purges, the manager's maps, the delayed release and the
// template pool.
#include <gtest/gtest.h>

#include "FoundationTestSupport.h"
#include "foundation/GameObjectPool.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "foundation/PrefabPool.h"

using namespace QuarnCommon;
using namespace foundation_test;
using engine::GameObject;

namespace {

// Exercises scene-object pools at three levels: the static utility that finds the pool for an
// object, the manager that maps templates and instances to pools, and the pool itself. A take
// hands out an inactive instance below the pool's holder; a release makes it free again or
// destroys it when the pool cannot keep it. Destruction is mostly deferred to the end of a frame,
// so tests hold weak references and step a frame before checking them. Log lines are queued, and
// Logged writes them out and clears the capture, so a later check sees only newer lines. The
// separate template pool comes last.
struct Marker : engine::Component, Quarn::IOnRelease {
    Marker() = default;
    // Copies only the component base, so released starts at 0 in a clone whatever the original had
    // counted.
    Marker(const Marker& o) : engine::Component(o) {}
    int released = 0;
    void OnRelease() override { ++released; }
};

class GameObjectPoolTest : public EngineFixture {
protected:
    GameObject* Template(const char* name = "Bullet") {
        GameObject* t = GameObject::Create(name);
        t->AddComponent<Marker>();
        return t;
    }
    // The flush must come first, since without a worker the lines wait in the queue until the test
    // writes them.
    std::vector<std::string> Logged() {
        Flush();
        std::vector<std::string> out;
        for (auto& l : console.Lines()) out.push_back(WithoutTrace(l.text));
        console.Clear();
        return out;
    }
};

TEST_F(GameObjectPoolTest, FirstTakeCreatesTheHolderAndAnInactiveInstance) {
    GameObject* tmpl = Template();
    GameObject* a = GameObjectPoolUtility::GetFromPool(tmpl);
    ASSERT_NE(a, nullptr);
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(tmpl, false, false);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->gameObject()->name(), "GameObjectPool-Bullet");
    EXPECT_EQ(pool->transform()->parent(), GameObjectPoolManager::Instance()->transform());
    EXPECT_EQ(a->transform()->parent(), pool->transform());
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool->capacity(), 1);
    EXPECT_NE(a->GetComponent<Marker>(), nullptr);
    Frame();
    EXPECT_FALSE(pool->gameObject()->activeSelf());  // the holder deactivates itself

    // Release then take gives the same instance; two takes make a second.
    EXPECT_TRUE(GameObjectPoolUtility::ReleaseToPool(a));
    EXPECT_TRUE(GameObjectPoolUtility::ReleaseToPool(a));  // already free: true, nothing changes
    // Had the second release added the instance again, two would be free and the next two takes
    // would hand the same object to two users.
    EXPECT_EQ(pool->availableCount(), 1);
    EXPECT_EQ(GameObjectPoolUtility::GetFromPool(tmpl), a);
    GameObject* b = GameObjectPoolUtility::GetFromPool(tmpl);
    EXPECT_NE(b, a);
    EXPECT_EQ(pool->capacity(), 2);
    // Taking with an instance gives another instance of the same template.
    EXPECT_TRUE(GameObjectPoolUtility::ReleaseToPool(b));
    // The instance passed in is in use but still leads to the pool of its template, where b is the
    // only free one.
    EXPECT_EQ(GameObjectPoolUtility::GetFromPool(a), b);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(GameObjectPoolTest, ObjectsNoPoolKnowsAreLoggedAndDestroyed) {
    GameObject* stray = GameObject::Create("Stray");
    // A raw pointer could not tell whether the object is gone after the frame; the weak reference
    // turns false.
    engine::WeakRef<GameObject> strayRef = stray;
    EXPECT_FALSE(GameObjectPoolUtility::ReleaseToPool(stray));
    auto lines = Logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[GameObjectPoolLog][GameObjectPoolUtility]: ReleaseToPool: 对象未能回收到对象池: Stray, 将直接销毁对象");
    Frame();
    EXPECT_FALSE(strayRef);
    GameObject* none = nullptr;
    EXPECT_FALSE(GameObjectPoolUtility::SafeReleaseToPool(none));
    EXPECT_THROW(GameObjectPoolUtility::ReleaseToPool(static_cast<GameObject*>(nullptr)), ArgumentNullException);
}

TEST_F(GameObjectPoolTest, LimitedPoolsStopAtTheirMaximum) {
    GameObject* tmpl = Template();
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(tmpl, true, false);
    // Initial capacity 0, growth by 1, at most 2: the third take below returns null and logs
    // nothing.
    pool->SetParams(0, 1, 2);
    GameObject* a = pool->GetFromPool();
    GameObject* b = pool->GetFromPool();
    ASSERT_TRUE(a && b);
    engine::WeakRef<GameObject> bRef = b;
    EXPECT_EQ(pool->GetFromPool(), nullptr);
    EXPECT_TRUE(pool->ReleaseToPool(a));
    EXPECT_EQ(pool->availableCount(), 1);
    // Lowering the maximum to 1 leaves b alone while it is in use; the excess is settled when it
    // comes back, and capacity falls from 2 to 1.
    pool->SetParams(0, 1, 1);
    EXPECT_TRUE(pool->ReleaseToPool(b));  // keeping it would make two: destroyed
    EXPECT_EQ(pool->capacity(), 1);
    Frame();
    EXPECT_FALSE(bRef);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(GameObjectPoolTest, ParametersAreCheckedAndStatesEnforced) {
    GameObject* tmpl = Template();
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(tmpl, true, false);
    // Bad values are corrected and logged, not rejected: -3 becomes 0 and 0 becomes 1, with one
    // line for each.
    pool->SetParams(-3, 0);
    auto lines = Logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[GameObjectPoolLog]SetParams: 初始容量不可指定为负数。将设置为0。");
    EXPECT_EQ(lines[1], "[GameObjectPoolLog]SetParams: 容量增量不可设置为小于1。将设置为1。");
    pool->SetParams(0, 1, 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"[GameObjectPoolLog]SetParams: 最大容量不可设置为小于1。将设置为1。"}));
    pool->SetOriginalObject(tmpl);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"[GameObjectPoolLog]SetOriginalObject: 对象池仅可在未初始化时进行配置。"}));
    pool->UnInit();
    EXPECT_EQ(pool->InitState(), InitableState::UnInited);
    // In this state the same arguments give a single line about the state and none about the
    // values, so the state is checked first.
    pool->SetParams(-3, 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"[GameObjectPoolLog]SetParams: 对象池仅可在未初始化或就绪时配置参数。"}));
    EXPECT_EQ(pool->GetFromPool(), nullptr);
    EXPECT_THROW(pool->SetOriginalObject(nullptr), ArgumentNullException);
    // Released to an uninitialised pool: logged by the utility and destroyed.
    GameObject* orphan = GameObject::Instantiate(*tmpl);
    // The clone was made outside the pool, so it is registered by hand; that way the utility finds
    // the pool and the refusal comes from the pool's state, not from an unknown object.
    GameObjectPoolManager::Instance()->RegisterInstance(pool, orphan);
    EXPECT_FALSE(GameObjectPoolUtility::ReleaseToPool(orphan));
    EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(GameObjectPoolTest, DestroyedFreeInstancesAreSweptWithAWarning) {
    GameObject* tmpl = Template();
    GameObject* a = GameObjectPoolUtility::GetFromPool(tmpl);
    GameObject* b = GameObjectPoolUtility::GetFromPool(tmpl);
    GameObjectPoolUtility::ReleaseToPool(a);
    GameObjectPoolUtility::ReleaseToPool(b);
    // Destroying a free instance directly leaves a dead entry in the pool. The next take removes
    // and counts it, then hands out b.
    engine::DestroyImmediate(a);
    GameObject* c = GameObjectPoolUtility::GetFromPool(tmpl);
    EXPECT_EQ(c, b);
    EXPECT_EQ(Logged(), (std::vector<std::string>{
                            "[GameObjectPoolLog]InternalCheckAndRemoveInvalidInstances: 对象池中有对象变为null。共移除了1个对象。"}));
}

TEST_F(GameObjectPoolTest, ResetDestroysEverythingUnInitOnlyTheFree) {
    GameObject* tmpl = Template();
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(tmpl, true, false);
    engine::WeakRef<GameObject> used = pool->GetFromPool();
    engine::WeakRef<GameObject> free = pool->GetFromPool();
    pool->ReleaseToPool(free.Get());
    pool->ResetAll();
    Frame();
    EXPECT_FALSE(used);
    EXPECT_FALSE(free);
    EXPECT_EQ(pool->InitState(), InitableState::Standby);

    engine::WeakRef<GameObject> used2 = pool->GetFromPool();
    engine::WeakRef<GameObject> free2 = pool->GetFromPool();
    pool->ReleaseToPool(free2.Get());
    pool->UnInit();
    Frame();
    // UnInit leaves instances in use to their users, but the pool no longer takes them back, so
    // those users must dispose of them.
    EXPECT_TRUE(used2);
    EXPECT_FALSE(free2);
    EXPECT_EQ(pool->InitState(), InitableState::UnInited);
    EXPECT_FALSE(pool->ReleaseToPool(used2.Get()));
}

TEST_F(GameObjectPoolTest, ManagerMapsTemplatesAndInstances) {
    auto* mgr = GameObjectPoolManager::Instance();
    GameObject* tmpl = Template();
    EXPECT_FALSE(mgr->IsOriginalObject(tmpl));
    EXPECT_EQ(mgr->GetOriginalObject(tmpl), nullptr);
    GameObject* a = GameObjectPoolUtility::GetFromPool(tmpl);
    EXPECT_TRUE(mgr->IsOriginalObject(tmpl));
    EXPECT_FALSE(mgr->IsOriginalObject(a));
    EXPECT_EQ(mgr->GetOriginalObject(a), tmpl);
    EXPECT_EQ(mgr->GetOriginalObject(tmpl), tmpl);
    EXPECT_EQ(mgr->GetPool(a->GetInstanceID()), mgr->GetPool(tmpl, false, false));
    EXPECT_FALSE(mgr->IsOriginalObject(nullptr));
    EXPECT_THROW(mgr->GetOriginalObject(nullptr), ArgumentNullException);
    EXPECT_THROW(mgr->GetPool(nullptr, true, false), ArgumentNullException);

    // An instance made a template gets its own pool.
    EXPECT_TRUE(GameObjectPoolUtility::SetAsOriginalObject(a));
    GameObject* fromA = GameObjectPoolUtility::GetFromPool(a);
    ASSERT_NE(fromA, nullptr);
    GameObjectPool* aPool = mgr->GetPool(a, false, false);
    EXPECT_EQ(aPool->originalObject(), a);
    EXPECT_NE(aPool, mgr->GetPool(tmpl, false, false));
    EXPECT_FALSE(mgr->SetAsOriginalObject(GameObject::Create("Unknown")));
    // originate: a second pool for the instance itself.
    GameObject* b = GameObjectPoolUtility::GetFromPool(tmpl);
    // The third argument makes b a template and creates its pool in one call, without
    // SetAsOriginalObject.
    GameObjectPool* bPool = mgr->GetPool(b, true, true);
    EXPECT_EQ(bPool->originalObject(), b);

    // Purge empties the maps; the next take maps the template again.
    mgr->Init();
    mgr->ResetAll();
    EXPECT_FALSE(mgr->IsOriginalObject(tmpl));
    EXPECT_NE(GameObjectPoolUtility::GetFromPool(tmpl), nullptr);
    EXPECT_TRUE(mgr->IsOriginalObject(tmpl));
    mgr->UnInit();
    EXPECT_EQ(mgr->InitState(), InitableState::UnInited);
    EXPECT_EQ(mgr->GetPool(tmpl, false, false), nullptr);
}

TEST_F(GameObjectPoolTest, ADestroyedTemplateMakesTakesFail) {
    GameObject* tmpl = Template();
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(tmpl, true, false);
    engine::DestroyImmediate(tmpl);
    // The template is examined when an instance is needed, so the failure appears at the take, as
    // null and one log line, not at the moment of destruction.
    EXPECT_EQ(pool->GetFromPool(), nullptr);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"[GameObjectPoolLog]Init: 未设置原始对象，或原始对象已被销毁。"}));
}

TEST_F(GameObjectPoolTest, DelayedReleaseFollowsGameTimeAndIsCancelledByDisabling) {
    GameObject* tmpl = Template("Effect");
    auto* delay = tmpl->AddComponent<DelayReleaseObjectToPool>();
    delay->scheduleOnEnable = true;
    delay->delayTime = 2.0f;
    tmpl->SetActive(false);  // the template itself does not count down
    GameObjectPool* pool = GameObjectPoolManager::Instance()->GetPool(tmpl, true, false);

    GameObject* fx = GameObjectPoolUtility::GetFromPool(tmpl);
    // The holder switches itself off, and an object below it would stay inactive in the tree.
    // Moving the instance to the root first lets SetActive enable it and start the countdown.
    fx->transform()->SetParent(nullptr, false);
    fx->SetActive(true);
    EXPECT_TRUE(fx->GetComponent<DelayReleaseObjectToPool>()->scheduledRelease());
    Frames(90, 0.02f);  // 1.8 s
    EXPECT_EQ(pool->inUseCount(), 1);
    Frames(15, 0.02f);
    EXPECT_EQ(pool->inUseCount(), 0);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FALSE(fx->GetComponent<DelayReleaseObjectToPool>()->scheduledRelease());

    // Time scale 2: half the real frames.
    GameObject* again = GameObjectPoolUtility::GetFromPool(tmpl);
    EXPECT_EQ(again, fx);
    engine::Time::SetTimeScale(2.0f);
    fx->transform()->SetParent(nullptr, false);
    fx->SetActive(true);
    // 55 frames of 0.02 s at double speed are 2.2 s of game time, past the delay of 2 s.
    Frames(55, 0.02f);
    EXPECT_EQ(pool->inUseCount(), 0);
    engine::Time::SetTimeScale(1.0f);

    // Disabling first cancels.
    GameObject* third = GameObjectPoolUtility::GetFromPool(tmpl);
    third->transform()->SetParent(nullptr, false);
    third->SetActive(true);
    Frames(10);
    third->SetActive(false);
    EXPECT_FALSE(third->GetComponent<DelayReleaseObjectToPool>()->scheduledRelease());
    // 150 frames are 3 s, longer than the delay, yet the instance still counts as in use:
    // disabling cancels the release and the user has to return it.
    Frames(150);
    EXPECT_EQ(pool->inUseCount(), 1);
}

TEST_F(GameObjectPoolTest, TemplatesCarryTheDelayedReleaseWithItsFields) {
    RegisterFoundationComponentTypes();
    RegisterFoundationComponentTypes();  // idempotent
    GameObject* tmpl = Template("Spark");
    auto* added = dynamic_cast<DelayReleaseObjectToPool*>(engine::ComponentRegistry::AddTo(*tmpl, "DelayReleaseObjectToPool"));
    ASSERT_NE(added, nullptr);
    nlohmann::json fields = {{"scheduleOnEnable", true}, {"delayTime", 1.5}};
    engine::FieldReader reader(fields, "Spark/DelayReleaseObjectToPool");
    added->ReadFields(reader);
    EXPECT_TRUE(added->scheduleOnEnable);
    EXPECT_FLOAT_EQ(added->delayTime, 1.5f);
    EXPECT_NE(engine::ComponentRegistry::Find("GameObjectPool"), nullptr);

    auto* pool = GameObject::Create("Holder")->AddComponent<GameObjectPool>();
    // The fields pass through the same checks as SetParams: -2 is corrected to 0 with one line,
    // while the maximum of 3 is accepted.
    nlohmann::json poolFields = {{"initCapacity", -2}, {"limitMaxCapacity", true}, {"maxCapacity", 3}};
    engine::FieldReader poolReader(poolFields, "Holder/GameObjectPool");
    pool->ReadFields(poolReader);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"[GameObjectPoolLog]SetParams: 初始容量不可指定为负数。将设置为0。"}));
}

class PrefabPoolTest : public EngineFixture {};

TEST_F(PrefabPoolTest, KeepsAtMostMaxSizeInactiveInstances) {
    GameObject* tmpl = GameObject::Create("Tip");
    Marker* prefab = tmpl->AddComponent<Marker>();
    GameObject* parent = GameObject::Create("Tips");
    PrefabPool<Marker> pool(prefab, parent->transform(), 3);
    std::vector<Marker*> items;
    // Four takes succeed with a maximum of 3, because the limit applies to the free instances
    // kept, not to those handed out.
    for (int i = 0; i < 4; ++i) items.push_back(pool.Get());
    for (Marker* m : items) EXPECT_EQ(m->transform()->parent(), parent->transform());
    std::vector<engine::WeakRef<Marker>> refs(items.begin(), items.end());
    for (Marker* m : items) pool.Release(m);
    EXPECT_EQ(pool.Count(), 3);
    // OnRelease runs for the fourth too, although it is not kept. This must be read before the
    // next frame, which ends that object's life.
    for (Marker* m : items) EXPECT_EQ(m->released, 1);
    Frame();
    EXPECT_FALSE(refs[3]);  // the fourth was destroyed
    EXPECT_FALSE(items[0]->gameObject()->activeSelf());
    // Shrinking drops the oldest first: of the three kept, items 0 and 1 go and item 2 stays.
    pool.MaxSize(1);
    Frame();
    EXPECT_FALSE(refs[0]);
    EXPECT_FALSE(refs[1]);
    EXPECT_TRUE(refs[2]);
    EXPECT_EQ(pool.Get(), refs[2].Get());  // oldest first, still inactive
    GameObject* bare = GameObject::Create("Bare");
    engine::WeakRef<GameObject> bareRef = bare;
    pool.Release(bare);  // no Marker: destroyed
    pool.Clear();
    EXPECT_FALSE(pool.Inited());
    Marker* late = GameObject::Instantiate(*tmpl)->GetComponent<Marker>();
    engine::WeakRef<Marker> lateRef = late;
    // A cleared pool keeps nothing it is given, so a late release does not leave an object behind.
    pool.Release(late);  // after Clear: destroyed
    Frame();
    EXPECT_FALSE(bareRef);
    EXPECT_FALSE(lateRef);
}

}  // namespace
