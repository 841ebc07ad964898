// The message box on the desktop: Qt's QMessageBox, which shows its text in a
// label and grows with it. A text too long for that -- the closing summary of
// a large source lists hundreds of items -- is shown instead in a read-only
// field that scrolls, in the label's place; the box keeps its icon, caption
// and buttons and stays inside the available area of its screen.
#pragma once

#include <QMessageBox>
#include <QSize>

#include "framework/long_box.h"

class QTextEdit;
class QRect;

class MessageBoxWindow : public QMessageBox {
 public:
  // `text` is plain text, never markup.
  MessageBoxWindow(Icon icon, const QString& caption, const QString& text, QWidget* parent);

  // Whether `text` in `font` is too long for a box's label on a screen whose
  // available area is `available`: more than kLabelLines lines as the label
  // wraps them, taller than half that area, or wider than three quarters of it.
  static bool IsLong(const QString& text, const QFont& font, const QRect& available);
  static constexpr int kLabelLines = telvane::platform::kBoxLabelLines;

  // The field that shows a long text; null while the label shows the text.
  QTextEdit* TextArea() const { return area_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  QRect AvailableArea() const;
  // Puts the field where the label was (again after Qt lays the box out
  // anew); false when the box has no label in a grid to put it in place of.
  bool PlaceTextArea();
  // Sizes the field to its text within the screen, and the box around it.
  void FitToScreen();
  // Keeps the size FitToScreen chose when Qt sizes the box to its label again.
  void KeepSize();

  QTextEdit* area_ = nullptr;
  QSize size_;  // the size FitToScreen chose; empty before it ran
};
