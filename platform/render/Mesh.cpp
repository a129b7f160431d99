/*
 * Builds the standard cube from a constant table and lets callers replace its texture coordinates.
 * Each table row gives one face's normal and its four corners with their fixed vertex numbers;
 * Cube spreads the rows over parallel arrays that share one index and adds two triangles per face.
 * SetUv keeps those arrays equally long and raises the revision.
 */
#include "platform/render/Mesh.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace frogjump::platform {

namespace {

// One face of the cube as seen from outside: the vertex indexes and positions of its corners.
struct CubeFace {
    Vector3 normal;
    std::array<int, 4> index;  // lower-left, lower-right, upper-left, upper-right
    std::array<Vector3, 4> position;
};

constexpr float H = 0.5f;

constexpr std::array<CubeFace, 6> CUBE_FACES{{
    {{0, 0, -1}, {0, 1, 2, 3}, {{{-H, -H, -H}, {H, -H, -H}, {-H, H, -H}, {H, H, -H}}}},
    {{0, 1, 0}, {8, 9, 4, 5}, {{{-H, H, -H}, {H, H, -H}, {-H, H, H}, {H, H, H}}}},
    {{0, 0, 1}, {7, 6, 11, 10}, {{{H, -H, H}, {-H, -H, H}, {H, H, H}, {-H, H, H}}}},
    {{0, -1, 0}, {12, 15, 13, 14}, {{{-H, -H, H}, {H, -H, H}, {-H, -H, -H}, {H, -H, -H}}}},
    {{1, 0, 0}, {16, 19, 17, 18}, {{{H, -H, -H}, {H, -H, H}, {H, H, -H}, {H, H, H}}}},
    {{-1, 0, 0}, {20, 23, 21, 22}, {{{-H, -H, H}, {-H, -H, -H}, {-H, H, H}, {-H, H, -H}}}},
}};

// In the same corner order as CubeFace, so one corner number selects position, index and texture
// coordinate together.
constexpr std::array<Vector2, 4> FACE_UV{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

}  // namespace

Mesh Mesh::Cube() {
    Mesh mesh;
    mesh._kind = MeshKind::Box;
    // Sized up front because the faces write their vertices out of numeric order: the top face
    // fills 8 and 9 before 4 and 5.
    mesh._vertices.resize(CUBE_VERTEX_COUNT);
    mesh._normals.resize(CUBE_VERTEX_COUNT);
    mesh._uv.resize(CUBE_VERTEX_COUNT);
    for (const CubeFace& face : CUBE_FACES) {
        for (size_t corner = 0; corner < 4; ++corner) {
            int index = face.index[corner];
            mesh._vertices[index] = face.position[corner];
            mesh._normals[index] = face.normal;
            mesh._uv[index] = FACE_UV[corner];
        }
        auto [lowerLeft, lowerRight, upperLeft, upperRight] = face.index;
        // Both triangles share the diagonal from lower left to upper right. The front face gives
        // 0, 2, 3 and 0, 3, 1, both clockwise from outside; six faces make 36 indexes.
        mesh._triangles.insert(mesh._triangles.end(), {lowerLeft, upperLeft, upperRight, lowerLeft,
                                                       upperRight, lowerRight});
    }
    return mesh;
}

void Mesh::SetUv(std::vector<Vector2> uv) {
    if (uv.size() != _vertices.size()) {
        throw std::invalid_argument(fmt::format("mesh has {} vertices but got {} uv coordinates",
                                                _vertices.size(), uv.size()));
    }
    _uv = std::move(uv);
    ++_revision;
}

}  // namespace frogjump::platform
