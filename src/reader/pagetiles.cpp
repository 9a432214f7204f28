/*
 * Chooses the tiles of a zoomed page to draw. The slot grid is sized from the view alone, with
 * tilesAcross slots per axis. tile() gives a slot the visible tile whose column and row equal the
 * slot's modulo that grid, so each slot holds at most one tile in view.
 */
#include "reader/pagetiles.h"

#include <algorithm>
#include <cmath>

namespace {

// Tiles a span of `length` pixels can touch: one more than fit, as it rarely starts on an edge.
int tilesAcross(double length)
{
    // A 1500-pixel view: ceil(1500 / 1024) = 2, plus 1, so 3.
    return int(std::ceil(std::max(1.0, length) / PageTiles::tilePixels)) + 1;
}

// The tile index in [first, first + count) that is `slot` modulo `count`.
int fromSlot(int slot, int first, int count)
{
    // Slot 1, first 3, count 3: 3 + ((−2 % 3) + 3) % 3 = 4; the double modulo keeps negative
    // differences in range.
    return first + (((slot - first) % count) + count) % count;
}

} // namespace

int PageTiles::wholePageWidth(int pixelWidth)
{
    return std::min(pixelWidth, wholePageMaxPixels);
}

int PageTiles::slotCount(int pixelWidth, QSizeF viewPixels)
{
    if (!tiled(pixelWidth))
        return 0;
    return tilesAcross(viewPixels.width()) * tilesAcross(viewPixels.height());
}

QRect PageTiles::tile(int slot, int pixelWidth, int pixelHeight, QSizeF viewPixels, const QRectF &seen)
{
    const int columns = tilesAcross(viewPixels.width());
    const int rows = tilesAcross(viewPixels.height());
    const QRectF visible = seen.intersected(QRectF(0, 0, pixelWidth, pixelHeight));
    if (!tiled(pixelWidth) || slot < 0 || slot >= columns * rows || visible.isEmpty())
        return {};
    const int firstColumn = int(visible.left()) / tilePixels;
    const int firstRow = int(visible.top()) / tilePixels;
    // Using ceil(right) − 1, an edge at 2048 ends in column 1, not 2.
    const int lastColumn = std::max(firstColumn, (int(std::ceil(visible.right())) - 1) / tilePixels);
    const int lastRow = std::max(firstRow, (int(std::ceil(visible.bottom())) - 1) / tilePixels);
    const int column = fromSlot(slot % columns, firstColumn, columns);
    const int row = fromSlot(slot / columns, firstRow, rows);
    if (column > lastColumn || row > lastRow)
        return {};
    return QRect(column * tilePixels, row * tilePixels, tilePixels, tilePixels)
        .intersected(QRect(0, 0, pixelWidth, pixelHeight));
}
