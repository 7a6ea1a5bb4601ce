// The demonstration the README's run command starts until the application
// window exists: it shows the pieces built so far at work.
#include <cstdio>
#include <unistd.h>

#include "core/util/LogWriter.h"
#include "core/util/cpHighTime.h"

int main() {
  LogWriter& log = LogWriter::Instance();
  log.AttachFile(fdopen(dup(1), "w"));
  cpHighTime start = cpHighTime::Now();
  char text[1024];
  start.Format(text);
  log.WriteLogLine("Started Logging");
  std::printf("now: %s s since 1970\n", text);
  log.WriteLogLine("Stopped Logging");
  log.Close();
  return 0;
}
