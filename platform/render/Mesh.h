#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace frogjump::platform {

enum class MeshKind { Box };

// Triangle geometry for the renderer: vertex positions, normals and texture coordinates, and
// triangles as triples of vertex indexes wound clockwise seen from outside (y up, z away from a
// viewer who has x on the right).
//
// The standard cube (Box) is one unit wide, centred on the origin, with 24 vertices: four per
// face, so that each face has its own normals and texture coordinates. Seen from outside, each
// face's vertices are, in (u, v) of its default coordinates:
//    0– 3  front  (z = -0.5): 0 (0,0)  1 (1,0)  2 (0,1)  3 (1,1)
//    4, 5, 8, 9  top (y = +0.5), front edge down: 8 (0,0)  9 (1,0)  4 (0,1)  5 (1,1)
//    6, 7, 10, 11  back (z = +0.5): 7 (0,0)  6 (1,0)  11 (0,1)  10 (1,1)
//   12–15  bottom (y = -0.5), front edge up: 12 (0,0)  15 (1,0)  13 (0,1)  14 (1,1)
//   16–19  right  (x = +0.5): 16 (0,0)  19 (1,0)  17 (0,1)  18 (1,1)
//   20–23  left   (x = -0.5): 20 (0,0)  23 (1,0)  21 (0,1)  22 (1,1)
// where "front edge" is the edge shared with the front face.
class Mesh {
  public:
    static constexpr int CUBE_VERTEX_COUNT = 24;

    static Mesh Cube();

    MeshKind Kind() const { return _kind; }
    const std::vector<Vector3>& Vertices() const { return _vertices; }
    const std::vector<Vector3>& Normals() const { return _normals; }
    const std::vector<Vector2>& Uv() const { return _uv; }
    const std::vector<int>& Triangles() const { return _triangles; }
    // Replaces the texture coordinates; fails, changing nothing, unless there is one per vertex.
    void SetUv(std::vector<Vector2> uv);
    // Counts changes, so the renderer knows when its copy of the mesh is stale.
    std::uint64_t Revision() const { return _revision; }

  private:
    MeshKind _kind = MeshKind::Box;
    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector2> _uv;
    std::vector<int> _triangles;
    std::uint64_t _revision = 0;
};

}  // namespace frogjump::platform
