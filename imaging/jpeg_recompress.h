#pragma once

class QImage;

// The picture as it looks after a trip through JPEG at the writer's default
// quality, i.e. as the database keeps a JPEG-encoded picture. `out` may be
// `in`. A null or unencodable input gives a null output. Returns `out`.
QImage *jpeg_recompress(QImage *out, QImage *in);
