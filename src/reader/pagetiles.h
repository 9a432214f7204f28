#pragma once

#include <QRect>
#include <QRectF>
#include <QSizeF>

// Which parts of a zoomed page are rendered. Up to wholePageMaxPixels wide a page is rendered
// whole. Wider, the whole page stays at that width (scaled up, so something always shows) and
// the part in view is drawn over it at full sharpness, in square tiles of tilePixels on a grid
// fixed to the page: memory follows the view, not the zoom, and a tile scrolled back into view
// is found in the render cache.
//
// The view keeps a fixed set of tile slots, enough for the tiles that can be in view at once.
// A slot shows the tile of its column and row modulo the slot grid, so that scrolling by one
// tile gives new tiles to one row or column of slots and leaves the others as they are.
class PageTiles {
public:
    static constexpr int wholePageMaxPixels = 2048;
    static constexpr int tilePixels = 1024;

    // Whether a page `pixelWidth` wide is drawn in tiles.
    static bool tiled(int pixelWidth) { return pixelWidth > wholePageMaxPixels; }
    // The pixel width a whole page is rendered at.
    static int wholePageWidth(int pixelWidth);
    // The slots a view of `viewPixels` needs (0 when the page is not tiled).
    static int slotCount(int pixelWidth, QSizeF viewPixels);
    // The tile slot `slot` shows, in pixels of the page at `pixelWidth` × `pixelHeight`, given
    // the part of the page in view (`seen`, in the same pixels); empty when the slot has none.
    static QRect tile(int slot, int pixelWidth, int pixelHeight, QSizeF viewPixels, const QRectF &seen);
};
