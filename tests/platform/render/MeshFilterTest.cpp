/*
 * Checks that filters share one mesh until MeshForModification gives the asking filter its own
 * copy. The tests write shifted texture coordinates through the returned pointer, then compare the
 * shared cube and the other filters with the untouched coordinates. SharedCube supplies the
 * runtime, the cube and two filters that point at it.
 */
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/render/MeshFilter.h"

namespace frogjump::platform {
namespace {

// Two stages drawn with one shared cube.
struct SharedCube {
    Runtime runtime;
    // Must stay above the two filters: members initialise in declaration order, and MakeFilter
    // reads both the runtime's world and this pointer.
    std::shared_ptr<Mesh> cube = std::make_shared<Mesh>(Mesh::Cube());
    MeshFilter& first = MakeFilter("First");
    MeshFilter& second = MakeFilter("Second");

    MeshFilter& MakeFilter(std::string name) {
        MeshFilter& filter = GameObject::Create(std::move(name)).AddComponent<MeshFilter>();
        filter.sharedMesh = cube;
        return filter;
    }
};

// Works on a copy, so the caller's coordinates stay usable as the expected value; (1, 0) becomes
// (1.25, 0.25).
std::vector<Vector2> Shifted(const std::vector<Vector2>& uv) {
    std::vector<Vector2> shifted = uv;
    for (Vector2& coordinate : shifted) {
        coordinate = coordinate + Vector2{0.25f, 0.25f};
    }
    return shifted;
}

TEST(MeshFilter, MeshForModificationGivesThisObjectAPrivateCopy) {
    SharedCube scene;
    const std::vector<Vector2> original = scene.cube->Uv();

    Mesh* own = scene.first.MeshForModification();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, scene.cube.get());
    EXPECT_EQ(scene.first.sharedMesh.get(), own);
    own->SetUv(Shifted(original));

    EXPECT_EQ(scene.cube->Uv(), original);
    EXPECT_EQ(scene.second.sharedMesh->Uv(), original);
    // Asking again returns the same copy, with the change kept.
    EXPECT_EQ(scene.first.MeshForModification(), own);
    EXPECT_EQ(own->Uv(), Shifted(original));
}

TEST(MeshFilter, CopiedObjectsShareTheMeshUntilOneAsksForItsOwn) {
    SharedCube scene;
    GameObject& copy = GameObject::Instantiate(scene.first.GetGameObject());
    MeshFilter& copiedFilter = *copy.GetComponent<MeshFilter>();
    EXPECT_EQ(copiedFilter.sharedMesh, scene.cube);

    // The copy happens inside MeshForModification, before SetUv writes, so the cube keeps its
    // coordinates.
    copiedFilter.MeshForModification()->SetUv(Shifted(scene.cube->Uv()));
    EXPECT_EQ(scene.first.sharedMesh, scene.cube);
    EXPECT_EQ(scene.cube->Uv(), Mesh::Cube().Uv());
}

TEST(MeshFilter, ANewlyAssignedSharedMeshIsCopiedBeforeItIsChanged) {
    SharedCube scene;
    // Gives the filter a private mesh first, so that the later assignment has to end that private
    // state.
    scene.first.MeshForModification();
    auto other = std::make_shared<Mesh>(Mesh::Cube());
    scene.first.sharedMesh = other;

    Mesh* own = scene.first.MeshForModification();
    EXPECT_NE(own, other.get());
    own->SetUv(Shifted(other->Uv()));
    EXPECT_EQ(other->Uv(), Mesh::Cube().Uv());
}

TEST(MeshFilter, NoMeshGivesNone) {
    Runtime runtime;
    MeshFilter& filter = GameObject::Create("Empty").AddComponent<MeshFilter>();
    EXPECT_EQ(filter.MeshForModification(), nullptr);
}

}  // namespace
}  // namespace frogjump::platform
