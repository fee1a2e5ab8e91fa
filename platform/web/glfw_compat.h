/* glfw_compat.h: two GLFW 3.3 calls raylib's web core makes that Emscripten
 * 3.1.6's GLFW (3.2) lacks. Included ahead of raylib's sources when raylib is
 * built for the web (scripts/build_web.sh); glfw_compat.c gives them bodies. */
#ifndef BRENK_GLFW_COMPAT_H
#define BRENK_GLFW_COMPAT_H

struct GLFWwindow;
typedef void (*GLFWwindowcontentscalefun)(struct GLFWwindow *window, float xscale, float yscale);

/* The page sizes the canvas itself: a window attribute changes nothing. */
void glfwSetWindowAttrib(struct GLFWwindow *window, int attrib, int value);
/* The game asks for no high-DPI scaling, so the callback is never called. */
GLFWwindowcontentscalefun glfwSetWindowContentScaleCallback(struct GLFWwindow *window,
                                                            GLFWwindowcontentscalefun callback);

#endif
