// The message box, with a scrolling field for long texts.
#include "framework/qt/message_box.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "framework/long_box.h"

namespace {

using telvane::platform::kFieldMaxChars;
using telvane::platform::kFieldMinChars;
// Height to lay a text out in when its height is measured.
constexpr int kUnbounded = 1 << 24;
// Lines that wrap go on this many average characters in, so that a list's
// items stand apart where they run over several lines.
constexpr int kHangingChars = 4;

// Where Qt's box keeps its label (it has no accessor for it).
QLabel* LabelOf(const QMessageBox* box) {
  return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"), Qt::FindDirectChildrenOnly);
}

// The height of `text` in `font` wrapped at `width` as the field wraps it.
int WrappedHeight(const QString& text, const QFont& font, int width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  qreal height = 0;
  for (const QString& paragraph : text.split(u'\n')) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      height += line.height();
    }
    layout.endLayout();
  }
  return static_cast<int>(std::ceil(height));
}

}  // namespace

MessageBoxWindow::MessageBoxWindow(Icon icon, const QString& caption, const QString& text,
                                   QWidget* parent)
    : QMessageBox(icon, caption, QString(), NoButton, parent) {
  setTextFormat(Qt::PlainText);
  setText(text);  // also for a long text, so that text() is the box's text either way
  if (!IsLong(text, font(), AvailableArea())) return;
  area_ = new QTextEdit(this);
  area_->setObjectName(QStringLiteral("telvane_msgbox_text"));
  area_->setAcceptRichText(false);
  area_->setUndoRedoEnabled(false);
  area_->setPlainText(text);
  area_->setReadOnly(true);
  // Selectable with the mouse and the keyboard, so that it can be copied.
  area_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  area_->setFocusPolicy(Qt::StrongFocus);
  area_->setTabChangesFocus(true);
  // Long lines wrap, at a space where there is one: no sideways scrolling.
  area_->setLineWrapMode(QTextEdit::WidgetWidth);
  area_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTextBlockFormat hanging;
  const int hang = kHangingChars * QFontMetrics(area_->font()).averageCharWidth();
  hanging.setLeftMargin(hang);
  hanging.setTextIndent(-hang);
  QTextCursor all(area_->document());
  all.select(QTextCursor::Document);
  all.setBlockFormat(hanging);
  area_->moveCursor(QTextCursor::Start);
  if (!PlaceTextArea()) {  // a box laid out otherwise than Qt's own: the label, as ever
    delete area_;
    area_ = nullptr;
  }
}

bool MessageBoxWindow::IsLong(const QString& text, const QFont& font, const QRect& available) {
  const QFontMetrics fm(font);
  const int wrap = telvane::platform::BoxWrapWidth(available.width());
  const QRect r =
      fm.boundingRect(QRect(0, 0, wrap, kUnbounded), Qt::TextWordWrap | Qt::TextExpandTabs, text);
  return telvane::platform::IsLongBoxText(r.width(), r.height(), fm.lineSpacing(),
                                          available.width(), available.height());
}

QRect MessageBoxWindow::AvailableArea() const {
  // Before it is shown the box opens on its parent's screen.
  const QWidget* on = !isVisible() && parentWidget() != nullptr && parentWidget()->isVisible()
                          ? parentWidget()
                          : this;
  const QScreen* screen = on->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool MessageBoxWindow::PlaceTextArea() {
  auto* grid = qobject_cast<QGridLayout*>(layout());
  QLabel* label = LabelOf(this);
  if (grid == nullptr || label == nullptr) return false;
  if (grid->indexOf(area_) >= 0) return true;
  if (grid->indexOf(label) < 0) return false;
  delete grid->replaceWidget(label, area_);
  label->hide();
  return true;
}

void MessageBoxWindow::FitToScreen() {
  const QRect available = AvailableArea();
  const QSize limit(telvane::platform::BoxLimit(available.width()),
                    telvane::platform::BoxLimit(available.height()));
  const QFontMetrics fm(area_->font());
  const int chars = std::max(1, fm.averageCharWidth());
  const int margin = static_cast<int>(std::ceil(area_->document()->documentMargin()));
  const int frame = area_->frameWidth();
  const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
  // Beside the text: frame, margins, the scroll bar and the text cursor.
  const int extra_width = 2 * (frame + margin) + bar + area_->cursorWidth() + 1;
  const int extra_height = 2 * (frame + margin);
  const auto box_needs = [this] {
    layout()->invalidate();
    layout()->activate();
    return layout()->totalMinimumSize();
  };

  int widest = 0;
  for (const QString& line : text().split(u'\n'))
    widest = std::max(widest, fm.horizontalAdvance(line));
  int text_width = std::clamp(widest, kFieldMinChars * chars, kFieldMaxChars * chars);
  area_->setMinimumSize(text_width + extra_width, fm.lineSpacing() + extra_height);
  text_width = std::max(chars, text_width - std::max(0, box_needs().width() - limit.width()));

  // As high as the text wrapped at that width, with a line to spare, unless
  // the box would then be too high.
  const int hang = kHangingChars * chars;
  const int text_height =
      WrappedHeight(text(), area_->font(), std::max(chars, text_width - hang)) + fm.lineSpacing();
  area_->setMinimumSize(text_width + extra_width, text_height + extra_height);
  const int too_high = std::max(0, box_needs().height() - limit.height());
  area_->setMinimumSize(text_width + extra_width,
                        std::max(3 * fm.lineSpacing(), text_height - too_high) + extra_height);
  size_ = box_needs();
}

void MessageBoxWindow::KeepSize() {
  if (size_.isEmpty() || size() == size_) return;
  const QPoint centre = geometry().center();
  setFixedSize(size_);
  // Where Qt placed the box for its own size, kept inside the area.
  const QRect available = AvailableArea();
  QRect r(QPoint(0, 0), size_);
  r.moveCenter(centre);
  r.moveLeft(std::clamp(r.left(), available.left(),
                        std::max(available.left(), available.right() + 1 - r.width())));
  r.moveTop(std::clamp(r.top(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - r.height())));
  move(r.topLeft());
}

void MessageBoxWindow::showEvent(QShowEvent* e) {
  // Qt sizes the box to its layout and places it here; the field's minimum
  // size, set first, makes that the size chosen.
  if (area_ != nullptr && !e->spontaneous()) FitToScreen();
  QMessageBox::showEvent(e);
  KeepSize();
}

void MessageBoxWindow::changeEvent(QEvent* e) {
  QMessageBox::changeEvent(e);
  if (area_ == nullptr) return;
  const QEvent::Type type = e->type();
  if (type != QEvent::StyleChange && type != QEvent::FontChange) return;
  PlaceTextArea();  // Qt lays a box out anew when its style changes
  if (isVisible()) {
    FitToScreen();
    KeepSize();
  }
}

bool MessageBoxWindow::event(QEvent* e) {
  const bool handled = QMessageBox::event(e);
  if (e->type() == QEvent::LayoutRequest) KeepSize();
  return handled;
}
