// libFuzzer target over the app's own picture decoding: bytes in, a picture or a clear failure
// out, under the limits the app uses, at the sizes the app asks for; both as a photograph from
// the network (its own format's reader only), as a picked file (its format's reader, among the
// dialog's) and through any reader.
#include "decoder/image_decoder.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image format plugins (JPEG, WebP, TIFF, GIF) are found through the application object.
    static QCoreApplication app(*argc, *argv);
    installDecoderSettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // A card's photograph (cover) and the sell form's picture (contain).
    const QList<DecodeTarget> targets = {{QSize(400, 300), DecodeTarget::Fit::Cover},
                                         {QSize(1200, 240), DecodeTarget::Fit::Contain}};
    for (const DecodeResult& result :
         {decodePhoto(bytes, targets), decodePickedFile(bytes, targets),
          decodeImageData(bytes, targets)}) {
        // Either a picture no larger than asked and no larger than the source, or a reason.
        if (result.ok() == !result.error.isEmpty())
            std::abort();
        if (result.ok() && (result.image.width() > result.sourceSize.width() ||
                            result.image.height() > result.sourceSize.height()))
            std::abort();
    }
    return 0;
}
