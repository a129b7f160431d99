/*
 * Tests a pool that copies a template object, row, and hands recycled copies out again. Comparing
 * addresses tells a reused object from a new copy, and a Ref turns false once its object is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "platform/engine/Lifetime.h"
#include "tests/platform/RuntimeFixture.h"
#include "uikit/GameObjectPool.h"

namespace frogjump::uikit::testing {
namespace {

using namespace platform;

class GameObjectPoolTest : public platform::testing::RuntimeFixture {
  protected:
    // pool already refers to row here, so the one child found in the copies shows that Spawn()
    // copies the template as it is at that moment.
    GameObjectPoolTest() {
        row.SetActive(false);
        GameObject& label = GameObject::Create("Label");
        label.GetTransform().SetParent(&row.GetTransform());
    }

    GameObject& row = GameObject::Create("Row");
    GameObjectPool pool{row};
};

TEST_F(GameObjectPoolTest, EmptyPoolMakesCopiesAndRecycledObjectsComeBackLastInFirstOut) {
    GameObject& a = pool.Spawn();
    GameObject& b = pool.Spawn();
    EXPECT_NE(&a, &b);
    for (GameObject* copy : {&a, &b}) {
        EXPECT_NE(copy, &row);
        EXPECT_EQ(copy->Name(), "Row");
        EXPECT_EQ(copy->GetTransform().ChildCount(), 1);
    }

    pool.Recycle(a);
    pool.Recycle(b);
    EXPECT_FALSE(a.IsActiveSelf());
    EXPECT_FALSE(b.IsActiveSelf());
    // b was recycled last and comes back first, then a; the third Spawn() finds nothing free and
    // makes a copy. b is active again although the template is inactive.
    GameObject& first = pool.Spawn();
    EXPECT_EQ(&first, &b);
    EXPECT_TRUE(b.IsActiveSelf());
    EXPECT_EQ(&pool.Spawn(), &a);
    GameObject& fresh = pool.Spawn();
    EXPECT_NE(&fresh, &a);
    EXPECT_NE(&fresh, &b);
}

TEST_F(GameObjectPoolTest, NewCopiesKeepTheTemplatesSavedActiveState) {
    for (bool savedActive : {false, true}) {
        // Nothing is recycled in this test, so both rounds get a new copy.
        row.SetActive(savedActive);
        EXPECT_EQ(pool.Spawn().IsActiveSelf(), savedActive);
    }
}

TEST_F(GameObjectPoolTest, RecycledObjectKeepsItsParent) {
    GameObject& list = GameObject::Create("List");
    GameObject& spawned = pool.Spawn();
    spawned.GetTransform().SetParent(&list.GetTransform());
    pool.Recycle(spawned);
    EXPECT_EQ(spawned.GetTransform().Parent(), &list.GetTransform());
}

TEST_F(GameObjectPoolTest, DestroyAllDestroysOnlyTheFreeObjects) {
    Ref<GameObject> handedOut = &pool.Spawn();
    Ref<GameObject> free = &pool.Spawn();
    pool.Recycle(*free);
    pool.DestroyAll();
    // The Refs are checked after a frame, which gives the destruction time to take effect.
    driver.Step();
    EXPECT_FALSE(free);
    EXPECT_TRUE(handedOut);
}

TEST_F(GameObjectPoolTest, FreeObjectDestroyedMeanwhileIsPassedOver) {
    GameObject& kept = pool.Spawn();
    GameObject& lost = pool.Spawn();
    pool.Recycle(kept);
    // lost goes in last, so it is next in line and Spawn() has to go on to kept.
    pool.Recycle(lost);
    Destroy(lost);
    driver.Step();
    EXPECT_EQ(&pool.Spawn(), &kept);
}

}  // namespace
}  // namespace frogjump::uikit::testing
