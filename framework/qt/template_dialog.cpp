// Laying out a dialog template in pixels.
#include "framework/qt/template_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <vector>

#include "framework/qt/icons.h"
#include "framework/qt/text.h"

namespace {

constexpr DWORD SS_RIGHT = 0x00000002;
constexpr DWORD BS_TYPEMASK = 0x0000000F;
constexpr int kIconSize = 32;    // icons are drawn at their own size
constexpr int kMarginUnits = 7;  // around a laid-out dialog's controls

bool IsButton(const DialogControl& c) { return std::strcmp(c.window_class, "BUTTON") == 0; }
bool IsIcon(const DialogControl& c) { return !IsButton(c) && (c.style & SS_TYPEMASK) == SS_ICON; }

// Rounds a * b / c to the nearest integer, as the earlier platform did.
int MulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

QWidget* MakeControl(const DialogControl& c, QDialog* dialog) {
  if (IsButton(c)) {
    auto* button = new QPushButton(ToQString(c.text != nullptr ? c.text : ""), dialog);
    const int id = c.id;
    const bool is_default = (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    button->setDefault(is_default);
    button->setAutoDefault(is_default);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
    return button;
  }
  auto* label = new QLabel(dialog);
  if (IsIcon(c)) {
    label->setPixmap(ResourceIcon(c.icon));
    return label;
  }
  // A static text shows '&' as the mark of a mnemonic, as a button does.
  label->setText(ToQString(c.text != nullptr ? c.text : ""));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  const DWORD kind = c.style & SS_TYPEMASK;
  Qt::Alignment align = Qt::AlignTop;
  align |= kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  label->setAlignment(align);
  return label;
}

// The control, with its identifier kept.
QWidget* MakeIdentifiedControl(const DialogControl& c, QDialog* dialog) {
  QWidget* w = MakeControl(c, dialog);
  w->setProperty(kControlIdProperty, c.id);
  return w;
}

// Controls at their template places, the dialog at its template size.
void PlaceByTemplate(const DialogResource& d, QDialog* dialog, const DialogUnits& du) {
  for (std::size_t i = 0; i < d.control_count; ++i) {
    const DialogControl& c = d.controls[i];
    QWidget* w = MakeIdentifiedControl(c, dialog);
    QRect r = du.ToPixels(c.x, c.y, c.cx, c.cy);
    if (IsIcon(c)) r.setSize(QSize(kIconSize, kIconSize));
    w->setGeometry(r);
  }
  dialog->setFixedSize(du.ToPixelsX(d.cx), du.ToPixelsY(d.cy));
}

// A template without sizes: icons and texts in a row, buttons on the right.
void PlaceByLayout(const DialogResource& d, QDialog* dialog, const DialogUnits& du) {
  auto* outer = new QHBoxLayout(dialog);
  const int mx = du.ToPixelsX(kMarginUnits);
  const int my = du.ToPixelsY(kMarginUnits);
  outer->setContentsMargins(mx, my, mx, my);
  outer->setSpacing(mx);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(du.ToPixelsY(3));
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(du.ToPixelsY(4));
  for (std::size_t i = 0; i < d.control_count; ++i) {
    const DialogControl& c = d.controls[i];
    QWidget* w = MakeIdentifiedControl(c, dialog);
    if (IsButton(c)) {
      w->setMinimumSize(du.ToPixelsX(50), du.ToPixelsY(14));
      buttons->addWidget(w);
    } else if (IsIcon(c)) {
      outer->addWidget(w, 0, Qt::AlignTop);
    } else {
      static_cast<QLabel*>(w)->setWordWrap(false);
      texts->addWidget(w);
    }
  }
  texts->addStretch();
  buttons->addStretch();
  outer->addLayout(texts, 1);
  outer->addLayout(buttons);
}

}  // namespace

int DialogUnits::ToPixelsX(int units) const { return MulDiv(units, char_width, 4); }
int DialogUnits::ToPixelsY(int units) const { return MulDiv(units, char_height, 8); }

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
  return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

QFont TemplateFont(const DialogResource& dialog) {
  QFont font;
  if ((dialog.style & DS_SETFONT) != 0 && dialog.face_name != nullptr) {
    font.setFamily(ToQString(dialog.face_name));
    font.setStyleHint(QFont::SansSerif);
    if (dialog.point_size > 0) font.setPointSize(dialog.point_size);
  }
  return font;
}

DialogUnits DialogUnitsOf(const QFont& font) {
  const QFontMetrics fm(font);
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  DialogUnits du;
  du.char_width = (fm.horizontalAdvance(kLetters) / 26 + 1) / 2;
  du.char_height = fm.height();
  return du;
}

void LayOutTemplateDialog(const DialogResource& d, QDialog* dialog) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if ((d.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  dialog->setWindowTitle(ToQString(d.caption != nullptr ? d.caption : ""));
  const QFont font = TemplateFont(d);
  dialog->setFont(font);
  const DialogUnits du = DialogUnitsOf(font);
  bool has_button = false;
  for (std::size_t i = 0; i < d.control_count; ++i) has_button |= IsButton(d.controls[i]);
  // With a system menu a box can be closed from its frame; a dialog without
  // buttons takes no input at all, so its frame offers no close either.
  if ((d.style & WS_SYSMENU) != 0 && has_button) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  dialog->setWindowFlags(flags);
  if (d.cx == 0 && d.cy == 0) {
    PlaceByLayout(d, dialog, du);
  } else {
    PlaceByTemplate(d, dialog, du);
  }
}
