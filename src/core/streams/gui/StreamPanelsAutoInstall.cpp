// Compiled into every program that links the streams' GUI library (an
// interface source), so the panel factories are in place before main.
#include "core/streams/gui/StreamPanels.h"

namespace {

[[maybe_unused]] const bool installed = (InstallStreamPanels(), true);

}  // namespace
