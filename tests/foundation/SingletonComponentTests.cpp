// Component singletons: found or created under the persistent root, the
// exact error of a second component, and a fresh instance after destruction.
#include <gtest/gtest.h>

#include "FoundationTestSupport.h"
#include "engine/core/SceneManager.h"
#include "foundation/SingletonComponent.h"

using namespace QuarnCommon;
using namespace foundation_test;

namespace {

// awakes shows how often the hook ran on an object: once for an accepted instance, however often
// Instance is called.
class Board : public SingletonComponent<Board> {
public:
    int awakes = 0;
    void OnAwakeCalled() override { ++awakes; }
};
class Host : public SingletonComponent<Host> {};
class Manager : public SingletonManagerComponent<Manager> {};

class SingletonComponentTest : public EngineFixture {};

TEST_F(SingletonComponentTest, CreatesOneChildPerTypeUnderThePersistentRoot) {
    // Asking without allocation must not create anything, so it comes before the first call to
    // Instance.
    EXPECT_EQ(Board::InstanceNoAlloc(), nullptr);
    Board* board = Board::Instance();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(Board::Instance(), board);
    engine::GameObject* root = engine::GameObject::Find("SingletonRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->scene()->name(), "DontDestroyOnLoad");
    EXPECT_EQ(board->gameObject()->name(), "Board");
    EXPECT_EQ(board->transform()->parent(), root->transform());
    EXPECT_EQ(board->awakes, 1);
    Host* host = Host::Instance();
    EXPECT_EQ(host->transform()->parent(), root->transform());
    // Board and Host share one root, each on a child of its own.
    EXPECT_EQ(root->transform()->childCount(), 2);
}

TEST_F(SingletonComponentTest, FindsAnActiveComponentInTheScene) {
    engine::GameObject* placed = engine::GameObject::Create("PlacedBoard");
    Board* board = placed->AddComponent<Board>();
    EXPECT_EQ(Board::Instance(), board);
    // The placed component was adopted as the instance, so no root was created for it.
    EXPECT_EQ(engine::GameObject::Find("SingletonRoot"), nullptr);
}

TEST_F(SingletonComponentTest, ASecondComponentFailsWithTheTypeInItsMessage) {
    Board* first = Board::Instance();
    engine::GameObject* other = engine::GameObject::Create("Other");
    try {
        other->AddComponent<Board>();
        FAIL() << "no error";
    } catch (const InvalidOperationException& e) {
        std::string msg = e.what();
        std::string qualified = Quarn::TypeNameOf<Board>::Qualified();
        // The type name is joined to the message without spaces on either side, and the comparison
        // is exact.
        EXPECT_EQ(msg, "Can't create singleton instance of type" + qualified + "more than once.");
        EXPECT_NE(qualified.find("Board"), std::string::npos);
    }
    // The refused component must not stay on its object, and the first instance keeps its place
    // without a second awake call.
    EXPECT_EQ(other->GetComponent<Board>(), nullptr);
    EXPECT_EQ(Board::Instance(), first);
    EXPECT_EQ(first->awakes, 1);
}

TEST_F(SingletonComponentTest, ADestroyedInstanceIsReplacedByAFreshOne) {
    Board* first = Board::Instance();
    engine::DestroyImmediate(first->gameObject());
    // Destroying the object also clears the stored instance. Otherwise the next access would
    // return a dangling pointer.
    EXPECT_EQ(Board::InstanceNoAlloc(), nullptr);
    Board* second = Board::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->awakes, 1);
    // The root outlives the destroyed child and is used again, so it holds only the new one.
    EXPECT_EQ(engine::GameObject::Find("SingletonRoot")->transform()->childCount(), 1);
}

TEST_F(SingletonComponentTest, ManagerStatesFollowTheBaseOperations) {
    Manager* m = Manager::Instance();
    // Creating the component does not initialise it. Init leads to Standby, ResetAll stays there,
    // and only UnInit leads back to NotInited.
    EXPECT_EQ(m->InitState(), InitableState::NotInited);
    m->Init();
    EXPECT_EQ(m->InitState(), InitableState::Standby);
    m->ResetAll();
    EXPECT_EQ(m->InitState(), InitableState::Standby);
    m->UnInit();
    EXPECT_EQ(m->InitState(), InitableState::NotInited);
}

}  // namespace
