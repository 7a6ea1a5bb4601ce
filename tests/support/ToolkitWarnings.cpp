#include "support/ToolkitWarnings.h"

#include <glib.h>

#include <cstring>

namespace jex::test {
namespace {

// Every recorder alive; the toolkit logs from the GUI thread.
std::vector<std::vector<std::string>*>& Recorders() {
  static std::vector<std::vector<std::string>*> recorders;
  return recorders;
}

// The toolkit logs through GLib's structured log: one writer for the whole
// program, which hands each warning of the "Gtk" domain to the recorders
// and prints it as before.
GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
    const char* domain = nullptr;
    const char* message = "";
    for (gsize i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char*>(fields[i].value);
      if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = static_cast<const char*>(fields[i].value);
    }
    if (domain && std::strcmp(domain, "Gtk") == 0)
      for (std::vector<std::string>* recorder : Recorders()) recorder->push_back(message);
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

ToolkitWarnings::ToolkitWarnings() {
  static const bool installed = [] {
    g_log_set_writer_func(&Writer, nullptr, nullptr);
    return true;
  }();
  (void)installed;
  Recorders().push_back(&messages_);
}

ToolkitWarnings::~ToolkitWarnings() { std::erase(Recorders(), &messages_); }

}  // namespace jex::test
