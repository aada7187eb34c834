// Linked into the ThreadSanitizer build's test programs only, beside
// qt_handoffs.cpp.
//
// OpenCV's parallel loops run their stripes on TBB's workers, and TBB (not
// built with the sanitizer) hands the stripes over and waits for them with
// primitives the sanitizer cannot see. Every pixel a stripe reads after the
// calling thread wrote it (a frame just pulled from the camera) would be a
// race, and so would the calling thread's stack reused after the loop; with
// a suppression instead, each of the hundreds of thousands of pixels costs a
// report's symbolisation, and filtering one large still takes minutes. So a
// loop is a hand-off on markers of its own: the caller releases before it,
// each stripe acquires before it runs and releases after, and the caller
// acquires once it ends. Stripes of one loop stay unordered among
// themselves, and loops of other threads order nothing.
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
        __tsan_acquire(const_cast<char *>(&handed_));
        inner_(range);
        __tsan_release(const_cast<char *>(&done_));
    }

    void hand_over() { __tsan_release(&handed_); }
    void take_back() { __tsan_acquire(&done_); }

private:
    const cv::ParallelLoopBody &inner_;
    char handed_ = 0;
    char done_ = 0;
};

} // namespace

// Our own code and OpenCV's other libraries reach the loop through the
// dynamic symbol, so this definition stands in front of libopencv_core's.
void cv::parallel_for_(const cv::Range &range, const cv::ParallelLoopBody &body, double nstripes)
{
    static next_definition<parallel_for_fn> next("_ZN2cv13parallel_for_ERKNS_5RangeERKNS_16ParallelLoopBodyEd");
    handed_over_body handed_over(body);
    handed_over.hand_over();
    next(range, handed_over, nstripes);
    handed_over.take_back();
}
