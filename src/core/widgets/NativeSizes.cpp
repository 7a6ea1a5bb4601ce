#include "core/widgets/NativeSizes.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>

wxSize TextFieldSizeFor(wxTextCtrl* field, int textWidth) {
  auto* widget = static_cast<GtkWidget*>(field->GetHandle());
  if (!widget) return field->GetSizeFromTextSize(textWidth);
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder padding{}, border{};
  gtk_style_context_get_padding(style, state, &padding);
  gtk_style_context_get_border(style, state, &border);
  // The theme's height for the field's font, not the size the field was
  // given: that request is set aside while the toolkit is asked.
  int requestWidth = -1, requestHeight = -1;
  gtk_widget_get_size_request(widget, &requestWidth, &requestHeight);
  gtk_widget_set_size_request(widget, -1, -1);
  int minimumHeight = 0, naturalHeight = 0;
  gtk_widget_get_preferred_height(widget, &minimumHeight, &naturalHeight);
  gtk_widget_set_size_request(widget, requestWidth, requestHeight);
  // A field the toolkit does not measure (not shown itself) gets a line of its font.
  const int height = naturalHeight > 0 ? naturalHeight : field->GetCharHeight() + border.top + border.bottom;
  // As wide as the toolkit's own measure asks once the field is laid out:
  // the text, where it starts in the field (after the left border and
  // padding), and the padding on both sides.
  const int textStart = border.left + padding.left;
  return wxSize(textWidth + textStart + padding.left + padding.right, height);
}
