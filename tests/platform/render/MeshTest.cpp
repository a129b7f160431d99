#include <gtest/gtest.h>

#include <array>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/render/Mesh.h"

namespace frogjump::platform {
namespace {

struct FaceCase {
    const char* name;
    std::array<int, 4> corners;  // lower-left, lower-right, upper-left, upper-right
    Vector3 normal;
};

// The face layout the mesh documents; the cube texture remapping of the scenery relies on it.
const FaceCase FACES[] = {
    {"front", {0, 1, 2, 3}, {0, 0, -1}},    {"top", {8, 9, 4, 5}, {0, 1, 0}},
    {"back", {7, 6, 11, 10}, {0, 0, 1}},    {"bottom", {12, 15, 13, 14}, {0, -1, 0}},
    {"right", {16, 19, 17, 18}, {1, 0, 0}}, {"left", {20, 23, 21, 22}, {-1, 0, 0}},
};

TEST(MeshCube, HasTwentyFourVerticesWithTheirOwnTextureCoordinates) {
    Mesh cube = Mesh::Cube();
    EXPECT_EQ(cube.Kind(), MeshKind::Box);
    EXPECT_EQ(cube.Vertices().size(), 24u);
    EXPECT_EQ(cube.Normals().size(), 24u);
    EXPECT_EQ(cube.Uv().size(), 24u);
    EXPECT_EQ(cube.Triangles().size(), 36u);
}

TEST(MeshCube, EachFaceIsTheDocumentedFourVertices) {
    Mesh cube = Mesh::Cube();
    const std::array<Vector2, 4> unitSquare{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    std::set<int> seen;
    for (const FaceCase& face : FACES) {
        SCOPED_TRACE(face.name);
        for (size_t corner = 0; corner < 4; ++corner) {
            int index = face.corners[corner];
            seen.insert(index);
            EXPECT_EQ(cube.Normals()[index], face.normal);
            EXPECT_FLOAT_EQ(Vector3::Dot(cube.Vertices()[index], face.normal), 0.5f);
            EXPECT_EQ(cube.Uv()[index], unitSquare[corner]);
        }
        // Seen from outside, lower-right lies to the right of lower-left and upper-left above it,
        // so that the texture is not mirrored.
        Vector3 lowerLeft = cube.Vertices()[face.corners[0]];
        Vector3 right = cube.Vertices()[face.corners[1]] - lowerLeft;
        Vector3 up = cube.Vertices()[face.corners[2]] - lowerLeft;
        EXPECT_EQ(Vector3::Cross(right, up), face.normal * -1.0f);
    }
    EXPECT_EQ(seen.size(), 24u);
}

TEST(MeshCube, TrianglesWindClockwiseSeenFromOutside) {
    Mesh cube = Mesh::Cube();
    const std::vector<int>& triangles = cube.Triangles();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        Vector3 a = cube.Vertices()[triangles[i]];
        Vector3 b = cube.Vertices()[triangles[i + 1]];
        Vector3 c = cube.Vertices()[triangles[i + 2]];
        Vector3 normal = cube.Normals()[triangles[i]];
        // With y up and z away from the viewer, clockwise turns (b - a) × (c - a) outwards.
        EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), normal), 0) << "triangle " << i / 3;
    }
}

TEST(Mesh, SetUvNeedsOneCoordinatePerVertex) {
    Mesh cube = Mesh::Cube();
    std::vector<Vector2> before = cube.Uv();
    EXPECT_THROW(cube.SetUv(std::vector<Vector2>(23)), std::invalid_argument);
    EXPECT_EQ(cube.Uv(), before);
    EXPECT_EQ(cube.Revision(), 0u);

    std::vector<Vector2> uv = before;
    uv[5] = {0.89352196f, 0.9117647f};
    cube.SetUv(uv);
    EXPECT_EQ(cube.Uv()[5], (Vector2{0.89352196f, 0.9117647f}));
    EXPECT_EQ(cube.Revision(), 1u);
}

}  // namespace
}  // namespace frogjump::platform
