#include "scoring/fuzz/ScheduleFuzz.h"

#include <cstdio>
#include <string>

#include "scoring/ScheduleFile.h"
#include "scoring/xml_document.h"

int FuzzScheduleInput(const uint8_t* data, size_t size) {
  // fmemopen wants a writable buffer of at least one byte.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.push_back('\0');
  FILE* stream = fmemopen(text.data(), size == 0 ? 1 : size, "r");
  if (!stream) return 0;
  if (size == 0) std::fgetc(stream);  // the one byte is the terminator: start at the end
  xml_document_t* document = xml_document_create("");
  if (document) {
    int status = xml_document_parse_stream(document, stream);
    static FILE* sink = std::fopen("/dev/null", "w");
    xml_write_node(document->root, sink);
    if (status == XML_OK) {
      ScheduleEntryArray schedule;
      std::string error;
      if (ReadScheduleDocument(*document, schedule, &error)) {
        for (size_t i = 0; i < schedule.GetCount(); ++i) FormatScheduleTime(schedule[i].Start);
      }
    }
    xml_document_free(document);
  }
  std::fclose(stream);
  return 0;
}
