// When a box's text is too long for a box, and how large the field is that
// shows it then, for both desktop presentations (framework/qt/message_box.cpp,
// framework/win32/native_boxes.cpp): a long text (the closing summary of a
// large source, one line per report item) is shown in a field that scrolls,
// with the box's icon and buttons, and the box stays inside the screen.
// Sizes are in pixels of the screen's area that windows may take.
#pragma once

#include <algorithm>

namespace telvane::platform {

// A box's label grows to about this width before its lines wrap.
constexpr int BoxWrapWidth(int areaWidth) { return std::max(1, std::min(areaWidth / 2, 500)); }

// More lines than this, as the label wraps them, make a text long.
inline constexpr int kBoxLabelLines = 20;

// Whether a text that takes textWidth by textHeight wrapped at BoxWrapWidth
// is too long for a label: more than kBoxLabelLines lines, taller than half
// the area, or wider than three quarters of it.
constexpr bool IsLongBoxText(int textWidth, int textHeight, int lineHeight, int areaWidth,
                             int areaHeight) {
  return textHeight > kBoxLabelLines * lineHeight || textHeight > areaHeight / 2 ||
         textWidth > areaWidth * 3 / 4;
}

// The field is as wide as the text's widest line, but no narrower than this
// many average characters and no wider than that many, where lines wrap.
inline constexpr int kFieldMinChars = 40;
inline constexpr int kFieldMaxChars = 100;

// The whole box stays within this share of the area (three quarters), which
// leaves room for a frame the window manager adds.
constexpr int BoxLimit(int areaSize) { return areaSize * 3 / 4; }

}  // namespace telvane::platform
