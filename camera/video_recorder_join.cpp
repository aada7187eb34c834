/*
 * Copies compressed packets from several video files into one .mp4 through libavformat, without
 * decoding them. The first piece that opens sets up the output stream, and later pieces are
 * compared with it before their packets are taken. Timestamps are shifted by a running offset
 * carried from piece to piece. Header, packets, trailer and close must come in that order; a
 * failure in one of them removes the target.
 */
#include "video_recorder_join.h"

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <memory>

namespace {

struct InputCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser
{
    void operator()(AVFormatContext *context) const
    {
        // Null when the file was never opened or the join has already closed it;
        // avformat_free_context does not close it.
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFree
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

// The piece's video stream, or -1 when the piece cannot be read (no index:
// it was cut off while being written).
Input open_piece(const QString &path, int *stream)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return Input();
    Input input(raw);
    // From here input owns the context, so the early returns below close the file.
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return Input();
    *stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (*stream < 0)
        return Input();
    return input;
}

// The pieces of one recording come from encoders opened alike: a piece
// that differs would play wrongly inside the others' stream.
bool same_stream(const AVCodecParameters *a, const AVCodecParameters *b)
{
    // The joined stream has a single set of decoder setup bytes (extradata), so a piece's must
    // match exactly. Sizes are compared first, which keeps memcmp within both buffers.
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height
           && a->extradata_size == b->extradata_size
           && (a->extradata_size == 0 || memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
}

} // namespace

VideoJoinResult join_video_pieces(const QStringList &pieces, const QString &target)
{
    VideoJoinResult result;
    Output output;
    AVStream *out_stream = nullptr;
    AVCodecParameters *first_parameters = nullptr;
    Input first_input; // keeps first_parameters alive
    int64_t next_start = 0; // in the output stream's time base
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    bool failed = false;

    for (const QString &piece : pieces) {
        int stream = -1;
        Input input = open_piece(piece, &stream);
        if (!input) {
            ++result.pieces_skipped;
            continue;
        }
        AVStream *in_stream = input->streams[stream];
        // The target is created only once a piece has opened, so a list with nothing readable
        // leaves the disk untouched.
        if (!output) {
            AVFormatContext *raw = nullptr;
            if (avformat_alloc_output_context2(&raw, nullptr, "mp4", QFile::encodeName(target).constData()) < 0)
                return result;
            output.reset(raw);
            out_stream = avformat_new_stream(raw, nullptr);
            if (!out_stream || avcodec_parameters_copy(out_stream->codecpar, in_stream->codecpar) < 0)
                return result;
            out_stream->codecpar->codec_tag = 0; // the container chooses ("mp4v")
            out_stream->time_base = in_stream->time_base;
            out_stream->avg_frame_rate = in_stream->avg_frame_rate;
            out_stream->r_frame_rate = in_stream->r_frame_rate;
            if (avio_open(&raw->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) < 0
                || avformat_write_header(raw, nullptr) < 0) {
                // Leaves through the cleanup below, which skips the trailer: it may only follow a
                // written header.
                failed = true;
                break;
            }
            first_parameters = in_stream->codecpar;
        } else if (!same_stream(first_parameters, in_stream->codecpar)) {
            ++result.pieces_skipped;
            continue;
        }
        int64_t piece_end = next_start;
        int64_t piece_first = AV_NOPTS_VALUE;
        while (!failed && av_read_frame(input.get(), packet.get()) >= 0) {
            if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            }
            if (piece_first == AV_NOPTS_VALUE)
                piece_first = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (packet->pts == AV_NOPTS_VALUE)
                packet->pts = packet->dts;
            if (packet->dts == AV_NOPTS_VALUE)
                packet->dts = packet->pts;
            // Each piece starts again from zero before the offset is added: a first dts of 5 makes
            // 5, 6, 7 into 0, 1, 2. The subtraction is in the piece's time base, so it precedes
            // the rescale; next_start is in the output's, so it follows.
            packet->pts -= piece_first;
            packet->dts -= piece_first;
            av_packet_rescale_ts(packet.get(), in_stream->time_base, out_stream->time_base);
            packet->pts += next_start;
            packet->dts += next_start;
            packet->stream_index = 0;
            packet->pos = -1;
            // The end of the latest frame, where the next piece begins: 40 frames of duration 1
            // from 0 end at 40. Counting at least 1 keeps the next piece off the last timestamp
            // when a duration is missing.
            piece_end = qMax(piece_end, packet->pts + qMax<int64_t>(packet->duration, 1));
            if (av_write_frame(output.get(), packet.get()) < 0)
                failed = true;
            else
                ++result.frames;
            // av_write_frame leaves the packet with its caller, so it is released here before the
            // next read.
            av_packet_unref(packet.get());
        }
        next_start = piece_end;
        // Moved only after its packets are read; later pieces close at the end of their turn.
        if (!first_input)
            first_input = std::move(input);
        if (failed)
            break;
    }
    if (!output)
        return result;
    if (failed || (output->pb && (av_write_trailer(output.get()) < 0 || output->pb->error < 0)))
        failed = true;
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (output->pb && avio_closep(&output->pb) < 0)
        failed = true;
    output.reset();
    if (failed || result.frames == 0) {
        result.write_failed = failed;
        result.frames = 0;
        QFile::remove(target);
    }
    return result;
}
