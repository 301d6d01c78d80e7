// What every launch report says about the device, gathered once a run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ny {

// The store a build is made for; the server knows it by these numbers.
enum class STORE : std::int32_t { APP_STORE = 1, GOOGLE_PLAY = 2 };

struct StaticData {
  std::string storeId;  // the STORE value in decimal digits
  std::string appVersion;
  std::string deviceUniqueIdentifier;
  std::string deviceModel;
  std::string language;  // one of language_names()

  StaticData() = default;
  StaticData(int store, std::string version, std::string id, std::string model, std::string lang)
      : storeId(std::to_string(store)),
        appVersion(std::move(version)),
        deviceUniqueIdentifier(std::move(id)),
        deviceModel(std::move(model)),
        language(std::move(lang)) {}
};

// The language names the server knows, in the order of their codes 0 to 42 ("Unknown" last).
const char* const* language_names();
int language_name_count();
// The name as it is sent: the name itself when the server knows it, else "Unknown".
std::string reported_language(const std::string& name);

// The device's own texts, as the platform reports them.
struct DeviceFacts {
  std::string appVersion;
  std::string deviceUniqueIdentifier;
  std::string deviceModel;
  std::string systemLanguage;  // a language name, see app::system_language()
};
DeviceFacts read_device_facts();
// Tests put a device of their own in place of this machine; an empty function restores it.
void set_device_facts_source(std::function<DeviceFacts()> source);

StaticData gather_static_data(STORE store);

}  // namespace ny
