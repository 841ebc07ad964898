// Dialog windows made from dialog templates: the template's font, its dialog
// units turned into pixels, and the controls placed as the template says.
#pragma once

#include <QFont>
#include <QRect>

#include "framework/resource.h"

class QDialog;

// One dialog unit is a quarter of the font's average character width across
// and an eighth of its height down.
struct DialogUnits {
  int char_width = 0;   // average width of the font's letters, in pixels
  int char_height = 0;  // height of a line, in pixels

  int ToPixelsX(int units) const;
  int ToPixelsY(int units) const;
  QRect ToPixels(int x, int y, int cx, int cy) const;
};

// The font a template asks for (its face and point size), falling back to the
// system's sans-serif face where that face is not installed.
QFont TemplateFont(const DialogResource& dialog);
DialogUnits DialogUnitsOf(const QFont& font);

// Makes `window` (a new, empty dialog) into the window of `dialog`; it is not
// shown. Its caption and controls come from
// the template: static texts, icons (SS_ICON, the control's icon resource)
// and push buttons, each button ending the dialog with its identifier
// (QDialog::done). Controls sit where the template puts them; a template of
// zero size is laid out by its controls instead: icons and texts side by side
// and the buttons in a column on the right, with margins of seven units.
// Each control keeps its identifier as the property kControlIdProperty.
void LayOutTemplateDialog(const DialogResource& dialog, QDialog* window);

inline constexpr char kControlIdProperty[] = "telvaneControlId";
