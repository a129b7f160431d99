#pragma once

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <memory>
#include <vector>

namespace frogjump::platform {

// Bullet broadphase for a world where most colliders never move, such as a course that keeps
// growing. Proxies of the static group (btBroadphaseProxy::StaticFilter) and all others are kept
// in two self-balancing R-trees; a proxy that appears or moves is tested against the moving tree
// and, unless it is static itself, the static tree. Two static proxies are never paired (Bullet's
// static bodies never pair with each other either). A step therefore costs a few tree queries per
// moved proxy, however many static ones there are, where Bullet's dynamic-tree broadphase keeps
// reworking its tree of fixed proxies each time one is added.
class TwoTreeBroadphase : public btBroadphaseInterface {
  public:
    TwoTreeBroadphase();
    ~TwoTreeBroadphase() override;
    TwoTreeBroadphase(const TwoTreeBroadphase&) = delete;
    TwoTreeBroadphase& operator=(const TwoTreeBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    // Offers the callback every proxy whose bounds meet the box around the ray (swept by the
    // box aabbMin..aabbMax for a shape cast); the callback does the exact test.
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    // Drops the pairs whose bounds have parted, then pairs each proxy that appeared or moved
    // since the last call with those it now overlaps.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &_pairs; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &_pairs; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

  private:
    struct Proxy;
    struct Trees;

    template <class Visit>
    void ForEachOverlap(const btVector3& aabbMin, const btVector3& aabbMax, Visit visit) const;
    void PairWithOverlaps(Proxy& proxy);

    btHashedOverlappingPairCache _pairs;
    std::unique_ptr<Trees> _trees;
    std::vector<Proxy*> _moved;
    int _nextId = 1;
};

}  // namespace frogjump::platform
