// The game's window and its OpenGL 3.3 core context, through SDL2. Events are read elsewhere (the
// input engine polls SDL through sdl_window()); this only opens, sizes, toggles fullscreen and
// presents frames.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;

namespace ny {

struct WindowOptions {
  std::string title = "Night Yard";
  int width = 1280;  // window size in screen coordinates
  int height = 720;
  bool fullscreen = false;  // desktop fullscreen: the desktop's own resolution, no mode change
  bool exclusive = false;   // with fullscreen: the display's mode is changed to the window's
  bool vsync = true;
  bool resizable = true;
};

class Window;

struct WindowOpenResult {
  std::unique_ptr<Window> window;  // null on failure
  std::string error;               // why, when window is null

  explicit operator bool() const { return window != nullptr; }
};

class Window {
 public:
  // Opens the window with its GL context current on this thread. Without a display (or without
  // OpenGL 3.3) returns the reason instead, for the program to print before it exits.
  static WindowOpenResult open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  glm::ivec2 size() const;           // screen coordinates (mouse positions use these)
  glm::ivec2 drawable_size() const;  // pixels of the GL framebuffer; pass this as the viewport

  bool fullscreen() const;
  // False (with a warning) when the window system refused.
  bool set_fullscreen(bool on);
  bool toggle_fullscreen() { return set_fullscreen(!fullscreen()); }
  void set_title(const std::string& title);

  // Shows the frame just drawn; waits for the display's refresh when vsync is on.
  void swap();
  void make_current();

  SDL_Window* sdl_window() const { return window_; }

 private:
  Window(SDL_Window* window, void* context) : window_(window), context_(context) {}
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace ny
