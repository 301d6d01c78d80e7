// The first start's measurement of the machine: while the first game scene plays, a few frames
// are drawn on "high" and timed, and if they take longer than the frame budget a few on "medium";
// the best quality that fits is kept ("low", with the 3D at half size on a software renderer,
// when neither does), with a line that says what was measured.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ny {

class QualityProbe {
 public:
  static constexpr int kWarmUp = 8;            // frames not counted after a switch
  static constexpr std::size_t kSamples = 24;  // frames timed per quality
  static constexpr double kBudgetMs = 1000.0 / 30.0;

  explicit QualityProbe(bool active);
  bool active() const { return active_; }
  // The quality to draw the next frame with while measuring.
  std::string trying() const;
  // A frame drawn with trying() took `ms`; the picked quality once it is decided.
  std::optional<std::string> add(double ms);
  // What the options page says about the pick.
  std::string note(const std::string& picked) const;

 private:
  bool active_;
  int stage_ = 0;  // 0 high, 1 medium
  int seen_ = 0;
  std::vector<double> samples_;
  double measured_[2] = {0, 0};  // median ms a frame on high and on medium
};

}  // namespace ny
