#pragma once

// The OpenGL entry points: linked directly (desktop GL through the system's dispatch library, WebGL2 in the
// browser). Only the renderer's sources include this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif
