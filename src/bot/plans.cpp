#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bot/mind.h"
#include "flow/volume_controler.h"
#include "platform/core/log.h"
#include "platform/nav/nav_mesh.h"
#include "player/first_person_controller.h"
#include "pursuers/gun.h"
#include "pursuers/stalker.h"
#include "puzzle/doors.h"
#include "puzzle/inventory.h"
#include "puzzle/key_card.h"
#include "puzzle/lock.h"

namespace ny::bot {

// One frame of play: the monster first, then the trains' eyes, then the night's goal.
void Bot::Mind::play(float dt) {
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  const double t = game_now();
  if (options.trace && t >= next_trace) trace(me, t);
  count_deliveries(t);
  if (face_monster(*p, me, t, dt)) return;
  if (keep_out_of_sight(me, t, dt)) return;
  go_for_goal(me, t, dt);
}

void Bot::Mind::trace(glm::vec3 me, double t) {
  next_trace = t + 1.0;
  static const char* const kModes[] = {"goal", "hide", "flee", "fight"};
  char line[200];
  const auto* c = player_controller();
  std::snprintf(line, sizeof line,
                "bot trace t=%.0f at (%.1f, %.1f) %s to (%.1f, %.1f) corner %zu/%zu%s%s%s", t, me.x,
                me.z, kModes[static_cast<int>(mode)], destination.x, destination.z, next_corner,
                path.size(), w_held ? " walking" : "", shift_held ? " sprinting" : "",
                c && c->Webbed ? " webbed" : "");
  if (GameObject* mo = monster()) {
    const glm::vec3 mp = mo->transform().position();
    char more[120];
    std::snprintf(more, sizeof more, " monster at (%.1f, %.1f, %.1f)%s", mp.x, mp.y, mp.z,
                  mo->get_component<Stalker>()->Stuned ? " stunned" : "");
    std::strncat(line, more, sizeof line - std::strlen(line) - 1);
  }
  log_info(line);
}

// Deliveries since the night began.
void Bot::Mind::count_deliveries(double t) {
  Lock* l = lock();
  if (!l || l->KeyCards == last_lock_count) return;
  const int gained = l->KeyCards - last_lock_count;
  if (gained > 0) {
    night.cards_delivered += gained;
    report.cards_delivered += gained;
  }
  last_lock_count = l->KeyCards;
  last_delivery_time = t;
  replan_at = 0;
}

// The monster out, or out no more; shot down, or up again: the report's counts.
GameObject* Bot::Mind::watch_monster() {
  GameObject* m = monster();
  if (m && !monster_was_out) {
    ++night.sightings;
    ++report.sightings;
  }
  if (!m) chase_began = -1;
  monster_was_out = m != nullptr;
  const bool stunned_now = m && m->get_component<Stalker>() && m->get_component<Stalker>()->Stuned;
  if (stunned_now && !monster_was_stunned) {
    ++night.stuns;
    ++report.stuns;
  }
  monster_was_stunned = stunned_now;
  return m;
}

// The monster near: run, or shoot when it is too close to outrun. True when that is this
// frame's business.
bool Bot::Mind::face_monster(GameObject& p, glm::vec3 me, double t, float dt) {
  GameObject* m = watch_monster();
  auto* stalker = m ? m->get_component<Stalker>() : nullptr;
  const auto* gun = p.get_component<Gun>();
  if (!m || !stalker || stalker->Stuned) return false;
  const glm::vec3 at = m->transform().position();
  const float d = flat_distance(me, at);
  // The chase music says it is hunting; a monster walking back to its rails is only kept
  // at a distance.
  const GameObject* music = stalker->ChaseMusic.get();
  const auto* chase = music ? music->get_component<VolumeControler>() : nullptr;
  const bool hunting = (chase && !chase->MusicOff) || d < 12.f;
  const auto* fpc_now = player_controller();
  const float bar = fpc_now ? fpc_now->SprintBar : 0.f;
  // Shoot when it cannot be outrun any more: near, or gaining with the sprint spent. Five
  // hits stun it; from this far there is time for five shots.
  // How long the chase has left, counted from when its music began (a player learns the
  // length of a chase), against how soon it would reach us at the pace we can keep.
  if (hunting && chase_began < 0) chase_began = t;
  if (!hunting) chase_began = -1;
  const double left = chase_began < 0 ? 0.0 : stalker->stalkingTime - (t - chase_began);
  const float my_speed = bar > 10.f ? 6.0f : 3.5f;
  const float closing = std::max(0.5f, stalker->FastWalkSpeed - my_speed);
  const bool outlasts = static_cast<double>((d - 1.6f) / closing) > left + 0.5;
  const bool cornered = d < 8.f || (bar < 30.f && !outlasts);
  // A fight once begun goes on until it is down or the gun is empty: breaking off halfway
  // wastes the shots.
  const bool armed = gun && gun->Bullets > 0;
  const bool fight = armed && (mode == Mode::Fight ? d < kFightDistance + 5.f
                                                   : hunting && d < kFightDistance && cornered);
  if (fight) {
    shoot_at(p, *m, *gun, d, dt);
    return true;
  }
  // Not hunting (on its way back) but near: walk away from it until it has gone.
  const bool too_near = !hunting && d < (mode == Mode::Flee ? 22.f : 18.f);
  if (!too_near && !(hunting && d < (mode == Mode::Flee ? kFleeDistance + 6.f : kFleeDistance)))
    return false;
  if (mode != Mode::Flee || t >= replan_at || next_corner >= path.size()) {
    mode = Mode::Flee;
    if (!choose_flight(at)) set_path_to(me + flat(me - at));
    replan_at = t + 0.5;
  }
  follow_path(dt, hunting);
  return true;
}

// Stands, aims at the monster's middle and fires when the crosshair is on it.
void Bot::Mind::shoot_at(GameObject& p, GameObject& m, const Gun& gun, float d, float dt) {
  mode = Mode::Fight;
  set_walk(false);
  set_sprint(false);
  const glm::vec3 aim = m.transform().position() + glm::vec3(0, 1.0f, 0) - eye();
  const float have = yaw_of(flat(p.transform().forward()));
  const float err = glm::degrees(wrap_pi(yaw_of(flat(aim)) - have));
  float pitch_err = 0;
  GameObject* cam = seen.camera.get();
  if (cam) {
    const float want_pitch = glm::degrees(std::atan2(aim.y, glm::length(flat(aim))));
    const float have_pitch =
        glm::degrees(std::asin(std::clamp(cam->transform().forward().y, -1.f, 1.f)));
    pitch_err = want_pitch - have_pitch;
  }
  turn(err, pitch_err, dt, 0.9f);
  // Fire when the crosshair is on it and the gun is ready again.
  if (gun.Stalker.get() == &m && !gun.ShootDelay && !release_mouse && !tap_down) {
    fire();
    if (options.trace) log_info("bot: shot at " + std::to_string(d) + " m");
    ++night.shots;
    ++report.shots;
  }
}

// A train's eyes on this spot now or soon: get out of their way, and stay in cover until they
// have gone by. True when that is this frame's business.
bool Bot::Mind::keep_out_of_sight(glm::vec3 me, double t, float dt) {
  for (auto& eyes : eyes_ahead) eyes.clear();
  read_eyes();
  train_eyes(0.f, eyes_ahead[0]);
  train_eyes(1.f, eyes_ahead[1]);
  train_eyes(2.f, eyes_ahead[2]);
  train_eyes(3.5f, eyes_ahead[3]);
  const bool exposed = exposure(me, eyes_ahead) > 0;
  if (exposed) {
    safe_since = -1;
    if (mode != Mode::Hide || t >= replan_at) {
      mode = Mode::Hide;
      if (!choose_hiding_place(eyes_ahead)) set_path_to(me);
      replan_at = t + 0.4;
    }
    follow_path(dt, true);
    return true;
  }
  if (mode == Mode::Hide) {
    // The way on may lead back into their sight.
    if (safe_since < 0) safe_since = t;
    set_walk(false);
    set_sprint(false);
    if (t - safe_since < 1.0) return true;
    mode = Mode::Goal;
    replan_at = 0;
  }
  if (mode != Mode::Goal) {
    mode = Mode::Goal;
    replan_at = 0;
  }
  return false;
}

// On to the next card, the lock or the gate, using what is within reach on the way.
void Bot::Mind::go_for_goal(glm::vec3 me, double t, float dt) {
  if (t >= replan_at || path.empty()) plan_goal();
  // The way ahead leads into a train's sight: wait where we are.
  if (!path.empty()) {
    const glm::vec3 ahead = path[std::min(next_corner, path.size() - 1)];
    glm::vec3 step = flat(ahead - me);
    if (glm::length(step) > 1e-3f) step = glm::normalize(step) * std::min(3.f, glm::length(step));
    if (exposure(me + step, eyes_ahead) > 0) {
      set_walk(false);
      set_sprint(false);
      return;
    }
  }
  // Use what is within reach: the card, the lock, a door on the way.
  if (shown(options.touch ? "Canvas/Controls/ActionButton" : "Canvas/Hints/ActionHint") &&
      t >= next_use) {
    use();
    next_use = t + 0.4;
    replan_at = t + 0.2;
  }
  const auto* fpc = player_controller();
  const float left = path.empty() ? 0.f : flat_distance(me, path.back());
  // Sprint across open ground when the bar is full, keeping a reserve for a chase.
  const bool sprint = fpc && fpc->SprintBar > 90.f && left > 25.f;
  follow_path(dt, sprint);
}

void Bot::Mind::plan_goal() {
  World& w = world();
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  auto* inv = p->get_component<Inventory>();
  Lock* l = lock();
  if (inv && inv->KeyInHand == 1 && l) {
    set_path_to(l->object().transform().position());
    return;
  }
  if (l && l->KeyCards >= kCards) {
    // Out through the gate to the road beyond it.
    if (GameObject* exit = seen.exit.get()) set_path_to(exit->transform().position());
    return;
  }
  // The nearest card still out, by the walk to it.
  NavMesh* nav = NavMesh::find(w);
  float best = 1e9f;
  std::optional<glm::vec3> goal;
  w.for_each_component<KeyCard>([&](KeyCard& card) {
    if (!card.object().active_in_hierarchy()) return;
    const glm::vec3 c = card.object().transform().position();
    float len = glm::distance(me, c);
    if (nav) {
      NavPathResult r = nav->find_path(me, c);
      if (r.status != NavPathResult::Status::None)
        len = path_length(r.corners) + flat_distance(r.corners.back(), c);
    }
    if (len < best) {
      best = len;
      goal = c;
    }
  });
  if (goal) set_path_to(*goal);
}

bool Bot::Mind::choose_hiding_place(const std::vector<std::vector<TrainEyes>>& when) {
  NavMesh* nav = NavMesh::find(world());
  GameObject* p = player();
  if (!nav || !p) return false;
  const glm::vec3 me = p->transform().position();
  float best = 1e9f;
  std::optional<glm::vec3> place;
  for (float r : {3.f, 6.f, 10.f, 15.f}) {
    for (int i = 0; i < 16; ++i) {
      const float a = static_cast<float>(i) * kPi / 8.f;
      const auto q = nav->nearest_point(me + glm::vec3(std::cos(a), 0, std::sin(a)) * r);
      if (!q) continue;
      NavPathResult route = nav->find_path(me, *q);
      if (route.status != NavPathResult::Status::Complete) continue;
      const float len = path_length(route.corners);
      const float score = static_cast<float>(exposure(*q, when)) * 100.f + len;
      if (score < best) {
        best = score;
        place = *q;
      }
    }
    if (best < 100.f) break;  // an unseen place this near is enough
  }
  if (!place) return false;
  set_path_to(*place);
  return true;
}

bool Bot::Mind::choose_flight(glm::vec3 monster_at) {
  NavMesh* nav = NavMesh::find(world());
  GameObject* p = player();
  if (!nav || !p) return false;
  const glm::vec3 me = p->transform().position();
  glm::vec3 away = flat(me - monster_at);
  away = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(1, 0, 0);
  float best = -1e9f;
  std::optional<glm::vec3> place;
  for (int i = -6; i <= 6; ++i) {
    const float a = static_cast<float>(i) * kPi / 12.f;
    const glm::vec3 dir{away.x * std::cos(a) - away.z * std::sin(a), 0,
                        away.x * std::sin(a) + away.z * std::cos(a)};
    const auto q = nav->nearest_point(me + dir * 14.f, {4, 4, 4});
    if (!q) continue;
    NavPathResult route = nav->find_path(me, *q);
    if (route.status != NavPathResult::Status::Complete || route.corners.size() < 2) continue;
    // The way must lead away: its first stretch must not close on the monster.
    const glm::vec3 first = route.corners[1];
    if (flat_distance(first, monster_at) < flat_distance(me, monster_at) - 0.5f &&
        flat_distance(me, first) > 1.f)
      continue;
    const float score = flat_distance(*q, monster_at) - 0.5f * path_length(route.corners);
    if (score > best) {
      best = score;
      place = *q;
    }
  }
  if (!place) return false;
  set_path_to(*place);
  return true;
}

void Bot::Mind::set_path_to(glm::vec3 to) {
  NavMesh* nav = NavMesh::find(world());
  destination = to;
  path.clear();
  next_corner = 0;
  GameObject* p = player();
  if (!nav || !p) return;
  const glm::vec3 from = p->transform().position();
  NavPathResult r = nav->find_path(from, to);
  if (r.status == NavPathResult::Status::None || r.corners.empty()) {
    path = {from, to};
  } else if (r.status == NavPathResult::Status::Partial &&
             flat_distance(r.corners.back(), to) > 1.2f) {
    // Behind a closed door (into a shed, out of one, through the gate): the way that goes up
    // to a door, through it and on.
    auto reaches = [&](const NavPathResult& q, glm::vec3 goal) {
      return q.status != NavPathResult::Status::None && !q.corners.empty() &&
             flat_distance(q.corners.back(), goal) < 1.2f;
    };
    float best = 1e9f;
    world().for_each_component<Doors>([&](Doors& d) {
      const Transform& dt = d.object().transform();
      const glm::vec3 at = dt.position();
      glm::vec3 across = flat(dt.forward());
      if (glm::length(across) < 1e-3f) return;
      across = glm::normalize(across) * 1.6f;
      for (float side : {1.f, -1.f}) {
        const glm::vec3 near_side = at + across * side, far_side = at - across * side;
        NavPathResult up = nav->find_path(from, near_side);
        if (!reaches(up, near_side)) continue;
        NavPathResult on = nav->find_path(far_side, to);
        if (!reaches(on, to) && flat_distance(far_side, to) > 6.f) continue;
        const float len = path_length(up.corners) + path_length(on.corners) + 3.2f;
        if (len >= best) continue;
        best = len;
        path = std::move(up.corners);
        path.push_back(at);
        for (const glm::vec3& c : on.corners) path.push_back(c);
        if (flat_distance(path.back(), to) > 0.3f) path.push_back(to);
      }
    });
    if (path.empty()) {
      path = std::move(r.corners);
      path.push_back(to);
    }
  } else {
    path = std::move(r.corners);
    // A goal off the mesh (a card on its stand): the last stretch straight on.
    if (flat_distance(path.back(), to) > 0.3f) path.push_back(to);
  }
  next_corner = path.size() > 1 ? 1 : 0;
  replan_at = game_now() + 1.0;
}

}  // namespace ny::bot
