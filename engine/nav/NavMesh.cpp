/*
 * Turns a triangle soup into a Detour navigation mesh with Recast and answers nearest-point and
 * path queries on it. The constructor does the building in one pass: it checks the input,
 * voxelises the triangles, filters and erodes the floors, traces them into polygons and hands the
 * result to Detour, throwing at the first stage that fails. FindPath then snaps both ends to the
 * mesh through Nearest, searches a corridor of polygons and pulls a straight line through it.
 * Queries are const but write into scratch buffers shared by the whole mesh, so only one FindPath
 * may run on a mesh at a time.
 */
#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/Errors.h"

namespace engine {

// The header only forward-declares the Detour classes and spells references as unsigned int. A
// Detour configured for 64-bit references has to stop the compile here, as polygons_.data() is
// passed straight to it.
static_assert(std::is_same_v<dtPolyRef, unsigned int>, "NavMesh keeps polygon references as unsigned int");

namespace {

constexpr unsigned short kWalkFlag = 1;  // every walkable polygon: the default filter refuses polygons without flags
// Detour's own limit per polygon; dtCreateNavMeshData refuses a larger value.
constexpr int kMaxVerticesPerPolygon = 6;
// Size of the A* node pool. A search that uses it up ends at the best polygon found so far, which
// FindPath reports as Partial.
constexpr int kMaxSearchNodes = 2048;
constexpr int kMaxCorners = 64;

// Owners of Recast's intermediate results, freed when the build ends either way.
struct RecastParts {
  rcHeightfield* solid = rcAllocHeightfield();
  rcCompactHeightfield* compact = rcAllocCompactHeightfield();
  rcContourSet* contours = rcAllocContourSet();
  rcPolyMesh* polygons = rcAllocPolyMesh();
  rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
  ~RecastParts() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polygons);
    rcFreePolyMeshDetail(detail);
  }
};

// Returns the first problem found, or an empty string when the settings can be used. The finite
// test is there for infinity, which would pass the plain comparisons; NaN fails both.
std::string SettingsProblem(const NavMesh::Settings& s) {
  auto bad = [](float v, bool ok) { return !std::isfinite(v) || !ok; };
  if (bad(s.agentRadius, s.agentRadius >= 0)) return fmt::format("agentRadius {} is not >= 0", s.agentRadius);
  if (bad(s.agentHeight, s.agentHeight > 0)) return fmt::format("agentHeight {} is not > 0", s.agentHeight);
  if (bad(s.agentClimb, s.agentClimb >= 0)) return fmt::format("agentClimb {} is not >= 0", s.agentClimb);
  if (bad(s.agentSlope, s.agentSlope >= 0 && s.agentSlope < 90)) {
    return fmt::format("agentSlope {} is not in [0, 90)", s.agentSlope);
  }
  if (bad(s.cellSize, s.cellSize > 0)) return fmt::format("cellSize {} is not > 0", s.cellSize);
  if (bad(s.cellHeight, s.cellHeight > 0)) return fmt::format("cellHeight {} is not > 0", s.cellHeight);
  return {};
}

}  // namespace

NavMesh::NavMesh(std::span<const glm::vec3> vertices, std::span<const int> indices, const Settings& settings,
                 const std::string& label)
    : settings_(settings), filter_(std::make_unique<dtQueryFilter>()) {
  auto fail = [&label](const std::string& problem) {
    return InvalidOperationError(fmt::format("NavMesh::NavMesh(): {}: {}", label, problem));
  };
  if (const std::string problem = SettingsProblem(settings); !problem.empty()) throw fail(problem);
  if (indices.empty() || indices.size() % 3 != 0) {
    throw fail(
        fmt::format("{} indices do not make whole triangles (none at all, or not a multiple of 3)", indices.size()));
  }
  // Recast reads vertices by index unchecked, so a bad index must be caught here. As there is at
  // least one index, passing this loop also proves that vertices is not empty, which the next use
  // of vertices[0] relies on.
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size()) {
      throw fail(fmt::format("index {} at {} is outside the {} vertices", indices[i], i, vertices.size()));
    }
  }
  const float* verts = &vertices[0].x;
  const int vertexCount = static_cast<int>(vertices.size());
  const int triangleCount = static_cast<int>(indices.size() / 3);

  rcConfig config{};
  config.cs = settings.cellSize;
  config.ch = settings.cellHeight;
  config.walkableSlopeAngle = settings.agentSlope;
  // Recast works in whole voxels, so each size is rounded to the strict side: height and radius
  // up, climb down. With the defaults, height is 2.0 / 0.1 = 20 voxels, climb 0.4 / 0.1 = 4, and
  // radius 0.5 / 0.2 = 2.5 becomes 3, an erosion of 0.6 units. Recast needs a height of at least
  // 3.
  config.walkableHeight = std::max(3, static_cast<int>(std::ceil(settings.agentHeight / config.ch)));
  config.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / config.ch));
  config.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / config.cs));
  config.maxEdgeLen = static_cast<int>(12.0f / config.cs);
  config.maxSimplificationError = 1.3f;
  // Areas count cells, so their world size follows cellSize: at 0.2, 64 cells are 2.56 square
  // units. Smaller isolated regions are dropped, and regions below the merge area are joined to a
  // neighbour where possible.
  config.minRegionArea = 8 * 8;
  config.mergeRegionArea = 20 * 20;
  config.maxVertsPerPoly = kMaxVerticesPerPolygon;
  config.detailSampleDist = config.cs * 6.0f;
  config.detailSampleMaxError = config.ch;
  rcCalcBounds(verts, vertexCount, config.bmin, config.bmax);
  // Taken before bmax is raised below, so that BoundsMax() stays the top of the triangles
  // themselves.
  boundsMin_ = glm::vec3(config.bmin[0], config.bmin[1], config.bmin[2]);
  boundsMax_ = glm::vec3(config.bmax[0], config.bmax[1], config.bmax[2]);
  // Room above the highest floor for an agent to stand on it.
  config.bmax[1] += settings.agentHeight;
  rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);
  // The grid size is rounded to the nearest cell, so an extent under half a cell gives 0: 0.09
  // units at a cellSize of 0.2 is 0.45 cells.
  if (config.width <= 0 || config.height <= 0) throw fail("the triangles have no horizontal extent");

  rcContext context(false);
  RecastParts parts;
  std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), 0);
  // Each stage reads what the one before it wrote, and && stops at the first failure. Stages that
  // return nothing are joined in with a comma and true. Areas must be marked before rasterising,
  // which copies them into the spans; erosion must come before the regions, or polygons would
  // reach right up to the walls; the distance field is the input of rcBuildRegions.
  const bool built =
      rcCreateHeightfield(&context, *parts.solid, config.width, config.height, config.bmin, config.bmax, config.cs,
                          config.ch) &&
      (rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, verts, vertexCount, indices.data(), triangleCount,
                               areas.data()),
       true) &&
      rcRasterizeTriangles(&context, verts, vertexCount, indices.data(), areas.data(), triangleCount, *parts.solid,
                           config.walkableClimb) &&
      (rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *parts.solid),
       rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *parts.solid),
       rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *parts.solid), true) &&
      rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *parts.solid, *parts.compact) &&
      rcErodeWalkableArea(&context, config.walkableRadius, *parts.compact) &&
      rcBuildDistanceField(&context, *parts.compact) &&
      rcBuildRegions(&context, *parts.compact, 0, config.minRegionArea, config.mergeRegionArea) &&
      rcBuildContours(&context, *parts.compact, config.maxSimplificationError, config.maxEdgeLen, *parts.contours) &&
      rcBuildPolyMesh(&context, *parts.contours, config.maxVertsPerPoly, *parts.polygons) &&
      rcBuildPolyMeshDetail(&context, *parts.polygons, *parts.compact, config.detailSampleDist,
                            config.detailSampleMaxError, *parts.detail);
  if (!built) throw fail("building the walkable surface ran out of memory or met degenerate geometry");
  rcPolyMesh& poly = *parts.polygons;
  if (poly.npolys == 0) throw fail("nothing an agent of this size can walk on");
  // Recast leaves the flags at 0, and a polygon without flags is refused by the filter, so without
  // this loop no query would find anything.
  for (int i = 0; i < poly.npolys; ++i) {
    poly.flags[i] = poly.areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
  }
  polygonCount_ = poly.npolys;

  dtNavMeshCreateParams params{};
  params.verts = poly.verts;
  params.vertCount = poly.nverts;
  params.polys = poly.polys;
  params.polyAreas = poly.areas;
  params.polyFlags = poly.flags;
  params.polyCount = poly.npolys;
  params.nvp = poly.nvp;
  params.detailMeshes = parts.detail->meshes;
  params.detailVerts = parts.detail->verts;
  params.detailVertsCount = parts.detail->nverts;
  params.detailTris = parts.detail->tris;
  params.detailTriCount = parts.detail->ntris;
  // Detour takes these three in world units, unlike the voxel counts in config.
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentClimb;
  std::copy(poly.bmin, poly.bmin + 3, params.bmin);
  std::copy(poly.bmax, poly.bmax + 3, params.bmax);
  params.cs = config.cs;
  params.ch = config.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  // Vertex indices are 16 bits wide here, so a mesh with too many vertices is refused.
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) throw fail("the polygons do not fit a navigation mesh");
  mesh_ = dtAllocNavMesh();
  // DT_TILE_FREE_DATA makes the mesh the owner of data once init succeeds; until then it has to be
  // freed here. The destructor does not run when a constructor throws, so each failure from here
  // on releases the raw pointers by hand.
  if (!mesh_ || dtStatusFailed(mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh_);
    throw fail("the navigation mesh could not be set up");
  }
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(mesh_, kMaxSearchNodes))) {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
    throw fail("the path query could not be set up");
  }
  filter_->setIncludeFlags(kWalkFlag);
  // These are half extents, measured from the position to each side. The defaults give 1 unit
  // sideways and 4 up and down.
  const float across = std::max(1.0f, 2.0f * settings.agentRadius);
  searchExtents_ = glm::vec3(across, std::max(1.0f, 2.0f * settings.agentHeight), across);
  polygons_.resize(kMaxPathPolygons);
  straight_.resize(3 * kMaxCorners);
}

NavMesh::~NavMesh() {
  // The query points into the mesh, so it goes first.
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

bool NavMesh::Nearest(const glm::vec3& position, unsigned int& polygon, glm::vec3& point) const {
  polygon = 0;
  float nearest[3];
  // Detour reports success with reference 0 when the search box holds no polygon, so both results
  // are tested. On false, point is left untouched.
  if (dtStatusFailed(query_->findNearestPoly(&position.x, &searchExtents_.x, filter_.get(), &polygon, nearest)) ||
      polygon == 0) {
    return false;
  }
  point = glm::vec3(nearest[0], nearest[1], nearest[2]);
  return true;
}

bool NavMesh::ClosestPoint(const glm::vec3& position, glm::vec3& closest) const {
  unsigned int polygon = 0;
  return Nearest(position, polygon, closest);
}

NavMesh::PathStatus NavMesh::FindPath(const glm::vec3& start, const glm::vec3& destination,
                                      std::span<glm::vec3> corners, int& count) const {
  count = 0;
  unsigned int startPolygon = 0, endPolygon = 0;
  glm::vec3 from(0.0f), to(0.0f);
  if (corners.empty() || !Nearest(start, startPolygon, from)) return PathStatus::None;
  bool partial = false;
  int polygonCount = 0;
  if (Nearest(destination, endPolygon, to)) {
    const dtStatus status = query_->findPath(startPolygon, endPolygon, &from.x, &to.x, filter_.get(), polygons_.data(),
                                             &polygonCount, kMaxPathPolygons);
    if (dtStatusFailed(status) || polygonCount == 0) return PathStatus::None;
    // A corridor longer than the buffer is cut to its first kMaxPathPolygons entries. Its last
    // polygon is then not endPolygon, which makes the path partial even without the status bit.
    partial = (status & DT_PARTIAL_RESULT) != 0 || polygons_[static_cast<std::size_t>(polygonCount - 1)] != endPolygon;
  } else {
    // Nothing of the mesh near the destination: go as near it as the start's part of the mesh allows.
    polygons_[0] = startPolygon;
    polygonCount = 1;
    partial = true;
  }
  // The end of the walk: the destination's mesh point, or on a partial path the point of its last polygon nearest
  // the destination.
  glm::vec3 end = to;
  if (partial) {
    float closest[3];
    // Uses the original destination, as to is still zero when no mesh was found near it.
    if (dtStatusFailed(query_->closestPointOnPoly(polygons_[static_cast<std::size_t>(polygonCount - 1)], &destination.x,
                                                  closest, nullptr))) {
      return PathStatus::None;
    }
    end = glm::vec3(closest[0], closest[1], closest[2]);
  }
  const int maxCorners = std::min(static_cast<int>(corners.size()), kMaxCorners);
  int written = 0;
  if (dtStatusFailed(query_->findStraightPath(&from.x, &end.x, polygons_.data(), polygonCount, straight_.data(),
                                              nullptr, nullptr, &written, maxCorners))) {
    return PathStatus::None;
  }
  for (int i = 0; i < written; ++i) {
    // Corners lie packed as x, y, z: corner 2 starts at float 6.
    const float* p = &straight_[static_cast<std::size_t>(3 * i)];
    corners[static_cast<std::size_t>(i)] = glm::vec3(p[0], p[1], p[2]);
  }
  count = written;
  return partial ? PathStatus::Partial : PathStatus::Complete;
}

}  // namespace engine
