/*
 * Builds the one-line account of a recording from its record count and path.
 */
#include "app/engine/RecordedFile.h"

#include "core/util/TextFormat.h"

std::string DescribeRecordedFile(const RecordedFile& file) {
  const std::string records = jex::text::Counted(file.records, "record");
  if (file.stillAtPath) return records + " in " + file.path;
  // A count of 1 takes "was"; any other count takes "were".
  return "the recording " + file.path + " was removed or moved while it was written: " + records +
         (file.records == 1 ? " was" : " were") + " written to it";
}
