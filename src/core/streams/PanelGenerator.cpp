/*
 * Holds one process-wide panel factory, empty (both makers null) until something installs one.
 */
#include "core/streams/PanelGenerator.h"

namespace {

StreamPanelFactory& Factory() {
  static StreamPanelFactory factory;
  return factory;
}

}  // namespace

void SetStreamPanelFactory(const StreamPanelFactory& factory) { Factory() = factory; }

const StreamPanelFactory& GetStreamPanelFactory() { return Factory(); }
