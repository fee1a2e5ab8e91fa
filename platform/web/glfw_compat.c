/* glfw_compat.c: bodies of the two calls glfw_compat.h declares. */
#include "glfw_compat.h"

/* Empty bodies that let raylib's web core link: arguments are dropped and nothing is stored. */
void glfwSetWindowAttrib(struct GLFWwindow *window, int attrib, int value) {
    (void)window;
    (void)attrib;
    (void)value;
}

GLFWwindowcontentscalefun glfwSetWindowContentScaleCallback(struct GLFWwindow *window,
                                                            GLFWwindowcontentscalefun callback) {
    (void)window;
    (void)callback;
    /* Null: no earlier callback was set. */
    return 0;
}
