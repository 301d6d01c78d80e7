// Every key the game keeps in the store, with its type in the comment. Run state lives from an
// entry to the menu until the next entry or try again; the two settings survive every wipe but
// the debug wipe (the L key).
#pragma once

namespace ny::keys {

// Settings.
inline constexpr const char* kLookSens = "looksens";  // float, look sensitivity, absent: 30
inline constexpr const char* kSound = "Sound";        // int, 1 = sound on, absent: 1

// Run state.
inline constexpr const char* kDay = "Day";  // int, night number from 1
inline constexpr const char* kSpawnIndex[8] = {"SpawnIndex1", "SpawnIndex2", "SpawnIndex3",
                                               "SpawnIndex4", "SpawnIndex5", "SpawnIndex6",
                                               "SpawnIndex7", "SpawnIndex8"};
// Per key colour, in KeyColor order: the spawner's pick-up records.
inline constexpr const char* kColorPicked[8] = {"Red",  "Orange", "Yellow", "Green",
                                                "Cyan", "Blue",   "Purple", "Pink"};
// The inventory: carried and not yet delivered.
inline constexpr const char* kColorKey[8] = {"RedKey",  "OrangeKey", "YellowKey", "GreenKey",
                                             "CyanKey", "BlueKey",   "PurpleKey", "PinkKey"};
inline constexpr const char* kKeyInHand = "KeyInHand";            // int
inline constexpr const char* kFirstKeyHinted = "firstKeyHinted";  // int
// The lock's door lamps.
inline constexpr const char* kDoorLamp[8] = {"redLamp",  "orangeLamp", "yellowLamp", "greenLamp",
                                             "cyanLamp", "blueLamp",   "purpleLamp", "pinkLamp"};
inline constexpr const char* kKeyCards = "KeyCards";          // int, deliveries to the lock
inline constexpr const char* kCurrentIndex = "CurrentIndex";  // int, weapon model from 1
inline constexpr const char* kNextIndex = "NextIndex";        // int, weapon model offered next

// The ad controller's turn flags (read once per start of the application, absent reads as 1).
inline constexpr const char* kIsRewardedTurn = "AdsController: IsRewardedTurn";
inline constexpr const char* kIsRepeaterRewardedTurn = "AdsController: IsRepeaterRewardedTurn";
inline constexpr const char* kIsRepeaterInterstitialTurn =
    "AdsController: IsRepeaterInterstitialTurn";

}  // namespace ny::keys
