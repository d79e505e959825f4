/*
 * Builds the table of ways a photo host can answer, and the server set-up that goes with it. Small
 * helpers make a Response and change its kind; photoFaults combines them into rows and turns these
 * into PhotoFault values. Some rows redirect to addresses that are not rows themselves, so a
 * server that serves the table also needs addPhotoFaultRoutes. serveEveryPhotograph stands apart
 * from the table and answers through the server's fallback.
 */
#include "support/photo_faults.h"

#include "support/fixtures.h"

TestHttpsServer::Response body(const QByteArray& bytes, const QByteArray& type)
{
    TestHttpsServer::Response r;
    r.body = bytes;
    r.contentType = type;
    return r;
}

namespace {
using Response = TestHttpsServer::Response;

// The location has no scheme or host, so it resolves against the server that sent it. It carries
// the /photos.test/ prefix because routes are keyed that way: "ok.jpg" gives /photos.test/ok.jpg,
// the very path addPhotoFaultRoutes sets.
Response redirect(const QString& file)
{
    Response r;
    r.kind = Response::Kind::Redirect;
    r.location = (QStringLiteral("/photos.test/") + file).toLatin1();
    return r;
}

// Takes its response by value, so the caller's copy keeps its kind. Body, type and status carry
// over, which lets a row start from a real picture and change only how it is delivered.
Response ofKind(Response r, Response::Kind kind)
{
    r.kind = kind;
    return r;
}

constexpr int kChainHops = 6; // one more than the loader follows
} // namespace

QList<PhotoFault> photoFaults()
{
    const auto jpeg = [](QSize size) { return Fixtures::encodedImage(size, "JPG"); };
    Response missing;
    missing.status = 404;
    Response broken;
    broken.status = 500;
    // A real picture, so only the pace is at fault: at one byte every 1000 ms, a body of 3000
    // bytes would take 50 minutes.
    Response trickle = ofKind(body(jpeg(QSize(320, 200))), Response::Kind::Trickle);
    trickle.trickleMs = 1000;
    Response announced;
    announced.kind = Response::Kind::Stream;
    // 209,715,200 bytes, given as a count so that no array of that size is held here.
    announced.streamBytes = 200LL * 1024 * 1024;
    // Copied once kind and streamBytes are set, so the two streams differ only in whether the
    // length is announced.
    Response unannounced = announced;
    unannounced.announceLength = false;
    Response toHttp;
    toHttp.kind = Response::Kind::Redirect;
    // Written out in full because a location starting with a slash would keep the https of the
    // request.
    toHttp.location = "http://127.0.0.1:1/photos.test/ok.jpg";
    // Shared by the rows whose connection or certificate is wrong: the picture itself is good, so
    // only the peer can make them fail.
    const Response good = body(jpeg(QSize(320, 200)));

    // The fields stand in PhotoFault's order. Since peer comes before reason, a row that gives a
    // reason must name its peer too, even when it is Trusted.
    struct Row {
        const char* name;
        const char* key;
        const char* file;
        Response response;
        bool shown;
        PhotoPeer peer = PhotoPeer::Trusted;
        const char* reason = "";
    };
    // Order matters to the photo server's faults mode, which takes the Trusted rows that are not
    // shown in turn: its first new address gets tiff, its third bmp. In the avif row the length 24
    // is passed because the bytes contain zeros, and the literal is split after \x18 because the f
    // of ftyp would otherwise be read as another hex digit.
    const QList<Row> rows = {
        {"jpeg", "jpeg", "photo.jpg", body(jpeg(QSize(1260, 750))), true},
        {"png", "png", "photo.png",
         body(Fixtures::encodedImage(QSize(640, 640), "PNG"), "image/png"), true},
        {"webp", "webp", "photo.webp",
         body(Fixtures::encodedImage(QSize(800, 600), "WEBP"), "image/webp"), true},
        {"gif", "gif", "photo.gif", body(Fixtures::solidGif(QSize(64, 40)), "image/gif"), true},
        // Pictures a photograph never is: refused by their first bytes, whatever the address
        // or the type say, before any reader sees them.
        {"tiff served as a photograph", "tiff", "tiff.jpg",
         body(Fixtures::encodedImage(QSize(320, 200), "TIFF"), "image/tiff"), false,
         PhotoPeer::Trusted, "not a photograph format: TIFF"},
        {"bmp served as a photograph", "bmp", "bmp.jpg",
         body(Fixtures::encodedImage(QSize(320, 200), "BMP"), "image/bmp"), false,
         PhotoPeer::Trusted, "not a photograph format: BMP"},
        {"xpm served as a photograph", "xpm", "xpm.jpg",
         body(Fixtures::encodedImage(QSize(32, 20), "XPM"), "image/x-xpixmap"), false,
         PhotoPeer::Trusted, "not a photograph format: XPM"},
        {"avif, though not asked for", "avif", "avif.jpg",
         body(QByteArray("\0\0\0\x18"
                         "ftypavif\0\0\0\0avifmif1",
                         24) +
                  QByteArray(2000, '\x11'),
              "image/avif"),
         false, PhotoPeer::Trusted, "not a photograph format: AVIF"},
        {"HTTP/2: jpeg", "http2_jpeg", "h2.jpg", body(jpeg(QSize(320, 200))), true,
         PhotoPeer::Http2},
        {"HTTP/2: stream reset mid-body", "http2_reset", "h2-reset.jpg",
         ofKind(body(jpeg(QSize(800, 600))), Response::Kind::Reset), false, PhotoPeer::Http2},
        {"HTTP/2: GOAWAY mid-body", "http2_goaway", "h2-goaway.jpg",
         ofKind(body(jpeg(QSize(800, 600))), Response::Kind::GoAway), false, PhotoPeer::Http2},
        {"HTTP/2: body stops", "http2_stalled", "h2-stalled.jpg",
         ofKind(body(jpeg(QSize(320, 200))), Response::Kind::Hang), false, PhotoPeer::Http2},
        {"404", "not_found", "missing.jpg", missing, false},
        {"500", "server_error", "broken.jpg", broken, false},
        {"body never ends", "hang", "hang.jpg",
         ofKind(body(jpeg(QSize(320, 200))), Response::Kind::Hang), false},
        {"truncated body", "truncated", "truncated.jpg",
         ofKind(body(jpeg(QSize(800, 600))), Response::Kind::Truncated), false},
        {"garbage", "garbage", "garbage.jpg", body(QByteArray(8000, '\x07')), false},
        {"60000 x 60000", "huge_header", "huge.png",
         body(Fixtures::pngHeader(60000, 60000), "image/png"), false},
        {"too large a body", "large_body", "large.jpg", body(QByteArray(3 * 1024 * 1024, '\xff')),
         false},
        {"redirect to http", "redirect_to_http", "to-http.jpg", toHttp, false},
        {"redirect chain too long", "redirect_chain", "chain0.jpg",
         redirect(QStringLiteral("chain1.jpg")), false},
        {"one redirect", "one_redirect", "hop.jpg", redirect(QStringLiteral("ok.jpg")), true},
        {"connection refused", "refused", "refused.jpg", good, false, PhotoPeer::Refused},
        {"untrusted certificate", "untrusted_certificate", "untrusted.jpg", good, false,
         PhotoPeer::Untrusted},
        {"expired certificate", "expired_certificate", "expired.jpg", good, false,
         PhotoPeer::Expired},
        {"certificate for another host", "other_host_certificate", "other.jpg", good, false,
         PhotoPeer::OtherHost},
        {"accepts, never answers", "silent", "silent.jpg", ofKind({}, Response::Kind::Silent),
         false},
        {"one byte a second", "trickle", "trickle.jpg", trickle, false},
        {"200 MB announced", "announced_200mb", "big.jpg", announced, false},
        {"200 MB unannounced", "unannounced_200mb", "big-stream.jpg", unannounced, false},
        {"reset mid-body", "reset", "reset.jpg",
         ofKind(body(jpeg(QSize(800, 600))), Response::Kind::Reset), false},
        {"redirect loop", "redirect_loop", "loop-a.jpg", redirect(QStringLiteral("loop-b.jpg")),
         false},
        {"json, not an image", "json", "photo.json",
         body("{\"photo\": \"not here\", \"ok\": true}", "application/json"), false},
    };
    QList<PhotoFault> faults;
    // The values are passed by position, so a field added to or moved in PhotoFault must be
    // matched here and in Row.
    for (const Row& row : rows)
        faults.append({QString::fromLatin1(row.name), QString::fromLatin1(row.key),
                       QString::fromLatin1(row.file), row.response, row.shown, row.peer,
                       QString::fromLatin1(row.reason)});
    return faults;
}

// Sets only the targets of redirects. The addresses where they start, chain0.jpg, hop.jpg and
// loop-a.jpg, belong to the rows of photoFaults.
void addPhotoFaultRoutes(TestHttpsServer& server)
{
    const auto route = [&](const QString& file, const Response& response) {
        server.setRoute(QStringLiteral("/photos.test/") + file, response);
    };
    route(QStringLiteral("ok.jpg"), body(Fixtures::encodedImage(QSize(640, 400), "JPG")));
    // Sets chain1.jpg to chain5.jpg, each leading to the next. With the row's chain0.jpg that
    // makes six redirects, and the last one names chain6.jpg, which gets no route here.
    for (int hop = 1; hop < kChainHops; ++hop)
        route(QStringLiteral("chain%1.jpg").arg(hop),
              redirect(QStringLiteral("chain%1.jpg").arg(hop + 1)));
    // Closes the loop: the row sends loop-a.jpg to loop-b.jpg, and this sends it back.
    route(QStringLiteral("loop-b.jpg"), redirect(QStringLiteral("loop-a.jpg")));
}

void serveEveryPhotograph(TestHttpsServer& server, int delayMs)
{
    Response landscape = body(Fixtures::encodedImage(QSize(1260, 750), "JPG"));
    Response square = body(
        Fixtures::encodedImage(QSize(1280, 1280), "PNG", QColor(0xd5, 0x7b, 0x3a)), "image/png");
    // Must come before the lambda below, which copies both responses. Those copies let the
    // fallback outlive this function and spare it from encoding a picture for each request.
    landscape.delayMs = square.delayMs = delayMs;
    server.setFallback([landscape, square](const QString& path) {
        return path.endsWith(QLatin1String(".png")) ? square : landscape;
    });
}
