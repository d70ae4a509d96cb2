/*
 * Runs decoded frames of one stream through a chain of FFmpeg filters given as text. The
 * constructor describes the decoder's output to a source, links source, text and sink, and settles
 * the formats; after that, frames are pushed in and pulled until none is ready. One pushed frame
 * may give none, one or several. The graph owns the source and the sink, so freeing it releases
 * both.
 */
#include "platform/media/FilterGraph.h"

#include "platform/media/AvError.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace platform::media {

namespace {

std::string sourceArgs(const AVCodecContext* d, AVRational tb)
{
    char args[512];
    if (d->codec_type == AVMEDIA_TYPE_VIDEO) {
        // An unknown pixel shape has a numerator of 0 and is taken as square.
        const AVRational sar =
            d->sample_aspect_ratio.num ? d->sample_aspect_ratio : AVRational{1, 1};
        snprintf(args, sizeof args,
                 "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", d->width,
                 d->height, d->pix_fmt, tb.num, tb.den, sar.num, sar.den);
    } else {
        AVChannelLayout layout;
        // Some streams give only a channel count, so the usual layout for it is used, such as
        // stereo for 2.
        if (d->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&layout, d->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&layout, &d->ch_layout);
        char layoutText[128] = {};
        av_channel_layout_describe(&layout, layoutText, sizeof layoutText);
        av_channel_layout_uninit(&layout);
        // A typical result is
        // "time_base=1/48000:sample_rate=48000:sample_fmt=fltp:channel_layout=stereo".
        snprintf(args, sizeof args,
                 "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", tb.num, tb.den,
                 d->sample_rate, av_get_sample_fmt_name(d->sample_fmt), layoutText);
    }
    return args;
}

} // namespace

FilterGraph::FilterGraph(const AVCodecContext* decoder, AVRational timeBase,
                         const std::string& text)
{
    const bool video = decoder->codec_type == AVMEDIA_TYPE_VIDEO;
    graph_ = avfilter_graph_alloc();
    graph_->nb_threads = 1;
    AVFilterInOut* outputs = nullptr;
    AVFilterInOut* inputs = nullptr;
    try {
        const std::string what = "The filter \"" + text + "\" cannot be used";
        checkAv(avfilter_graph_create_filter(
                    &source_, avfilter_get_by_name(video ? "buffer" : "abuffer"), "in",
                    sourceArgs(decoder, timeBase).c_str(), nullptr, graph_),
                what);
        checkAv(avfilter_graph_create_filter(
                    &sink_, avfilter_get_by_name(video ? "buffersink" : "abuffersink"), "out",
                    nullptr, nullptr, graph_),
                what);
        outputs = avfilter_inout_alloc();
        inputs = avfilter_inout_alloc();
        // The names are seen from outside the text: the source's open output feeds the text's
        // input "in", and the sink's open input takes its "out". They are duplicated because
        // freeing the lists frees them too.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        // The parser needs at least one filter, so an empty text becomes one that changes nothing.
        const std::string body = text.empty() ? (video ? "null" : "anull") : text;
        // The call updates both lists to the ends left unlinked, so they are freed on success as
        // well as on failure.
        checkAv(avfilter_graph_parse_ptr(graph_, body.c_str(), &inputs, &outputs, nullptr), what);
        checkAv(avfilter_graph_config(graph_, nullptr), what);
    } catch (...) {
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        avfilter_graph_free(&graph_);
        throw;
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
}

FilterGraph::~FilterGraph()
{
    avfilter_graph_free(&graph_);
}

void FilterGraph::push(AVFrame* frame)
{
    // The graph takes its own reference, so the caller still has to release its frame.
    checkAv(av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF),
            "Cannot filter the media");
}

bool FilterGraph::pull(AVFrame* frame)
{
    const int rc = av_buffersink_get_frame(sink_, frame);
    // Either more input is needed or, after a null push, everything has come out.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
        return false;
    checkAv(rc, "Cannot filter the media");
    return true;
}

AVRational FilterGraph::outputTimeBase() const
{
    // Filters may change the time base, so pulled timestamps must be read with this one, not the
    // stream's.
    return av_buffersink_get_time_base(sink_);
}

} // namespace platform::media
