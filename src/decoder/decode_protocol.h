#pragma once

#include "decoder/image_decoder.h"

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>

// What crosses between the app and its decoder helper (decoder_main.cpp): fixed-size messages of
// plain numbers over a socket of sequenced packets, and the bytes themselves in shared memory
// that the app makes and sizes. One picture is one exchange:
//
//   helper → app   Ready, once, when it is confined (or why it could not be)
//
//   app → helper   Request, with the encoded bytes (sealed: the helper cannot change them)
//   helper → app   Outcome: the decoded picture's size and format, or why there is none
//   app → helper   PixelBuffer, with memory of exactly the size the app worked out from the
//                  Outcome once it had checked it against the request (sealed against growing
//                  and shrinking)
//   helper → app   Written
//
// The app trusts nothing the helper says: checkOutcome() holds every Outcome against the
// request before any size it gives is used.
namespace DecoderWire {

constexpr std::uint32_t kRequestMagic = 0x54565251; // "TVRQ"
constexpr std::uint32_t kOutcomeMagic = 0x5456444f; // "TVDO"
constexpr std::uint32_t kPixelsMagic = 0x54565058;  // "TVPX"
constexpr std::uint32_t kWrittenMagic = 0x54565752; // "TVWR"
constexpr std::uint32_t kReadyMagic = 0x54565244;   // "TVRD"
constexpr int kMaxTargets = 8;
constexpr int kMaxErrorBytes = 400;
// The pixels of one picture, at most: what QImageReader allows one frame (installDecoderSettings).
constexpr std::int64_t kMaxPixelBytes = 256 * 1024 * 1024;
// The channel's descriptor in the helper.
constexpr int kChannel = 3;

// Which readers may see the bytes: a photograph's (photoFormats()) or a picked file's
// (pickedFileFormats()).
enum class Source : std::uint32_t { Photograph = 1, PickedFile = 2 };

struct Ready {
    std::uint32_t magic = kReadyMagic;
    std::uint32_t confined = 0;         // 1: the filter is in force; 0: error says why not
    std::uint32_t networkNamespace = 0; // 1: in an empty network namespace of its own
    std::int32_t landlockAbi = 0;       // 0: no Landlock
    std::int32_t errorBytes = 0;
    char error[kMaxErrorBytes] = {};
};

struct Request {
    std::uint32_t magic = kRequestMagic;
    Source source = Source::Photograph;
    std::int32_t targetCount = 0;
    struct Target {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint32_t contain = 0; // 1: DecodeTarget::Fit::Contain, 0: Cover
    } targets[kMaxTargets] = {};
    std::int32_t maxSide = 0;
    std::int64_t maxPixels = 0;
    std::int64_t encodedBytes = 0;
};

struct Outcome {
    std::uint32_t magic = kOutcomeMagic;
    std::uint32_t decoded = 0; // 1: a picture follows; 0: error says why not
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerLine = 0;
    std::uint32_t format = 0; // a QImage::Format among shippedFormat()'s
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t errorBytes = 0;
    char error[kMaxErrorBytes] = {};
};

struct PixelBuffer {
    std::uint32_t magic = kPixelsMagic;
    std::int64_t bytes = 0;
};

struct Written {
    std::uint32_t magic = kWrittenMagic;
};

Request makeRequest(Source source, const QList<DecodeTarget>& targets, const DecodeLimits& limits,
                    std::int64_t encodedBytes);
// The request's targets and limits, or an error when it is not one makeRequest could make.
QString readRequest(const Request& request, QList<DecodeTarget>* targets, DecodeLimits* limits);

// The picture as it crosses: in one of a few plain formats (no colour table), converted to one
// where the reader gave another.
QImage shippedFormat(const QImage& image);
Outcome describe(const DecodeResult& result);
// Text into a message's error field, cut at a character's start; and out of it, safely.
std::int32_t putError(const QString& text, char (&error)[kMaxErrorBytes]);
QString errorOf(const char (&error)[kMaxErrorBytes], std::int32_t bytes);

// Whether outcome is one the helper may give for request; empty when it is. On success
// pixelBytes is the size of memory the pixels need (bytes per line × height).
QString checkOutcome(const Outcome& outcome, const Request& request, std::int64_t* pixelBytes);
// The picture an outcome that passed checkOutcome describes, its pixels copied out of pixels.
QImage imageFrom(const Outcome& outcome, const uchar* pixels);

} // namespace DecoderWire
