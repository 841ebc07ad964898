// CSize: a width and a height, as the scroll view takes its extents.
#pragma once

struct CSize {
  int cx = 0;
  int cy = 0;
  constexpr CSize() = default;
  constexpr CSize(int width, int height) : cx(width), cy(height) {}
  friend constexpr bool operator==(const CSize&, const CSize&) = default;
};
