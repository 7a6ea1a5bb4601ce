// Whether a path can take a new experiment file, checked before the units
// start and anything is created: a file name, not a folder, in a folder that
// exists and can be written, and no file another recording is writing.
// Whether a file of that name already exists is the caller's question to
// the user.
#pragma once

#include <wx/string.h>

// True when the path can take the file; otherwise false with a sentence for
// the user in `problem` (when given).
bool CheckExperimentFilePath(const wxString& path, wxString* problem);

// Makes the file (empty) when there is none, or opens the existing one for
// writing without changing it (the experiment replaces it when it starts):
// what the system refuses is known before anything starts. False with a
// sentence naming the path and the system's reason otherwise.
bool MakeExperimentFile(const wxString& path, wxString* problem);
