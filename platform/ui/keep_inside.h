#pragma once
// Keeping a window on the screen: the top-left corner of a window of the given frame size nearest
// to the wanted one that keeps the whole frame inside an area (a window larger than the area keeps
// the area's top-left corner).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>

namespace ui {

inline QPoint KeepInside(const QPoint& wanted, const QSize& frame, const QRect& area) {
  const int x = std::max(area.left(), std::min(wanted.x(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - frame.height()));
  return {x, y};
}

}  // namespace ui
