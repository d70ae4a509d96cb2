#pragma once

#include <string>

struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;
struct AVRational;

namespace platform::media {

// buffer -> filter text -> buffersink for one decoded stream; an empty text passes frames on.
class FilterGraph {
public:
    FilterGraph(const AVCodecContext* decoder, AVRational timeBase, const std::string& text);
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // nullptr marks the end of input.
    void push(AVFrame* frame);
    // False when no filtered frame is ready.
    bool pull(AVFrame* frame);
    AVRational outputTimeBase() const;

private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

} // namespace platform::media
