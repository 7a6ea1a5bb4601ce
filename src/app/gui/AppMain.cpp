// The program's entry: the toolkit makes the application object and runs it.
#include "app/gui/SleepDepApp.h"

wxIMPLEMENT_APP(SleepDep_wxApp);
