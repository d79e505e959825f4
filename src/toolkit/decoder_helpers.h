#pragma once

#include "decoder/decode_protocol.h"
#include "decoder/image_decoder.h"

#include <QString>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The app's side of the decoder helper (src/decoder/decoder_main.cpp): a small pool of helper
// processes, each confined before it decodes anything, started when the first picture needs
// one and replaced when one dies. decode() hands the bytes over and waits for the pixels; it
// blocks, so it is called off the UI thread (the loader's decode pool), from any number of
// threads at once. Every answer is checked before it is used (DecoderWire::checkOutcome): a
// helper that breaks the protocol is treated as taken over and ended.
class DecoderHelpers {
public:
    struct Settings {
        QString program;             // the helper's executable
        int maxHelpers = 2;          // running at once; more requests wait for one
        int picturesPerHelper = 200; // then it is replaced, however well it behaved
        int startDeadlineMs = 10000;
        int photoDeadlineMs = 10000;
        int pickedFileDeadlineMs = 30000;
    };

    // The helper beside the app: /usr/libexec/tarvelo/ for an installed app, the app's folder
    // in a build tree.
    static QString installedProgram();

    explicit DecoderHelpers(Settings settings);
    ~DecoderHelpers(); // ends every helper
    Q_DISABLE_COPY_MOVE(DecoderHelpers)

    // Replaces the settings; helpers started under the old ones are ended as they come back.
    void setSettings(const Settings& settings);
    Settings settings() const;

    // The picture, as decodePhoto() or decodePickedFile() would give it in this process; a
    // helper that fails gives "the decoder stopped: ..." and the next request a new helper.
    DecodeResult decode(DecoderWire::Source source, const QByteArray& bytes,
                        const QList<DecodeTarget>& targets, const DecodeLimits& limits);

    // Ends the exchanges under way at once (their pictures fail), so that the threads waiting
    // in decode() return without waiting for their deadlines: when the app quits.
    void stopAll();

    // For tests: what the last helper started could set up beyond its filter.
    struct Layers {
        bool networkNamespace = false;
        int landlockAbi = 0;
    };
    Layers lastLayers() const;

private:
    struct Helper;

    std::unique_ptr<Helper> take(QString* error);
    void giveBack(std::unique_ptr<Helper> helper);
    std::unique_ptr<Helper> start(const Settings& settings, QString* error);
    void unlist(Helper* helper);

    mutable std::mutex m_mutex;
    std::condition_variable m_available;
    Settings m_settings;
    quint64 m_generation = 0; // of m_settings
    std::vector<std::unique_ptr<Helper>> m_idle;
    std::vector<Helper*> m_busy; // at work in decode(); their channels are still open
    int m_running = 0;           // idle or at work
    bool m_stopped = false;
    Layers m_layers;
};
