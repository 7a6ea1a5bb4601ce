// Which OpenGL context is current, as far as the plot's canvases made one
// current. Display lists belong to the context they were compiled in: an
// object compiles its list again in another context, and deletes it only
// while its own context is current (a context that is gone took its lists
// with it). Each context has a serial number, never reused, so that a new
// context at an old address is not taken for the old one.
#pragma once

#include <cstdint>

namespace jex::pgl {

// A serial for a new context (never 0).
uint64_t NewGlContextSerial();
// The canvas made this context current (0: none is).
void SetCurrentGlContext(uint64_t serial);
uint64_t CurrentGlContext();
// The context is being destroyed: it is no longer current.
void ForgetGlContext(uint64_t serial);

}  // namespace jex::pgl
