// Linked into the ThreadSanitizer build's test programs only, beside
// qt_handoffs.cpp and with the same marker.
//
// OpenCV's parallel loops run their stripes on TBB's workers, and TBB (not
// built with the sanitizer) hands the stripes over and waits for them with
// primitives the sanitizer cannot see. Every pixel a stripe reads after the
// calling thread wrote it (a frame just pulled from the camera) would be a
// race, and so would the calling thread's stack reused after the loop; with
// a suppression instead, each of the hundreds of thousands of pixels costs a
// report's symbolisation, and filtering one large still takes minutes. So a
// loop is a hand-off: the caller releases before it, each stripe acquires
// before it runs and releases after, and the caller acquires once it ends.
#include "handoffs.h"

#include <opencv2/core/utility.hpp>

namespace {

using parallel_for_fn = void (*)(const cv::Range &, const cv::ParallelLoopBody &, double);

class handed_over_body : public cv::ParallelLoopBody
{
public:
    explicit handed_over_body(const cv::ParallelLoopBody &inner) : inner_(inner) {}

    void operator()(const cv::Range &range) const override
    {
        __tsan_acquire(tsan_handoff_marker());
        inner_(range);
        __tsan_release(tsan_handoff_marker());
    }

private:
    const cv::ParallelLoopBody &inner_;
};

} // namespace

// Our own code and OpenCV's other libraries reach the loop through the
// dynamic symbol, so this definition stands in front of libopencv_core's.
void cv::parallel_for_(const cv::Range &range, const cv::ParallelLoopBody &body, double nstripes)
{
    static const auto next = reinterpret_cast<parallel_for_fn>(
        tsan_next_definition("_ZN2cv13parallel_for_ERKNS_5RangeERKNS_16ParallelLoopBodyEd"));
    const handed_over_body handed_over(body);
    __tsan_release(tsan_handoff_marker());
    next(range, handed_over, nstripes);
    __tsan_acquire(tsan_handoff_marker());
}
