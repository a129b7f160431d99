/*
 * Finds which bounding boxes overlap and keeps the resulting pairs for Bullet's narrow phase. Each
 * proxy lives in one of two R-trees, chosen at creation, and enters the _moved queue when it is
 * created or its bounds change. calculateOverlappingPairs drains that queue, first dropping parted
 * pairs and then querying the trees for new ones; ray and box tests search both trees directly.
 * Tree entries hold a copy of the proxy's bounds, so bounds may change only through setAabb, which
 * replaces the entry as well.
 */
#include "platform/physics/TwoTreeBroadphase.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <boost/iterator/function_output_iterator.hpp>
#include <boost/geometry.hpp>
#include <utility>

namespace frogjump::platform {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point = bg::model::point<btScalar, 3, bg::cs::cartesian>;
using Box = bg::model::box<Point>;

Box ToBox(const btVector3& lower, const btVector3& upper) {
    return {{lower.x(), lower.y(), lower.z()}, {upper.x(), upper.y(), upper.z()}};
}

btVector3 ToVector(const Point& point) {
    return {bg::get<0>(point), bg::get<1>(point), bg::get<2>(point)};
}

}  // namespace

// Every proxy Bullet hands back was made by createProxy, which is what makes the downcasts from
// btBroadphaseProxy valid.
struct TwoTreeBroadphase::Proxy : btBroadphaseProxy {
    Proxy(const btVector3& aabbMin, const btVector3& aabbMax, void* userPtr, int group, int mask)
        : btBroadphaseProxy(aabbMin, aabbMax, userPtr, group, mask),
          isStatic((group & StaticFilter) != 0) {}

    // Fixed at creation, so that the proxy is looked for in the tree it went into.
    const bool isStatic;
    // Waiting in the list of proxies to pair before the next step.
    bool moved = false;
};

struct TwoTreeBroadphase::Trees {
    using Entry = std::pair<Box, Proxy*>;
    using Tree = bgi::rtree<Entry, bgi::rstar<16>>;

    // An entry is removed by comparing box and pointer, so this must give the same box that was
    // inserted. That holds as long as the proxy's bounds change only between a removal and an
    // insertion.
    static Entry EntryOf(Proxy& proxy) { return {ToBox(proxy.m_aabbMin, proxy.m_aabbMax), &proxy}; }
    Tree& Of(const Proxy& proxy) { return proxy.isStatic ? statics : moving; }

    Tree statics;
    Tree moving;
};

TwoTreeBroadphase::TwoTreeBroadphase() : _trees(std::make_unique<Trees>()) {}

// The trees hold plain pointers, and each living proxy is in exactly one of them, so this frees
// every proxy not yet destroyed, once.
TwoTreeBroadphase::~TwoTreeBroadphase() {
    for (Trees::Tree* tree : {&_trees->statics, &_trees->moving}) {
        for (const Trees::Entry& entry : *tree) {
            delete entry.second;
        }
    }
}

btBroadphaseProxy* TwoTreeBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int, void* userPtr,
                                                  int collisionFilterGroup, int collisionFilterMask,
                                                  btDispatcher*) {
    auto* proxy = new Proxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    // Bullet's hashed pair cache orders and looks up pairs by this id, so two living proxies must
    // not share one. Ids are not reused after a proxy is destroyed.
    proxy->m_uniqueId = _nextId++;
    _trees->Of(*proxy).insert(Trees::EntryOf(*proxy));
    // A new proxy counts as moved, so the next calculateOverlappingPairs finds its first pairs.
    proxy->moved = true;
    _moved.push_back(proxy);
    return proxy;
}

void TwoTreeBroadphase::destroyProxy(btBroadphaseProxy* base, btDispatcher* dispatcher) {
    auto* proxy = static_cast<Proxy*>(base);
    // The tree entry, the queue and the pair cache all point to the proxy, so it is taken out of
    // all three before it is deleted. The entry is rebuilt from the proxy's bounds, which must
    // still be intact here.
    _trees->Of(*proxy).remove(Trees::EntryOf(*proxy));
    if (proxy->moved) {
        std::erase(_moved, proxy);
    }
    _pairs.removeOverlappingPairsContainingProxy(proxy, dispatcher);
    delete proxy;
}

void TwoTreeBroadphase::setAabb(btBroadphaseProxy* base, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher*) {
    auto& proxy = static_cast<Proxy&>(*base);
    // Unchanged bounds cost neither a tree update nor a new search for pairs, which keeps resting
    // bodies cheap.
    if (proxy.m_aabbMin == aabbMin && proxy.m_aabbMax == aabbMax) {
        return;
    }
    Trees::Tree& tree = _trees->Of(proxy);
    // The old entry has to go while the proxy still holds the old bounds; after the assignments
    // below, EntryOf would describe a box the tree does not contain.
    tree.remove(Trees::EntryOf(proxy));
    proxy.m_aabbMin = aabbMin;
    proxy.m_aabbMax = aabbMax;
    tree.insert(Trees::EntryOf(proxy));
    if (!proxy.moved) {
        proxy.moved = true;
        _moved.push_back(&proxy);
    }
}

void TwoTreeBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin,
                                btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

template <class Visit>
void TwoTreeBroadphase::ForEachOverlap(const btVector3& aabbMin, const btVector3& aabbMax,
                                       Visit visit) const {
    // Passes each result straight to the visitor instead of collecting a list. The visitor runs
    // while a tree is being searched, so it must not add, move or remove proxies.
    auto output = boost::make_function_output_iterator(
        [&visit](const Trees::Entry& entry) { visit(*entry.second); });
    Box box = ToBox(aabbMin, aabbMax);
    _trees->statics.query(bgi::intersects(box), output);
    _trees->moving.query(bgi::intersects(box), output);
}

void TwoTreeBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                                const btVector3& aabbMax) {
    // Builds the box around the whole ray, then widens it by the cast shape's extents. A ray from
    // (0, 0, 0) to (4, -2, 0) with extents of ±0.5 searches from (-0.5, -2.5, -0.5) to (4.5, 0.5,
    // 0.5).
    btVector3 lower = rayFrom;
    lower.setMin(rayTo);
    btVector3 upper = rayFrom;
    upper.setMax(rayTo);
    ForEachOverlap(lower + aabbMin, upper + aabbMax,
                   [&rayCallback](Proxy& proxy) { rayCallback.process(&proxy); });
}

void TwoTreeBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                 btBroadphaseAabbCallback& callback) {
    ForEachOverlap(aabbMin, aabbMax, [&callback](Proxy& proxy) { callback.process(&proxy); });
}

void TwoTreeBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    if (_moved.empty()) {
        return;
    }
    // Bounds only part when a proxy moves, so the pairs need looking at only after a move.
    struct PartedPairs : btOverlapCallback {
        // Returning true tells the cache to delete the pair. Boxes that merely touch still count
        // as overlapping, which agrees with the intersects queries that create the pairs.
        bool processOverlap(btBroadphasePair& pair) override {
            const btBroadphaseProxy& first = *pair.m_pProxy0;
            const btBroadphaseProxy& second = *pair.m_pProxy1;
            return !TestAabbAgainstAabb2(first.m_aabbMin, first.m_aabbMax, second.m_aabbMin,
                                         second.m_aabbMax);
        }
    } parted;
    _pairs.processAllOverlappingPairs(&parted, dispatcher);
    for (Proxy* proxy : _moved) {
        // Cleared so that the next change of bounds queues the proxy again.
        proxy->moved = false;
        PairWithOverlaps(*proxy);
    }
    _moved.clear();
}

void TwoTreeBroadphase::PairWithOverlaps(Proxy& proxy) {
    auto output = boost::make_function_output_iterator([&](const Trees::Entry& entry) {
        // The proxy's own entry is in the tree too and matches its own box.
        if (entry.second != &proxy) {
            // Adds nothing for a pair that exists or that the filters keep apart.
            _pairs.addOverlappingPair(&proxy, entry.second);
        }
    });
    Box box = ToBox(proxy.m_aabbMin, proxy.m_aabbMax);
    // A static proxy needs this query as well: when a box is placed on a resting body, only the
    // box is in the queue, so the pair has to be found from its side.
    _trees->moving.query(bgi::intersects(box), output);
    if (!proxy.isStatic) {
        _trees->statics.query(bgi::intersects(box), output);
    }
}

void TwoTreeBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    if (_trees->statics.empty() && _trees->moving.empty()) {
        aabbMin.setValue(0, 0, 0);
        aabbMax.setValue(0, 0, 0);
        return;
    }
    Box bounds;
    // Starts with an inside-out box, minimum above maximum, so that the first expansion replaces
    // it entirely. On one axis, trees spanning 0 to 2 and 5 to 6 give 0 to 6.
    bg::assign_inverse(bounds);
    for (const Trees::Tree* tree : {&_trees->statics, &_trees->moving}) {
        if (!tree->empty()) {
            bg::expand(bounds, tree->bounds());
        }
    }
    aabbMin = ToVector(bounds.min_corner());
    aabbMax = ToVector(bounds.max_corner());
}

}  // namespace frogjump::platform
