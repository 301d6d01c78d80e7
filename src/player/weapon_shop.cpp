/*
 * Writes the weapon panel's texts from the stored level whenever the component is enabled.
 * on_enable reads that level, taking 1 if none is stored, and has row build each line from name_of
 * and GunEquip::starting_bullets. Nothing here refreshes the texts in between, so a level changed
 * meanwhile shows at the next enable.
 */
#include "player/weapon_shop.h"

#include "flow/stored_keys.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"
#include "player/gun_equip.h"

namespace ny {

NY_REGISTER_COMPONENT(WeaponShop) {
  c.field("Names", &WeaponShop::Names)
      .field("Rows", &WeaponShop::Rows)
      .field("Current", &WeaponShop::Current)
      .field("LevelOneBullets", &WeaponShop::LevelOneBullets);
}

namespace {

// Level 2 reads names[1]; with five names, level 6 becomes "LEVEL 6". Testing level >= 1 first
// keeps a negative level from turning into a huge unsigned index.
std::string name_of(const std::vector<std::string>& names, int level) {
  if (level >= 1 && static_cast<std::size_t>(level) <= names.size())
    return names[static_cast<std::size_t>(level - 1)];
  return "LEVEL " + std::to_string(level);
}

}  // namespace

std::string WeaponShop::row(int level, int current) const {
  std::string text = std::to_string(level) + ". " + name_of(Names, level) + "   " +
                     std::to_string(GunEquip::starting_bullets(level, LevelOneBullets)) +
                     " BULLETS A NIGHT";
  if (level == current) text += "   < YOURS";
  return text;
}

void WeaponShop::on_enable() {
  const int current = prefs().get_int(keys::kCurrentIndex, 1);
  for (std::size_t i = 0; i < Rows.size(); ++i)
    if (Text* t = Rows[i].get()) {
      // An empty row is skipped but still uses up its level.
      const int level = static_cast<int>(i) + 1;
      t->set_text(row(level, current));
      t->set_color(level == current ? glm::vec4(0.96f, 0.66f, 0.22f, 1)
                                    : glm::vec4(0.78f, 0.8f, 0.84f, 1));
    }
  if (Text* t = Current.get())
    t->set_text(
        current >= GunEquip::kTopLevel
            ? "YOUR WEAPON: " + name_of(Names, current) + ", THE BEST THERE IS"
            : "YOUR WEAPON: " + name_of(Names, current) +
                  ". WATCH A VIDEO IN THE GAME'S PAUSE MENU (OR PRESS U) FOR A BETTER ONE.");
}

}  // namespace ny
