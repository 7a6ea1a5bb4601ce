// The wx headers every GUI target includes, compiled once.
#pragma once
#include <wx/aui/aui.h>
#include <wx/dcbuffer.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/wx.h>
