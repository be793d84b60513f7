#pragma once
// A sound server standing in for a speaker and a microphone: the output `spk` (the default
// sink) is a delay line of `latencyMs` in front of a bus `micbus`, whose monitor is the
// source `mic`: the way sound goes from the speaker to the microphone. `mic` is the
// server's only source that is not a monitor. The delay is counted in samples, so it holds
// however late the server's threads run, as the air between a speaker and a microphone does.

#include "media_tools.h"
#include "second_server.h"

#include <QProcess>

namespace voice_mix_test {

class SpeakerMicRig {
public:
    explicit SpeakerMicRig(int latencyMs)
    {
        if (!server_.started()) return;
        ready_ = media_tools::Run(QStringLiteral(
            "pactl load-module module-null-sink sink_name=micbus >/dev/null && "
            "pactl load-module module-ladspa-sink sink_name=spk sink_master=micbus plugin=cmt label=delay_5s "
            "control=%1,1 >/dev/null && "
            "pactl load-module module-remap-source source_name=mic master=micbus.monitor >/dev/null && "
            "pactl set-default-sink spk").arg(latencyMs / 1000.0));
        // A null sink that no client asks for a short latency renders in blocks of two
        // seconds, and a capture that starts then hears nothing for up to a second: a
        // microphone delivers at once. A listener at a take's latency keeps the bus at
        // short blocks for the rig's life; the rig is ready once it hears a tenth of a second.
        if (!ready_) return;
        listener_.setStandardOutputFile(QProcess::nullDevice());
        listener_.start(QStringLiteral("parec"), {QStringLiteral("--device=mic"), QStringLiteral("--latency-msec=20"),
                                                  QStringLiteral("--raw")});
        ready_ = listener_.waitForStarted(5000) &&
                 media_tools::Run(QStringLiteral("timeout 10 parec --device=mic --latency-msec=20 --raw | head -c 17640 >/dev/null"));
    }
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] test_support::SecondServer& server() { return server_; }

private:
    test_support::SecondServer server_;
    QProcess listener_;  // ends before the server
    bool ready_ = false;
};

}  // namespace voice_mix_test
