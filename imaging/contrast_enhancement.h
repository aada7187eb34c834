#pragma once

class QImage;

// Local contrast enhancement of the lightness only (CLAHE, clip limit 3,
// 8 x 8 tiles); colours keep their hue. The picture becomes RGB32. A null
// picture (or pointer) is left as it is. Safe to call from several threads.
void apply_clahe(QImage *image);
