// Sizes the toolkit's theme gives native controls, worked out from the theme
// and the font alone: the same whenever they are asked, from the moment the
// control is made, before it is first shown or drawn, and whatever size it
// has been given. (The toolkit's own best size for a text field counts where
// the text sits in the field's current allocation, so it changes once the
// field has been laid out, and its height with every size it is given.)
#pragma once

#include <wx/gdicmn.h>

class wxTextCtrl;

// The size of a one-line text field, as its theme draws it, that shows
// `textWidth` pixels of text whole.
wxSize TextFieldSizeFor(wxTextCtrl* field, int textWidth);
