#include "window_main.h"

#include <cstdio>

namespace ny {

int run_window(AppOptions, const std::string&) {
  std::fprintf(stderr,
               "nightyard: this build cannot open a window yet; run with --headless\n");
  return 1;
}

}  // namespace ny
