#include "conversion_jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli_arguments.h"
#include "cli_face_info.h"
#include "cli_files.h"
#include "cli_log.h"
#include "cli_report.h"
#include "font_face.h"

bool RenderRequest(const ConversionRequest& request, const BmfRenderOptions& options, FontState& font, bool faceOpen,
                   BmfImage& image, MessageList& log, ConversionOutcome& outcome, BmfConversionResult& result) {
    if (!request.FontProblem.empty()) {
        outcome.FontFailed = true;
        outcome.Problem = request.FontProblem;
        return false;
    }
    if (!faceOpen) {
        LoadFontFace(font, request.FontPath.c_str(), request.FaceIndex, log);
        if (!font.FaceReady) {
            // The load said why; "no font loaded" on top would add nothing.
            outcome.FontFailed = true;
            outcome.Messages = std::move(log.Messages);
            return false;
        }
    }
    BmfConversionRequest conversion;
    conversion.Height = request.Height;
    conversion.Dpi = request.Dpi;
    conversion.Options = options;
    result = ConvertFontToBmf(font, conversion, nullptr, image, log);
    outcome.Rendered = result.Rendered;
    if (!outcome.Rendered) {
        // The sizes a bitmap face takes, where the size was what it refused.
        const bool sizeRefused =
            !log.Messages.empty() && log.Messages.back().rfind("Error writing font - cannot set size", 0) == 0;
        if (font.FaceReady && sizeRefused) {
            const std::string hint = BitmapSizesHint(font.Face);
            if (!hint.empty()) {
                log.Messages.push_back(hint);
            }
        }
        outcome.Messages = std::move(log.Messages);
        return false;
    }
    outcome.GlyphCount = result.GlyphCount;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (options.Characters[code] != kBmfNoCharacter && !image.Available[code]) {
            outcome.Missing.push_back(code);
        }
    }
    outcome.Header = image.Header;
    return true;
}

std::string StrictRefusal(const std::vector<int>& missing) {
    return "--strict: " + std::to_string(missing.size()) + (missing.size() == 1 ? " code" : " codes") +
           " asked for " + (missing.size() == 1 ? "has" : "have") + " no glyph (" + CodeRanges(missing) +
           "), so the file is not written";
}

namespace {

// One job's font and working image, kept from one request to the next while
// the requests name the same face; each request is one call of the core's entry.
class Converter {
public:
    explicit Converter(const BmfRenderOptions& options) : options_(options), image_(new BmfImage()) {}

    ConversionOutcome Convert(const ConversionRequest& request) {
        ConversionOutcome outcome;
        MessageList log;
        BmfConversionResult result;
        const bool faceOpen = font_.FaceReady && request.FontPath == fontPath_ && request.FaceIndex == faceIndex_;
        if (!faceOpen) {
            fontPath_ = request.FontPath;
            faceIndex_ = request.FaceIndex;
        }
        if (!RenderRequest(request, options_, font_, faceOpen, *image_, log, outcome, result)) {
            return outcome;
        }
        if (ReportEmptyBmfImage(*image_, log)) {
            outcome.Messages = std::move(log.Messages);
            return outcome;
        }
        outcome.Messages = std::move(log.Messages);
        if (request.Strict && !outcome.Missing.empty()) {
            outcome.Problem = StrictRefusal(outcome.Missing);
            return outcome;
        }
        if (request.KeepBytes) {
            outcome.Bytes = EncodeBmfImage(*image_);
            outcome.Written = true;
            outcome.FileSize = outcome.Bytes.size();
            return outcome;
        }
        if (request.MakeFolders) {
            if (std::optional<std::string> problem = MakeFoldersFor(request.OutputPath)) {
                outcome.Problem = *problem;
                return outcome;
            }
        }
        int error = 0;
        log.Messages = std::move(outcome.Messages);
        outcome.Written = SaveConvertedBmf(*image_, request.OutputPath.c_str(), result, log,
                                          OpenBmfOutputStream, &error);
        outcome.FileSize = outcome.Written ? BmfImageFileSize(*image_) : 0;
        outcome.Messages = std::move(log.Messages);
        if (!outcome.Written) {
            outcome.Problem = "cannot write: " + SystemReason(error);
        }
        return outcome;
    }

private:
    const BmfRenderOptions& options_;
    FontState font_;
    std::string fontPath_;
    int faceIndex_ = -1;
    std::unique_ptr<BmfImage> image_;  // large: 256 bitmaps and their tables
};

// Each conversion frees and takes again megabytes of bitmaps. glibc hands
// freed memory back to the system at once, and in a process with several
// threads every unmapping interrupts all of their cores (TLB shootdowns) and
// the next pass must fault it in again: keep it for the next conversion.
void KeepFreedMemory() {
#if defined(__GLIBC__)
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)tuned;
#endif
}

}  // namespace

std::vector<ConversionOutcome> RunConversions(const std::vector<ConversionRequest>& requests,
                                              const BmfRenderOptions& options, int jobs,
                                              const ConversionCallbacks& callbacks) {
    const std::size_t total = requests.size();
    std::vector<ConversionOutcome> outcomes(total);
    KeepFreedMemory();
    if (jobs <= 1 || total <= 1) {
        Converter converter(options);
        for (std::size_t i = 0; i < total; ++i) {
            outcomes[i] = converter.Convert(requests[i]);
            if (callbacks.Progress) callbacks.Progress(i + 1, total);
            if (callbacks.Finished) callbacks.Finished(i, outcomes[i]);
        }
        return outcomes;
    }

    // The largest first, so that no job is left with a large one at the end
    // while the others wait: the time of a conversion grows with its pixels.
    std::vector<std::size_t> order(total);
    for (std::size_t i = 0; i < total; ++i) {
        order[i] = i;
    }
    auto pixelsPerEm = [&](std::size_t i) { return static_cast<long long>(requests[i].Height) * requests[i].Dpi; };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pixelsPerEm(a) > pixelsPerEm(b); });

    std::mutex lock;
    std::condition_variable changed;
    std::vector<bool> finished(total, false);
    std::size_t finishedCount = 0;
    std::atomic<std::size_t> next(0);
    auto work = [&] {
        Converter converter(options);
        for (std::size_t taken = next++; taken < total; taken = next++) {
            const std::size_t i = order[taken];
            ConversionOutcome outcome = converter.Convert(requests[i]);
            std::lock_guard<std::mutex> hold(lock);
            outcomes[i] = std::move(outcome);
            finished[i] = true;
            ++finishedCount;
            changed.notify_one();
        }
    };
    const std::size_t threadCount = static_cast<std::size_t>(jobs) < total ? static_cast<std::size_t>(jobs) : total;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back(work);
    }

    // Reports from this thread only, so that the callbacks need no lock of their own.
    std::size_t reported = 0;
    std::size_t progressShown = 0;
    while (reported < total) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return finishedCount > progressShown; });
        const std::size_t done = finishedCount;
        std::size_t ready = reported;
        while (ready < total && finished[ready]) {
            ++ready;
        }
        hold.unlock();
        // Outcomes before ready are complete and no longer touched by the jobs.
        progressShown = done;
        if (callbacks.Progress) callbacks.Progress(done, total);
        for (; reported < ready; ++reported) {
            if (callbacks.Finished) callbacks.Finished(reported, outcomes[reported]);
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return outcomes;
}
