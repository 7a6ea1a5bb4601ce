#include "plot/pgl/GlContextTracker.h"

namespace jex::pgl {

namespace {
// GUI thread only, like every OpenGL call of the plot.
uint64_t lastSerial = 0;
uint64_t currentSerial = 0;
}  // namespace

uint64_t NewGlContextSerial() { return ++lastSerial; }

void SetCurrentGlContext(uint64_t serial) { currentSerial = serial; }

uint64_t CurrentGlContext() { return currentSerial; }

void ForgetGlContext(uint64_t serial) {
  if (currentSerial == serial) currentSerial = 0;
}

}  // namespace jex::pgl
