// The preview on a real JACK server (dummy driver, 64 frames at 48 kHz): its
// audio ports on the program's own client exist only while the preview's port
// is open, and what is sent to it is heard in the periods after the send.
#include <jack/jack.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>

#include "core/params.h"
#include "midi/jack_services.h"
#include "preview/audio_output.h"
#include "preview/preview_device.h"
#include "tests/midi/jack_test_case.h"
#include "tests/preview/render_tools.h"

using namespace kw;
using namespace kw::test;

namespace {

// A client with one audio input that keeps the loudest sample of the periods
// since it was last asked, the number of periods and the server's xruns.
class AudioListener {
public:
    bool open(const std::string& from) {
        jack_status_t status{};
        client_ =
            jack_client_open(uniqueClientName("kw-listener").c_str(), JackNoStartServer, &status);
        if (!client_)
            return false;
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &process, this);
        jack_set_xrun_callback(client_, &xrun, this);
        return port_ && jack_activate(client_) == 0 &&
               jack_connect(client_, from.c_str(), jack_port_name(port_)) == 0;
    }
    ~AudioListener() {
        if (client_)
            jack_client_close(client_);
    }
    // The loudest sample since the last reset (read without side effects, so
    // that a retried check can read it again).
    float peak() const { return peak_.load(); }
    void resetPeak() { peak_.store(0.0f); }
    uint64_t periods() const { return periods_.load(); }
    int xruns() const { return xruns_.load(); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* me = static_cast<AudioListener*>(self);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(me->port_, frames));
        float peak = me->peak_.load();
        for (jack_nframes_t i = 0; i < frames; ++i) {
            if (!std::isfinite(in[i]))
                me->broken_.fetch_add(1);
            peak = std::max(peak, std::abs(in[i]));
        }
        me->peak_.store(peak);
        me->periods_.fetch_add(1);
        return 0;
    }
    static int xrun(void* self) {
        static_cast<AudioListener*>(self)->xruns_.fetch_add(1);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::atomic<float> peak_{0};
    std::atomic<uint64_t> periods_{0};
    std::atomic<int> xruns_{0};

public:
    std::atomic<int> broken_{0}; // samples that were not numbers
};

bool portThere(const std::string& name) {
    jack_status_t status{};
    jack_client_t* c =
        jack_client_open(uniqueClientName("kw-looker").c_str(), JackNoStartServer, &status);
    if (!c)
        return false;
    const bool there = jack_port_by_name(c, name.c_str()) != nullptr;
    jack_client_close(c);
    return there;
}

} // namespace

class PreviewJackTest : public JackTestCase {
    Q_OBJECT
private slots:
    void previewPlaysThroughTheProgramsClient() {
        JackMidiServices jack(uniqueClientName("Knobwerk"));
        preview::PreviewMidiServices devices(
            jack, [&jack] { return preview::openJackAudioOutput(jack); });
        const int preview = devices.previewOutput();
        QCOMPARE(devices.outputName(preview), std::string("Built-in preview"));
        const std::string left = jack.clientName() + ":Audio Out L";
        QVERIFY(!portThere(left));

        intptr_t handle = 0;
        QCOMPARE(devices.openOutput(preview, handle), 0);
        QVERIFY(portThere(left));
        QVERIFY(portThere(jack.clientName() + ":Audio Out R"));
        QVERIFY(jack.audioPlaying());
        AudioListener listener;
        QVERIFY(listener.open(left));
        // Silence until a note is sent.
        const uint64_t start = listener.periods();
        QTRY_VERIFY_WITH_TIMEOUT(listener.periods() > start + 20, 5000);
        QCOMPARE(listener.peak(), 0.0f);

        // A flood of edits while a chord plays: the last value wins.
        QCOMPARE(
            devices.sendLong(handle, toneParamMessage(paramNumber(ToneParam::VCF_CutoffF), 100)),
            0);
        for (int n = 0; n < 6; ++n)
            QCOMPARE(devices.sendShort(handle, 0x640090u | uint32_t(48 + 4 * n) << 8), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(listener.peak() > 0.05f,
                                  qPrintable(QString("voices %1, playing %2, periods %3, broken %4")
                                                 .arg(devices.synth()->soundingVoices())
                                                 .arg(jack.audioPlaying())
                                                 .arg(listener.periods())
                                                 .arg(listener.broken_.load())),
                                  5000);
        for (int i = 0; i < 10000; ++i)
            devices.sendLong(handle,
                             toneParamMessage(paramNumber(ToneParam::VCF_CutoffF), i % 128));
        devices.sendLong(handle, toneParamMessage(paramNumber(ToneParam::VCF_CutoffF), 77));
        const uint64_t after = listener.periods();
        QTRY_VERIFY_WITH_TIMEOUT(listener.periods() > after + 10, 5000);
        QCOMPARE(int(devices.synth()->toneByte(paramNumber(ToneParam::VCF_CutoffF))), 77);
        qInfo("server xruns while playing: %d", listener.xruns());

        // All Notes Off: silence again after the release.
        QCOMPARE(devices.sendShort(handle, 0x007BB0u), 0);
        QTRY_VERIFY_WITH_TIMEOUT(devices.synth()->soundingVoices() == 0, 5000);
        const uint64_t released = listener.periods();
        QTRY_VERIFY_WITH_TIMEOUT(listener.periods() > released + 2, 5000); // the last tail is out
        listener.resetPeak();
        const uint64_t quiet = listener.periods();
        QTRY_VERIFY_WITH_TIMEOUT(listener.periods() > quiet + 10, 5000);
        QCOMPARE(listener.peak(), 0.0f);

        // Closed: the ports go, and the client leaves the server's cycles.
        QCOMPARE(devices.closeOutput(handle), 0);
        QVERIFY(!jack.audioPlaying());
        QVERIFY(!portThere(left));
        QTRY_VERIFY_WITH_TIMEOUT(!jack.isActive(), 5000);
    }

    void serverGoingAwayFailsTheNextSendAndCloses() {
        JackMidiServices jack(uniqueClientName("Knobwerk"));
        preview::PreviewMidiServices devices(
            jack, [&jack] { return preview::openJackAudioOutput(jack); });
        intptr_t handle = 0;
        QCOMPARE(devices.openOutput(devices.previewOutput(), handle), 0);
        QCOMPARE(devices.sendShort(handle, 0x643C90u), 0);
        server.kill(SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(devices.sendShort(handle, 0x003C80u), int(midierr::NoAudio),
                                  5000);
        const auto start = std::chrono::steady_clock::now();
        QCOMPARE(devices.closeOutput(handle), 0);
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500));
        QVERIFY(!devices.synth());
    }

    void noServerIsAClearErrorNotAHang() {
        JackMidiServices jack(uniqueClientName("Knobwerk"));
        preview::PreviewMidiServices devices(
            jack, [&jack] { return preview::openJackAudioOutput(jack); });
        server.stop();
        intptr_t handle = 0;
        QCOMPARE(devices.openOutput(devices.previewOutput(), handle), int(midierr::NoAudio));
        QVERIFY(devices.outputErrorText(midierr::NoAudio).find("JACK") != std::string::npos);
        QVERIFY(!devices.synth());
    }
};

QTEST_MAIN(PreviewJackTest)
#include "test_preview_jack.moc"
