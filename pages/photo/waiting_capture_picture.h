#pragma once

class DataPreviewItem;
class QImage;

// A capture still waiting in the station's outbox is on the station's own
// disk: its picture is read from its file here, in the asking thread, never
// through the database worker, which a hung server may hold for a minute.
namespace waiting_capture_picture {

// The entry is a picture waiting in the outbox, with its file.
bool is_on_station_disk(const DataPreviewItem &item);

// The entry's picture, or a series root's collage as the worker draws it,
// when every picture it needs is on the station's disk and reads whole.
// False otherwise: the worker is asked then (the uploader may have stored
// the capture and taken its file away meanwhile).
bool read(const DataPreviewItem &item, bool serie_collage, QImage *picture);

} // namespace waiting_capture_picture
