#include "platform/render/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <SDL2/SDL.h>

#include <string>

#include "platform/core/log.h"

namespace ny {

namespace {

std::string sdl_error() {
  const char* text = SDL_GetError();
  return text && *text ? text : "unknown SDL error";
}

}  // namespace

WindowOpenResult Window::open(const WindowOptions& options) {
  WindowOpenResult result;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    result.error = "window: cannot start video (" + sdl_error() + "); is a display available?";
    return result;
  }
  // Without a display SDL falls back on a driver that shows nothing (an off-screen or dummy
  // one): a window nobody can see is no window, unless that driver was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const std::string picked = driver ? driver : "";
  if ((picked == "offscreen" || picked == "dummy" || picked == "evdev") &&
      !(asked && picked == asked)) {
    result.error = "no display to open a window on (SDL found only its \"" + picked + "\" driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
  }
#ifdef __EMSCRIPTEN__
  // WebGL 2.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The renderer draws into its own framebuffer and copies the result here, so the window's
  // needs no depth buffer and no multisampling.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

#ifdef __EMSCRIPTEN__
  // The page's canvas, at the size the page lays it out in CSS pixels (a phone's device pixels
  // would cost several times the fill for little to see); the page goes fullscreen itself.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  double css_width = 0, css_height = 0;
  emscripten_get_element_css_size("#canvas", &css_width, &css_height);
  const int width = css_width >= 1 ? static_cast<int>(css_width) : 1280;
  const int height = css_height >= 1 ? static_cast<int>(css_height) : 720;
#else
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen)
    flags |= options.exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int width = options.width > 0 ? options.width : 1280;
  const int height = options.height > 0 ? options.height : 720;
#endif
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window) {
    result.error = "window: cannot open a window with OpenGL (" + sdl_error() + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    result.error = "window: cannot create an OpenGL 3.3 core context (" + sdl_error() + ")";
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
  }
  SDL_GL_MakeCurrent(window, context);
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
    log_warning("window: vsync not available (" + sdl_error() + ")");
  }
  result.window.reset(new Window(window, context));
  return result;
}

Window::~Window() {
  // The context goes before its window, and both before the video subsystem they depend on.
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::size() const {
  glm::ivec2 s{0};
  SDL_GetWindowSize(window_, &s.x, &s.y);
  return s;
}

glm::ivec2 Window::drawable_size() const {
  glm::ivec2 s{0};
  SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
  return s;
}

bool Window::fullscreen() const {
  // SDL's desktop flag is the plain fullscreen bit plus another, so the masked value must equal
  // the whole flag; a test for non-zero would also accept the plain bit alone.
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
         SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool Window::set_fullscreen(bool on) {
  // Entering uses the desktop mode whatever open was given; 0 goes back to a window.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log_warning(std::string("window: cannot ") + (on ? "enter" : "leave") + " fullscreen (" +
                sdl_error() + ")");
    return false;
  }
  return true;
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::make_current() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

}  // namespace ny
