/*
 * Turns navigation and railway data into draw items, appended to the caller's list without
 * clearing it. Every line goes through bar(), which stretches one box between two points. Nothing
 * is kept between calls, so the view is rebuilt from the world each time.
 */
#include "platform/app/debug_view.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/railway/track_piece.h"

namespace ny {

namespace {

constexpr float kLift = 0.06f;  // above the ground, so that the bars are not buried in it

void bar(glm::vec3 a, glm::vec3 b, float thickness, glm::vec3 colour, std::vector<DrawItem>& out) {
  const glm::vec3 d = b - a;
  const float len = glm::length(d);
  // A segment this short has no usable direction, and the division by len below could give NaN.
  if (len < 1e-4f) return;
  // The unit box's Z axis along the segment.
  const glm::quat turn = glm::rotation(glm::vec3(0, 0, 1), d / len);
  DrawItem item;
  item.mesh = MeshKind::Box;
  // Read from the right: the box is stretched to len along Z, turned, then moved to the midpoint,
  // since it is centred on its origin.
  item.model = glm::translate(glm::mat4(1.f), (a + b) * 0.5f) * glm::mat4_cast(turn) *
               glm::scale(glm::mat4(1.f), glm::vec3(thickness, thickness, len));
  item.material.color = glm::vec4(colour * 0.2f, 1.f);
  item.material.emission = colour;
  item.material.specular = 0;
  out.push_back(item);
}

}  // namespace

void append_debug_view(World& world, std::vector<DrawItem>& out) {
  const glm::vec3 up(0, kLift, 0);
  if (const NavMesh* nav = NavMesh::find(world); nav && nav->ready()) {
    const std::vector<glm::vec3> tris = nav->debug_triangles();
    // The points come in threes, one triangle each; k joins corners 0-1, 1-2 and 2-0. An edge
    // shared by two triangles is drawn twice.
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
      for (int k = 0; k < 3; ++k)
        bar(tris[i + k] + up, tris[i + (k + 1) % 3] + up, 0.03f, {0.1f, 0.7f, 0.9f}, out);
  }
  for (NavMeshAgent* agent : world.find_components<NavMeshAgent>()) {
    // The first bar starts at the agent itself; an agent without corners draws nothing.
    glm::vec3 at = agent->transform().position();
    for (const glm::vec3& corner : agent->path_corners()) {
      bar(at + up * 2.0f, corner + up * 2.0f, 0.08f, {1.0f, 0.85f, 0.1f}, out);
      at = corner;
    }
  }
  for (TrackPiece* piece : world.find_components<TrackPiece>()) {
    const std::vector<glm::vec3>& s = piece->samples();
    // Shown pieces orange, hidden ones (a junction's other way) dim red.
    const glm::vec3 colour =
        piece->shown() ? glm::vec3(1.0f, 0.45f, 0.1f) : glm::vec3(0.4f, 0.05f, 0.05f);
    // Five samples give four bars; fewer than two give none.
    for (std::size_t i = 1; i < s.size(); ++i) bar(s[i - 1] + up, s[i] + up, 0.1f, colour, out);
  }
}

}  // namespace ny
