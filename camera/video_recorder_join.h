#pragma once

#include <QString>
#include <QStringList>

// Joins the pieces of one recording (each a closed MPEG-4 part 2 .mp4 of
// the same size and rate, in order) into one .mp4 without encoding them
// again: the compressed frames are copied as they are, each piece's time
// following the one before. A piece that cannot be read (the one being
// written when the program was killed) is left out, so what was recorded up
// to it is still joined.
struct VideoJoinResult
{
    // Frames in the joined file; 0: no file was made.
    int frames = 0;
    // Pieces left out because they could not be read whole.
    int pieces_skipped = 0;
    // The joined file could not be written (a full disk): no file is left.
    bool write_failed = false;
};

VideoJoinResult join_video_pieces(const QStringList &pieces, const QString &target);
