#pragma once

#include <QString>
#include <QStringList>

namespace telvana::media
{

// How one media session captures and plays audio, and its time limits.
struct MediaSessionOptions {
    // PulseAudio source and sink names (the ids of the device lists); empty
    // means the system default device.
    QString inputDevice;
    QString outputDevice;

    // Test mode: a sine tone of `toneFrequency` Hz is sent instead of the
    // microphone, and the received audio goes to a level meter (no sound
    // server needed).
    bool testMode = false;
    double toneFrequency = 440.0;

    // Extra local addresses for ICE host candidates. When empty, loopback is
    // added automatically on a machine that has no other interface up.
    QStringList localAddresses;

    // Bounds: ICE gathering before an offer or answer is sent, and the media
    // connection after both descriptions are set.
    int gatheringTimeoutMs = 5000;
    int connectTimeoutMs = 20000;
    // A connected call from whose far end no media has arrived for this long,
    // while it should (neither side holds it), is taken as lost.
    int mediaLossTimeoutMs = 30000;
};

} // namespace telvana::media
