/*
 * Tests the broadphase against a brute-force answer, then as part of a running world. The fixture
 * gives each proxy an integer id and keeps maps in both directions, so the pairs the broadphase
 * holds and the pairs computed by comparing bounds become sets of ids that can be compared
 * directly. The last test goes through the runtime instead, adding static boxes under a falling
 * body and checking the contacts reported.
 */
#include <LinearMath/btAabbUtil2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/physics/TwoTreeBroadphase.h"
#include "tests/platform/physics/PhysicsFixture.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::ElementsAre;

constexpr int STATIC_GROUP = btBroadphaseProxy::StaticFilter;
// Removes the static bit from the full mask, so static proxies accept everything except each
// other.
constexpr int STATIC_MASK = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
constexpr int MOVING_GROUP = btBroadphaseProxy::DefaultFilter;
constexpr int MOVING_MASK = btBroadphaseProxy::AllFilter;

struct Bounds {
    btVector3 lower;
    btVector3 upper;
};

// Drives the broadphase directly and works out the pairs it should hold by testing every two
// proxies.
class TwoTreeBroadphaseTest : public ::testing::Test {
  protected:
    using Pair = std::pair<int, int>;

    void Create(int id, bool isStatic, const Bounds& bounds) {
        _proxies[id] = _broadphase.createProxy(bounds.lower, bounds.upper, BOX_SHAPE_PROXYTYPE,
                                               nullptr, isStatic ? STATIC_GROUP : MOVING_GROUP,
                                               isStatic ? STATIC_MASK : MOVING_MASK, nullptr);
        _ids[_proxies[id]] = id;
    }
    void Move(int id, const Bounds& bounds) {
        _broadphase.setAabb(_proxies.at(id), bounds.lower, bounds.upper, nullptr);
    }
    // The id is taken by value because a caller passes the key of the very map entry erased here.
    // `_proxies` is erased last, as the lines before it still look the proxy up there.
    void Destroy(int id) {
        _broadphase.destroyProxy(_proxies.at(id), nullptr);
        _ids.erase(_proxies.at(id));
        _proxies.erase(id);
    }

    std::set<Pair> Held() {
        // Has to run before the cache is read, so that the moves, creations and removals made
        // since the last call are reflected in the pairs.
        _broadphase.calculateOverlappingPairs(nullptr);
        std::set<Pair> pairs;
        btBroadphasePairArray& array =
            _broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < array.size(); ++i) {
            int first = _ids.at(array[i].m_pProxy0);
            int second = _ids.at(array[i].m_pProxy1);
            // The order inside a pair is up to the broadphase, so it is sorted: (7, 3) becomes (3,
            // 7), matching the ascending ids that Expected() produces.
            pairs.insert(std::minmax(first, second));
        }
        return pairs;
    }

    // Compares every two proxies once, about 88,000 comparisons for 420 proxies, using the bounds
    // stored in the proxies. Two static proxies never count; boxes that merely touch do, as
    // Bullet's test is inclusive.
    std::set<Pair> Expected() const {
        std::set<Pair> pairs;
        for (auto first = _proxies.begin(); first != _proxies.end(); ++first) {
            for (auto second = std::next(first); second != _proxies.end(); ++second) {
                const btBroadphaseProxy& a = *first->second;
                const btBroadphaseProxy& b = *second->second;
                bool bothStatic = a.m_collisionFilterGroup == STATIC_GROUP &&
                                  b.m_collisionFilterGroup == STATIC_GROUP;
                if (!bothStatic &&
                    TestAabbAgainstAabb2(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax)) {
                    pairs.insert({first->first, second->first});
                }
            }
        }
        return pairs;
    }

    Bounds RandomBounds() {
        std::uniform_real_distribution<float> place(0, 40);
        std::uniform_real_distribution<float> size(0.5f, 3);
        // Dividing the height by 8 keeps all boxes in a layer at most 8 high, which crowds them
        // enough to overlap. The order in which the three draws are evaluated is up to the
        // compiler, so the same seed can give other boxes elsewhere.
        btVector3 lower(place(_random), place(_random) / 8, place(_random));
        return {lower, lower + btVector3(size(_random), size(_random), size(_random))};
    }

    TwoTreeBroadphase _broadphase;
    std::map<int, btBroadphaseProxy*> _proxies;
    std::map<const btBroadphaseProxy*, int> _ids;
    // A fixed seed, so a failing round comes up again when the same build is rerun.
    std::mt19937 _random{11};
};

TEST_F(TwoTreeBroadphaseTest, HoldsExactlyTheOverlapsOfMovingProxiesAsTheyMoveAppearAndGo) {
    // Enough static proxies for trees several levels deep; statics that overlap each other are
    // never paired.
    for (int id = 0; id < 400; ++id) {
        Create(id, true, RandomBounds());
    }
    for (int id = 400; id < 420; ++id) {
        Create(id, false, RandomBounds());
    }
    ASSERT_EQ(Held(), Expected());
    // Without any overlap the comparison of two empty sets would pass and prove nothing.
    ASSERT_FALSE(Expected().empty());

    std::uniform_int_distribution<int> action(0, 9);
    int nextId = 420;
    for (int round = 0; round < 200; ++round) {
        // Picks a static or moving proxy by position, since ids have gaps once some are destroyed.
        // The range needs at least one proxy: 420 exist at the start and each of the 200 rounds
        // removes one at most.
        auto proxy = std::next(
            _proxies.begin(),
            std::uniform_int_distribution<int>(0, static_cast<int>(_proxies.size()) - 1)(_random));
        switch (action(_random)) {
            case 0:
                Destroy(proxy->first);
                break;
            case 1:
                Create(nextId++, true, RandomBounds());
                break;
            case 2:
                Create(nextId++, false, RandomBounds());
                break;
            // Seven of the ten values land here, so most rounds are expected to be moves, and
            // static proxies are moved too.
            default:
                Move(proxy->first, RandomBounds());
                break;
        }
        ASSERT_EQ(Held(), Expected()) << "after round " << round;
    }
}

TEST_F(TwoTreeBroadphaseTest, ReportsTheBoundsOfAllProxiesAndOffersThoseInABoxOrOnARay) {
    btVector3 lower;
    btVector3 upper;
    _broadphase.getBroadphaseAabb(lower, upper);
    EXPECT_EQ(lower, btVector3(0, 0, 0));
    EXPECT_EQ(upper, btVector3(0, 0, 0));

    Create(1, true, {{0, 0, 0}, {1, 1, 1}});
    Create(2, false, {{10, 0, 0}, {11, 1, 1}});
    Create(3, true, {{0, 0, 10}, {1, 5, 11}});
    _broadphase.getBroadphaseAabb(lower, upper);
    EXPECT_EQ(lower, btVector3(0, 0, 0));
    EXPECT_EQ(upper, btVector3(11, 5, 11));

    struct Offered : btBroadphaseRayCallback {
        std::set<const btBroadphaseProxy*> proxies;
        bool process(const btBroadphaseProxy* proxy) override {
            proxies.insert(proxy);
            // True asks the broadphase to go on offering proxies.
            return true;
        }
    };
    Offered inBox;
    // The box is long in x but thin in y and z, so it meets proxies 1 and 2, while proxy 3 starts
    // at z = 10.
    _broadphase.aabbTest({0.5f, 0.5f, 0.5f}, {10.5f, 0.6f, 0.6f}, inBox);
    EXPECT_EQ(inBox.proxies, (std::set<const btBroadphaseProxy*>{_proxies[1], _proxies[2]}));
    Offered onRay;
    // Runs along z at height 3: through proxy 3, which reaches y = 5, and over proxy 1, which ends
    // at y = 1. Proxy 2 lies far off in x.
    _broadphase.rayTest({0.5f, 3, 12}, {0.5f, 3, -5}, onRay);
    EXPECT_EQ(onRay.proxies, (std::set<const btBroadphaseProxy*>{_proxies[3]}));
}

class StaticCourseTest : public PhysicsTest {};

// The way the game grows its course: each stage appears under a body that is already falling,
// while the earlier stages (and a long course far away) stay in the world.
TEST_F(StaticCourseTest, StagesAddedDuringPlayCatchTheBodyAndReportTheirContacts) {
    for (int i = 0; i < 1000; ++i) {
        // The integer division lays the boxes out in 25 rows of 40, three units apart, so they do
        // not touch each other or the stages near the origin.
        StaticBox("far stage", {500.0f + 3.0f * static_cast<float>(i % 40), 0,
                                3.0f * static_cast<float>(i / 40)});
    }
    GameObject& body = DynamicBox("body", {0, 1.2f, 0});
    auto& bodyCalls = Recorder(body);
    StaticBox("stage 0", {0, 0, 0});
    StepSeconds(1);

    for (int stage = 1; stage <= 12; ++stage) {
        Vector3 next{3.0f * static_cast<float>(stage), 0, 0};
        body.GetTransform().SetPosition(next + Vector3{0, 2, 0});
        // The body falls for five steps, only about 6 cm, before the stage exists, so the stage
        // appears below a moving body without overlapping it.
        StepSeconds(0.1f);
        GameObject& added = StaticBox("stage " + std::to_string(stage), next);
        auto& stageCalls = Recorder(added);
        StepSeconds(1);

        EXPECT_THAT(stageCalls.Kinds(), ElementsAre("enter body")) << "stage " << stage;
        // The exit from the previous stage was reported during the fall, so the newest call is the
        // landing.
        EXPECT_EQ(bodyCalls.calls.back().kind + " " + bodyCalls.calls.back().other,
                  "enter stage " + std::to_string(stage));
        // Resting on top, not through it: centres one unit apart.
        EXPECT_NEAR(body.GetTransform().Position().y, 1, 0.05f) << "stage " << stage;
    }
    // One landing on stage 0 and twelve on the added stages; the last contact is still open, hence
    // one exit fewer.
    EXPECT_EQ(bodyCalls.Count("enter"), 13);
    EXPECT_EQ(bodyCalls.Count("exit"), 12);
}

}  // namespace
}  // namespace frogjump::platform::testing
