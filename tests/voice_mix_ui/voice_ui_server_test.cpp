// "Voice and accompaniment" from the user's side against a sound server standing in for a
// speaker and a microphone: the entry chosen in the recording source dialog makes the next
// take record the voice (heard while singing when asked), whose listen-back window plays
// at once and keeps the voice track when closed; "Measure latency" with a microphone that hears nothing stores nothing and
// says what to do, and with one that hears the speaker stores the pair's residual.
#include "UnitListenBack.h"
#include "UnitMain.h"
#include "UnitStereoMixer.h"
#include "event_loop.h"
#include "speaker_mic_rig.h"
#include "message_box.h"
#include "profile.h"
#include "program_messages.h"
#include "program_windows.h"
#include "voice_mix_settings.h"
#include "voice_source_panel.h"
#include "voice_take.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using test_support::SpinFor;
using test_support::SpinUntil;

// The rig is declared first, so the sound server, with its default sink `spk` and microphone `mic`
// 40 ms apart, exists before the home folder and environment are set up. HOME and XDG_CONFIG_HOME
// point inside the temporary folder, and the program folder sits under it.
class VoiceUiServer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(rig_.ready());
        // Creates the program folder together with its `language` subfolder. Config() expects
        // config.ini in that folder.
        QDir().mkpath(programFolder_ + "/language");
        message_box::SetSink([this](const QString& text) { messages_ << text; });
    }
    void TearDown() override
    {
        // The windows are destroyed while the sink still collects, and only then is the sink
        // cleared.
        windows_.reset();
        message_box::SetSink(nullptr);
    }
    // config.ini in the program folder, where the dialog writes the voice choice and the panel
    // writes measured residuals.
    [[nodiscard]] std::string Config() const { return (programFolder_ + "/config.ini").toStdString(); }
    // The server's loopback modules.
    [[nodiscard]] static int Loopbacks()
    {
        // Counts how often "module-loopback" appears in the server's short module list. If pactl
        // does not finish within ten seconds the result is -1, so checks against 0 or 1 fail
        // instead of passing.
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
        if (!pactl.waitForFinished(10000)) return -1;
        return int(QString::fromUtf8(pactl.readAllStandardOutput()).count(QStringLiteral("module-loopback")));
    }

    voice_mix_test::SpeakerMicRig rig_{40};
    QTemporaryDir home_;
    test_support::ScopedEnv homeEnv_{"HOME", home_.path().toStdString()};
    test_support::ScopedEnv xdgEnv_{"XDG_CONFIG_HOME", (home_.path() + "/xdg").toStdString()};
    QString programFolder_ = home_.path() + "/program";
    QStringList messages_;
    std::unique_ptr<ProgramWindows> windows_;
};

}  // namespace

TEST_F(VoiceUiServer, TheEntryChosenInTheDialogRecordsTheNextTakeWhoseListenBackPlaysAndKeepsTheVoiceWhenClosed)
{
    const QString song = home_.path() + "/Tone Song.mp3";
    ASSERT_TRUE(media_tools::MakeToneMp3(song, 3.0, 440, 440));
    // No fake mixer libraries are passed in this test.
    windows_ = std::make_unique<ProgramWindows>(nullptr, programFolder_.toStdString());
    TfrmMain& main = windows_->frmMain();
    main.show();
    ASSERT_TRUE(SpinUntil([&] { return main.firstShowFinished(); }, 30000));
    TfrmStereoMixer& sources = windows_->frmStereoMixer();
    // `isVisibleTo` checks the entry within the dialog, whether or not the dialog itself is shown.
    ASSERT_TRUE(sources.RadioButtonVoiceMix->isVisibleTo(&sources));
    sources.RadioButtonVoiceMix->click();
    QComboBox* microphones = sources.PanelVoiceSource->ComboBoxVoiceSource;
    // `findData` returns -1 when the entry is missing. Requiring at least 1 also rejects the
    // list's first entry, so the rig's source must come after it.
    const int mic = microphones->findData(QStringLiteral("mic"));
    ASSERT_GE(mic, 1) << "the rig's microphone is listed";
    microphones->setCurrentIndex(mic);
    // `setCurrentIndex` does not emit `activated`. It is emitted by hand so the panel reacts as it
    // would to a user's pick.
    emit microphones->activated(mic);
    sources.PanelVoiceSource->CheckBoxHearVoice->click();
    // OK writes the choice to config.ini, and the next lines read it back from there.
    sources.ButtonOK->click();
    const voice_mix::VoiceChoice choice = voice_mix::ReadVoiceChoice(Config());
    EXPECT_TRUE(choice.enabled);
    EXPECT_EQ(choice.source, "mic");
    EXPECT_TRUE(choice.hearVoice);
    // Hearing the voice loads no loopback before a take.
    ASSERT_EQ(Loopbacks(), 0);

    EXPECT_EQ(main.findChild<TfrmListenBack*>(), nullptr) << "no listen-back window before a take";
    // The window comes at the take's end and plays the mix while it is being made.
    TfrmListenBack* listenBack = nullptr;
    QStringList seen;
    // When mixing begins, notes whether the listen-back window exists as a child of the main
    // window, whether it is shown and whether it plays.
    QObject::connect(&main.take(), &TakeController::voiceTakeMixing, [&] {
        listenBack = main.findChild<TfrmListenBack*>();
        if (!listenBack) {
            seen << QStringLiteral("mixing without a window");
            return;
        }
        seen << QStringLiteral("mixing shown:%1 playing:%2").arg(listenBack->isVisible()).arg(listenBack->session().playing());
    });
    // When mixing ends, notes whether the window found at mixing time is still playing.
    QObject::connect(&main.take(), &TakeController::voiceTakeMixed, [&] {
        seen << QStringLiteral("mixed playing:%1").arg(listenBack && listenBack->session().playing());
    });
    main.EditKaraokeFile->setText(song);
    main.ButtonRecord->click();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join("\n").toStdString();
    const QString output = main.takeOutput();
    const QString voice = voice_mix::VoiceTake::VoicePath(output);
    EXPECT_TRUE(QFile::exists(voice)) << "the take's request carried the voice source";
    // Exactly one loopback exists during the take, because the hear-voice box was checked.
    EXPECT_EQ(Loopbacks(), 1) << "the microphone is heard while singing";
    EXPECT_FALSE(sources.PanelVoiceSource->ButtonMeasureLatency->isEnabled()) << "no test sound in a take";
    // Once the take's state returns to 0, the loopback must be gone and measuring allowed again.
    ASSERT_TRUE(SpinUntil([&] { return main.takeState() == 0; }, 60000));
    EXPECT_EQ(Loopbacks(), 0);
    EXPECT_TRUE(sources.PanelVoiceSource->ButtonMeasureLatency->isEnabled());
    ASSERT_TRUE(SpinUntil([&] { return seen.size() == 2; }, 60000));
    // Both notes are in order: the window was shown and playing while the mix was still being
    // made.
    EXPECT_EQ(seen, (QStringList{"mixing shown:1 playing:1", "mixed playing:1"}));
    ASSERT_NE(listenBack, nullptr);
    EXPECT_TRUE(listenBack->isVisible());
    EXPECT_EQ(listenBack->session().output(), output);
    EXPECT_TRUE(listenBack->session().playing());
    EXPECT_TRUE(QFile::exists(output));

    // Closing stops playback, but the voice track file stays.
    listenBack->close();
    EXPECT_FALSE(listenBack->session().playing());
    EXPECT_TRUE(QFile::exists(voice)) << "nothing recorded is lost";
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("\n").toStdString();
}

TEST_F(VoiceUiServer, MeasuringWithADeafMicrophoneStoresNothingAndOneThatHearsTheSpeakerStoresThePair)
{
    // A second microphone on a bus nothing reaches but silence.
    const QString silence = home_.filePath("silence.wav");
    // A second null sink, `quiet`, with a source `deafmic` remapped from its monitor, and a
    // 40-second silent file to play into it.
    ASSERT_TRUE(media_tools::Run(QStringLiteral(
        "pactl load-module module-null-sink sink_name=quiet >/dev/null && "
        "pactl load-module module-remap-source source_name=deafmic master=quiet.monitor >/dev/null && "
        "sox -n -r 44100 -b 16 -c 2 '%1' trim 0 40").arg(silence)));
    // Keeps a stream of silence running on the deaf microphone's bus during the measurement.
    media_tools::Start(QStringLiteral("paplay --device=quiet '%1'").arg(silence));
    const std::string config = Config();
    QDir().mkpath(programFolder_);
    // The panel is built on its own, from the config path alone, without the program's windows.
    TVoiceSourcePanel panel(config);
    voice_mix::WriteVoiceChoice(config, {true, "deafmic", false});
    panel.SetVoiceChosen(true);
    QStringList measured;
    QObject::connect(&panel, &TVoiceSourcePanel::measured,
                     [&](bool stored, const QString& text) { measured << (stored ? "stored:" : "not:") + text; });

    // A click starts measuring at once: the panel reports it is measuring, the button is disabled
    // and the progress bar appears.
    panel.ButtonMeasureLatency->click();
    EXPECT_TRUE(panel.measuring());
    EXPECT_FALSE(panel.ButtonMeasureLatency->isEnabled());
    EXPECT_TRUE(panel.ProgressBarLatency->isVisibleTo(&panel));
    ASSERT_TRUE(SpinUntil([&] { return !measured.isEmpty(); }, 60000));
    const QString notClear = program_messages::Text(program_messages::Id::LatencyNotClear);
    // The refusal is reported twice: once through `measured` with `stored` false, and once as a
    // message box with the same text.
    EXPECT_EQ(measured, QStringList{"not:" + notClear});
    EXPECT_EQ(messages_, QStringList{notClear});
    EXPECT_TRUE(notClear.contains("hold the microphone near the speaker, or the earcup to it", Qt::CaseInsensitive));
    QFile file(QString::fromStdString(config));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("voice_latency"));
    file.close();
    EXPECT_EQ(profile::ReadString(config, voice_mix::kLatencySection, "spk|deafmic", "<none>"), "<none>");
    EXPECT_TRUE(panel.ButtonMeasureLatency->isEnabled());
    EXPECT_FALSE(panel.ProgressBarLatency->isVisibleTo(&panel));

    // The rig's microphone hears the speaker 40 ms late: the pair's residual is kept. The
    // longest the UI thread was away meanwhile is printed (a figure, not a condition).
    voice_mix::WriteVoiceChoice(config, {true, "mic", false});
    measured.clear();
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer beat;
    // Each tick of the 5 ms timer records the longest gap since the previous one; the result is
    // only printed.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    beat.start(5);
    panel.ButtonMeasureLatency->click();
    ASSERT_TRUE(SpinUntil([&] { return !measured.isEmpty(); }, 60000));
    if (!measured[0].startsWith("stored:")) {
        // As a user would after a refusal, measure once more.
        std::printf("first measurement refused: %s\n", measured[0].toStdString().c_str());
        measured.clear();
        messages_.removeLast();
        panel.ButtonMeasureLatency->click();
        ASSERT_TRUE(SpinUntil([&] { return !measured.isEmpty(); }, 60000));
    }
    beat.stop();
    std::printf("longest UI-thread gap during the measurement: %lld ms\n", static_cast<long long>(longest));
    ASSERT_TRUE(measured[0].startsWith("stored:")) << measured[0].toStdString();
    // The residual is stored under the pair of the default sink `spk` and the source `mic`.
    EXPECT_TRUE(voice_mix::ReadResidualMs(config, "spk", "mic").has_value());
    EXPECT_FALSE(panel.LabelLatency->text().isEmpty());
    EXPECT_EQ(messages_.size(), 1) << "a good result is no message";

    // A take that starts ends a measurement under way, and none starts during it.
    panel.ButtonMeasureLatency->click();
    ASSERT_TRUE(panel.measuring());
    // Starting a take ends the measurement under way.
    panel.SetTakeRunning(true);
    EXPECT_FALSE(panel.measuring());
    EXPECT_FALSE(panel.ButtonMeasureLatency->isEnabled());
    // Calls the handler directly, bypassing the disabled button, to show that no measurement
    // starts while a take runs.
    panel.ButtonMeasureLatencyClick();
    EXPECT_FALSE(panel.measuring());
    SpinFor(200);
    // After 200 ms still only one result: neither the cancelled measurement nor the refused click
    // emitted `measured`.
    EXPECT_EQ(measured.size(), 1);
}
