#pragma once
// A client on a temporary profile whose sounds go to a recording sink and whose speech goes to a
// recording voice; a sound folder with a few sounds.

#include "media/AudioSink.h"
#include "media/Media.h"
#include "media/SpeechVoice.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Every file started, in order; a sound plays until Finish().
struct RecordingSink : AudioSink {
    bool Play(const QString& path, QString*) override
    {
        played.append(QFileInfo(path).fileName());
        return true;
    }
    void Stop() override { ++stops; }
    void Finish() { finished(); }
    QStringList played;
    int stops = 0;
};

// Every text said; a text is spoken until Finish().
struct RecordingVoice : SpeechVoice {
    QString Probe() const override { return {}; }
    QString Load(int character) override
    {
        ++loads;
        loaded = character;
        return failure;
    }
    void Say(const QString& text, double rate, double volume) override
    {
        said.append(text);
        speaking(true);
    }
    void Stop() override { speaking(false); }
    void Finish() { speaking(false); }
    QString failure;
    int loads = 0;
    int loaded = -1;
    QStringList said;
};

struct MediaFixture : ::testing::Test {
    MediaFixture()
    {
        LogOnSession(t.client.Context().Session(), ProtocolKind::Ycht, "me", "Me", "Lobby:3");
        auto s = std::make_unique<RecordingSink>();
        sink = s.get();
        media().Sounds().SetSink(std::move(s));
        auto v = std::make_unique<RecordingVoice>();
        voice = v.get();
        media().Speech().SetVoice(std::move(v));
        media().Sounds().PrepareSoundFolder();
        for (const char* name : {"ding.wav", "tada.wav", "Bell.WAV", "horn.mp3"})
            AddSound(name);
    }
    Media& media() { return t.client.Media(); }
    void Set(const SettingKey& key, const QByteArray& value) { t.client.Context().Settings().Write(key, value); }
    void AddSound(const QString& name)
    {
        QFile f(media().Sounds().SoundFolder() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF....WAVE");
    }
    // A room talk line from a user, through the framing and the dispatcher.
    void Talk(const QByteArray& sender, const QByteArray& text)
    {
        ReceiveVovuData(t.client.Context(), fake::VovuPacketBytes("YCHT", 0x41, {"Lobby:3", sender, text}));
    }
    // Lets the waiting sound start.
    bool Settle()
    {
        return fake::WaitUntil([this] { return media().Sounds().Waiting().isEmpty(); });
    }

    TestClient t;
    RecordingSink* sink = nullptr;
    RecordingVoice* voice = nullptr;
};
