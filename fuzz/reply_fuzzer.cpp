// libFuzzer target over the app's side of the decoder helper's protocol: what a helper that a
// hostile picture took over could answer. The bytes are a request's targets and limits, the
// helper's outcome and the pixels it wrote; an outcome that checkOutcome() accepts must describe
// a picture that imageFrom() copies from exactly the memory the app would make for it.
#include "decoder/decode_protocol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace DecoderWire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(Request::Target) + sizeof(Outcome))
        return 0;
    // The request as the app makes them: one target from the input, the app's limits.
    Request::Target target;
    std::memcpy(&target, data, sizeof(target));
    const QList<DecodeTarget> targets{
        {QSize(target.width % 2048, target.height % 2048),
         target.contain & 1 ? DecodeTarget::Fit::Contain : DecodeTarget::Fit::Cover}};
    const Request request = makeRequest(Source::Photograph, targets, {}, 1);
    Outcome outcome;
    std::memcpy(&outcome, data + sizeof(target), sizeof(outcome));
    std::int64_t bytes = -1;
    const QString error = checkOutcome(outcome, request, &bytes);
    if (!error.isEmpty() || !outcome.decoded) {
        errorOf(outcome.error, outcome.errorBytes); // the reason the app would show
        return 0;
    }
    if (bytes <= 0 || bytes > kMaxPixelBytes)
        std::abort();
    // The pixel memory, exactly as large as the app makes it (filled from the rest of the
    // input): the copy must stay inside it, which AddressSanitizer checks.
    std::vector<uchar> pixels(static_cast<size_t>(bytes));
    const size_t rest = size - sizeof(target) - sizeof(outcome);
    std::memcpy(pixels.data(), data + sizeof(target) + sizeof(outcome),
                std::min(rest, pixels.size()));
    const QImage image = imageFrom(outcome, pixels.data());
    if (!image.isNull() && (image.width() != outcome.width || image.height() != outcome.height))
        std::abort();
    return 0;
}
